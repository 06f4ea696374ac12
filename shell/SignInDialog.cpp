#include "SignInDialog.h"

#include "CaptionLabel.h"
#include "Colours.h"
#include "EventGate.h"
#include "Look.h"
#include "OneLineValidator.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

namespace {
constexpr int kWidth = 358;
constexpr int kHeight = 77;
} // namespace

SignInDialog::SignInDialog(EventGate& gate, std::function<void(const Bytes&)> signIn)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    , gate_(gate)
    , signIn_(std::move(signIn)) {
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(kWidth, kHeight);
    setFont(look::fontFor(layout::kWindowFont));
    setAutoFillBackground(true);
    look::setColour(this, QPalette::Window, colours::window());

    label_ = new CaptionLabel(this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setText(QStringLiteral("Введите свою фамилию и класс..."));
    label_->setTextColour(colours::of(Colour::WindowText));
    label_->setTransparent(false);
    // Sized to its text in the font this machine has.
    label_->setGeometry(QRect(QPoint(16, 8), label_->textSize(label_->text())));

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit1"));
    edit_->setGeometry(16, 32, 249, 21);
    edit_->setValidator(new OneLineValidator(false, edit_));
    // A name of any length: lifts the edit box's default limit of 32,767 characters.
    edit_->setMaxLength(std::numeric_limits<int>::max());

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("Button1"));
    ok_->setGeometry(272, 32, 75, 25);
    ok_->setAutoDefault(false);
    ok_->setDefault(false);
    setTabOrder(edit_, ok_);
    connect(ok_, &QPushButton::clicked, this, [this] { gate_.run([this] { Button1Click(); }); });
}

void SignInDialog::showModal() {
    setWindowModality(Qt::ApplicationModal);
    move(look::centredOnScreen(this, QSize(kWidth, kHeight)));
    show();
    edit_->setFocus();
}

void SignInDialog::Button1Click() {
    const QString text = edit_->text();
    if (text.isEmpty())
        return;
    try {
        signIn_(cp1251::encode(text));
    } catch (...) {
        releaseOtherWindows();
        throw;
    }
    if (answeredLater_) {
        ok_->setEnabled(false);
        return;
    }
    signedIn_ = true;
    hide();
}

void SignInDialog::signInAnswered(bool signedIn) {
    ok_->setEnabled(true);
    if (!signedIn) {
        releaseOtherWindows();
        return;
    }
    signedIn_ = true;
    hide();
}

void SignInDialog::releaseOtherWindows() {
    if (windowModality() == Qt::NonModal)
        return;
    // A new modality takes effect when the window is shown again; hiding it first also
    // unblocks the windows it held. The name typed and the place stay.
    hide();
    setWindowModality(Qt::NonModal);
    show();
    edit_->setFocus();
}

void SignInDialog::reject() {}

void SignInDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses OK only when OK itself has the focus.
        if (focusWidget() == ok_)
            ok_->click();
        return;
    case Qt::Key_Escape:
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void SignInDialog::closeEvent(QCloseEvent* event) {
    if (signedIn_)
        event->accept();
    else
        event->ignore();
}
