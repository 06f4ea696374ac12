#include "ErrorBox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

void showErrorBox(const QString& text, QWidget* parent) {
    QString message = text;
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    auto* box = new QMessageBox(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                                message, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    if (parent == nullptr || parent->isVisible()) {
        box->show();
        return;
    }
    // The window it belongs to is about to be shown (a failure of the create handler) or shown
    // again: the box follows on the next turn of the event loop so that it lies in front.
    QTimer::singleShot(0, box, [box] {
        box->show();
        box->raise();
    });
}
