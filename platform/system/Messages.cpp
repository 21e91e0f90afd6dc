/*
 * Carries a number and two integers as a Qt event from postMessage through the receiver's event
 * queue to the handler registered for that number.
 */
#include "platform/system/Messages.h"

#include "platform/system/SanitizerOrder.h"

#include <QCoreApplication>

namespace platform::system {

PostedMessage::PostedMessage(int message, std::int64_t wParam, std::int64_t lParam)
    : QEvent(eventType()), message(message), wParam(wParam), lParam(lParam) {}

QEvent::Type PostedMessage::eventType() {
    // Registered once, on first use, so posting and receiving compare the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool postMessage(QObject* receiver, int message, std::int64_t wParam, std::int64_t lParam) {
    if (!receiver)
        return false;
    auto* posted = new PostedMessage(message, wParam, lParam);
    // The event queue hands the message to the receiver's thread.
    handedOver(posted);
    // The queue owns the event from here on and deletes it after delivery.
    QCoreApplication::postEvent(receiver, posted);
    return true;
}

bool MessageReceiver::event(QEvent* event) {
    if (event->type() != PostedMessage::eventType())
        return QObject::event(event);
    const auto* posted = static_cast<PostedMessage*>(event);
    takenOver(posted);
    const auto it = handlers_.find(posted->message);
    if (it != handlers_.end())
        it->second(posted->wParam, posted->lParam);
    // A number without a handler is consumed too.
    return true;
}

} // namespace platform::system
