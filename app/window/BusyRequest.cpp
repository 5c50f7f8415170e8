/*
 * Holds the application in a busy state for as long as the object lives: the constructor sets the
 * wait cursor and an application-wide event filter, and the destructor takes both back. The filter
 * sees events before their targets do and swallows input bound for a guarded widget or its
 * descendants.
 */
#include "window/BusyRequest.h"

#include <QApplication>
#include <QEvent>

BusyRequest::BusyRequest(const std::vector<QWidget*>& guarded)
    : _guarded(guarded.begin(), guarded.end()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyRequest::~BusyRequest() {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool BusyRequest::IsGuarded(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    for (const QPointer<QWidget>& guarded : _guarded) {
        // A deleted widget leaves a null QPointer and is skipped; isAncestorOf is false for the
        // widget itself, hence the comparison.
        if (guarded && (guarded == widget || guarded->isAncestorOf(widget)))
            return true;
    }
    return false;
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
        if (IsGuarded(watched))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
