#include "window/SessionEnd.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifndef _WIN32
namespace {

// The handler only writes the signal's number down a socket the window's thread reads: nothing
// else is safe in a signal handler.
std::array<int, 2> g_pair = {-1, -1};
constexpr std::array<int, 2> kEnding = {SIGTERM, SIGHUP};
std::array<struct sigaction, kEnding.size()> g_before = {};
std::array<bool, kEnding.size()> g_installed = {};

extern "C" void OnSessionEnd(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    if (write(g_pair[0], &number, 1) < 0) {
        // the socket is full: a signal is already on its way
    }
    errno = saved;
}

} // namespace
#endif

SessionEndWatch::SessionEndWatch(QObject* parent) : QObject(parent) {
#ifndef _WIN32
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair.data()) != 0)
        return; // no watch: the signals keep their default, as before
    fcntl(g_pair[0], F_SETFL, O_NONBLOCK);
    _notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &SessionEndWatch::Arrived);
    for (size_t i = 0; i < kEnding.size(); ++i) {
        g_installed[i] = false;
        struct sigaction current = {};
        sigaction(kEnding[i], nullptr, &current);
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction watch = {};
        watch.sa_handler = OnSessionEnd;
        watch.sa_flags = SA_RESTART;
        sigemptyset(&watch.sa_mask);
        g_installed[i] = sigaction(kEnding[i], &watch, &g_before[i]) == 0;
    }
#endif
}

SessionEndWatch::~SessionEndWatch() {
#ifndef _WIN32
    for (size_t i = 0; i < kEnding.size(); ++i) {
        if (g_installed[i])
            sigaction(kEnding[i], &g_before[i], nullptr);
        g_installed[i] = false;
    }
    delete _notifier;
    for (int& end : g_pair) {
        if (end >= 0)
            close(end);
        end = -1;
    }
#endif
}

void SessionEndWatch::Arrived() {
#ifndef _WIN32
    unsigned char number = 0;
    if (read(g_pair[1], &number, 1) != 1)
        return;
    if (_signal != 0)
        return; // the window already goes
    _signal = number;
    emit ending(_signal);
#endif
}
