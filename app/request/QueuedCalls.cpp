/*
 * Wraps each posted function in an event of a private type, which Qt's queue carries to the
 * receiver's thread to be run there.
 */
#include "request/QueuedCalls.h"

#include <QCoreApplication>
#include <QEvent>

#if defined(__SANITIZE_THREAD__)
#define QDX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QDX_THREAD_SANITIZER 1
#endif
#endif
#ifdef QDX_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Reserved at run time, so the type alone tells event() that its cast to CallEvent holds.
const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), _call(std::move(call)) {}
    void Run() const { _call(); }

private:
    std::function<void()> _call;
};

} // namespace

void QueuedCalls::Post(std::function<void()> call) {
    auto* event = new CallEvent(std::move(call));
#ifdef QDX_THREAD_SANITIZER
    __tsan_release(event); // everything the call holds is written by now
#endif
    // The queue owns the event from here and deletes it after delivery, so it must come from new
    // and not be touched again.
    QCoreApplication::postEvent(this, event);
}

bool QueuedCalls::event(QEvent* event) {
#ifdef QDX_THREAD_SANITIZER
    __tsan_acquire(event); // before the event's first read, its type
#endif
    if (event->type() != kCallEvent)
        return QObject::event(event);
    static_cast<const CallEvent*>(event)->Run();
    return true;
}
