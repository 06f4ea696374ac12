/*
 * Builds the main window first, since the sign-in dialog borrows its gate and calls back into it.
 */
#include "WindowPair.h"

WindowPair buildWindowPair(const QString& folder) {
    WindowPair pair;
    pair.form1 = std::make_unique<MainWindow>(folder);
    MainWindow* form1 = pair.form1.get();
    pair.form2 = std::make_unique<SignInDialog>(
        form1->gate(), [form1](const Bytes& name) { form1->signIn(name); });
    form1->setSignInDialog(pair.form2.get());
    return pair;
}
