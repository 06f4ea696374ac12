/*
 * Lets a handler fail without skipping the refresh that follows it.
 */
#include "EventGate.h"

#include "ErrorBox.h"

#include <exception>
#include <utility>

EventGate::EventGate(std::function<void()> afterEvent)
    : afterEvent_(std::move(afterEvent)) {}

void EventGate::run(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    }
    afterEvent_();
}

// Does not call afterEvent_, so a caller outside run must do that itself.
void EventGate::report(const QString& text) {
    ++failures_;
    lastFailure_ = text;
    showErrorBox(text, boxParent_);
}
