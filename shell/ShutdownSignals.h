#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the signals a desktop session sends on logout or shutdown (SIGTERM, SIGHUP, SIGINT)
// into an orderly end of the event loop, so that the results log is written out.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

private:
    QSocketNotifier* notifier_ = nullptr;
};
