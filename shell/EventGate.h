#pragma once

#include <QString>

class QWidget;
#include <functional>

// The one place where events enter the program: runs a handler, turns a failure into the
// standard error box (the handler stops where it failed; what it did before stays done), and
// then brings the widgets in line with the model.
class EventGate {
public:
    explicit EventGate(std::function<void()> afterEvent);

    // The window the error boxes belong to.
    void setBoxParent(QWidget* parent) { boxParent_ = parent; }

    void run(const std::function<void()>& handler);
    // A failure that arrives on its own, such as the media player's.
    void report(const QString& text);

    // How many failures have been shown, for tests and diagnostics.
    int failures() const { return failures_; }
    const QString& lastFailure() const { return lastFailure_; }

private:
    std::function<void()> afterEvent_;
    QWidget* boxParent_ = nullptr;
    int failures_ = 0;
    QString lastFailure_;
};
