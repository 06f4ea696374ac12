#pragma once

#include "Cp1251.h"

#include <QDialog>
#include <functional>

class CaptionLabel;
class EventGate;
class QLineEdit;
class QPushButton;

// The pupil's sign-in: a surname and class, confirmed with OK. Neither Enter nor Escape
// closes it, and nothing but a successful OK does.
class SignInDialog : public QDialog {
    Q_OBJECT
public:
    // `signIn` stores the name, shows the main window, opens the results log and writes the
    // name line; a failure it raises keeps the dialog open.
    SignInDialog(EventGate& gate, std::function<void(const Bytes&)> signIn);

    // Shows the dialog centred and application-modal, without a nested event loop.
    void showModal();

    void Button1Click();

    // In a lesson over the network the sign-in is answered later: after OK the dialog waits,
    // its OK disabled, until signInAnswered() says whether the name went through.
    void setAnsweredLater(bool later) { answeredLater_ = later; }
    void signInAnswered(bool signedIn);

    QLineEdit* edit() const { return edit_; }
    QPushButton* okButton() const { return ok_; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // After a failed sign-in the main window is shown again and must be usable while the
    // dialog stays up, as a window that was hidden when the dialog opened is not blocked by
    // it: the dialog stops being modal.
    void releaseOtherWindows();

    EventGate& gate_;
    std::function<void(const Bytes&)> signIn_;
    CaptionLabel* label_;
    QLineEdit* edit_;
    QPushButton* ok_;
    bool signedIn_ = false;
    bool answeredLater_ = false;
};
