// Calls handed from any thread to the thread this object lives on, through its event queue, run
// in the order they came. Like a queued QMetaObject::invokeMethod, but the hand-off is told to the
// thread sanitizer: Qt's queue passes each event under a lock inside QtCore, which the sanitizer
// does not see, so a call's captured data, written on one thread and read on the other, would
// read as a race whenever the receiving loop takes the event before its wake-up.
#ifndef QUEUED_CALLS_H
#define QUEUED_CALLS_H

#include <QObject>
#include <functional>

class QueuedCalls : public QObject {
public:
    using QObject::QObject;

    // Safe from any thread. A call still queued when this object goes is dropped.
    void Post(std::function<void()> call);

protected:
    bool event(QEvent* event) override;
};

#endif
