// The session ending under the window: SIGTERM (the desktop logging out, a service manager) and
// SIGHUP (the terminal it was started from closed). By default either kills the program at once,
// with a spooled card's job left to print and nobody told; watched, each reaches the window's
// thread as a Qt signal, and the window goes as if closed twice.
#ifndef SESSION_END_H
#define SESSION_END_H

#include <QObject>

class QSocketNotifier;

class SessionEndWatch : public QObject {
    Q_OBJECT
public:
    // One watch at a time. A signal the program was started with ignored (nohup) stays ignored.
    explicit SessionEndWatch(QObject* parent = nullptr);
    // Gives the signals back their handling from before.
    ~SessionEndWatch() override;
    SessionEndWatch(const SessionEndWatch&) = delete;
    SessionEndWatch& operator=(const SessionEndWatch&) = delete;

    // The first signal that came; 0 for none. A program it ended exits with 128 + its number.
    int Signal() const { return _signal; }

signals:
    // On the window's thread, once, for the first signal.
    void ending(int signal);

private:
    void Arrived();

    QSocketNotifier* _notifier = nullptr;
    int _signal = 0;
};

#endif
