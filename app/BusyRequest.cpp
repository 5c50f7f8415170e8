/*
 * Shows a wait cursor and filters the whole application's events for as long as the object lives.
 */
#include "BusyRequest.h"

#include <QApplication>
#include <QEvent>

BusyRequest::BusyRequest() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyRequest::~BusyRequest() {
    // Input that queued up while the window was blocked is delivered now, and dropped here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The filter comes off only once the queue is drained; removed earlier, the queued clicks
    // would reach the widgets.
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool BusyRequest::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // True ends delivery, so the target never sees the input; painting and timers still pass.
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
