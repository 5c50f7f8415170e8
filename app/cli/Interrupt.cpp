#include "cli/Interrupt.h"

#include "request/StopWaiting.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // std::min below, not the macro
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace {

// Counted by a signal handler or by the console's handler thread; a lock-free atomic is safe in
// both.
std::atomic<int> g_interrupts{0};
std::atomic<int> g_endingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Set before the handler is installed, read by it.
const StopWaitingFile* g_stop = nullptr;
std::array<char, 256> g_announcement{};
size_t g_announcementLength = 0;

// Called from the handler: nothing that allocates, locks or may not run there.
void Noted() {
    if (++g_interrupts != 2 || !g_stop)
        return;
    g_stop->Stop();
#ifndef _WIN32
    if (g_announcementLength > 0 &&
        write(STDERR_FILENO, g_announcement.data(), g_announcementLength) < 0) {
        // nothing more can be said from here
    }
#endif
}

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console or logging off: the system's way
    Noted();
    return TRUE; // absorbed, every time, so no Ctrl-C ends the program in the middle of a card
}

#else

// SIGINT, then the signals that end the run.
constexpr std::array<int, 3> kWatched = {SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, kWatched.size()> g_before = {};
std::array<bool, kWatched.size()> g_installed = {};

extern "C" void OnInterrupt(int) {
    const int saved = errno;
    Noted();
    errno = saved;
}

extern "C" void OnEndingSignal(int signal) {
    const int saved = errno;
    int none = 0;
    if (g_endingSignal.compare_exchange_strong(none, signal) && g_stop)
        g_stop->Stop();
    errno = saved;
}

#endif

} // namespace

InterruptWatch::InterruptWatch(const StopWaitingFile& stop, const char* announcement) {
    g_interrupts = 0;
    g_stop = &stop;
    g_announcementLength = std::min(std::strlen(announcement), g_announcement.size());
    std::memcpy(g_announcement.data(), announcement, g_announcementLength);
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    g_endingSignal = 0;
    for (size_t i = 0; i < kWatched.size(); ++i) {
        struct sigaction current = {};
        sigaction(kWatched[i], nullptr, &current);
        // Started in the background (Ctrl-C), or under nohup (SIGHUP): never meant for this
        // program.
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction watch = {};
        watch.sa_handler = kWatched[i] == SIGINT ? OnInterrupt : OnEndingSignal;
        sigemptyset(&watch.sa_mask);
        g_installed[i] = sigaction(kWatched[i], &watch, &g_before[i]) == 0;
    }
#endif
}

InterruptWatch::~InterruptWatch() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    for (size_t i = 0; i < kWatched.size(); ++i) {
        if (g_installed[i])
            sigaction(kWatched[i], &g_before[i], nullptr);
        g_installed[i] = false;
    }
#endif
}

bool InterruptWatch::Interrupted() const {
    return g_interrupts > 0 || g_endingSignal != 0;
}

bool InterruptWatch::StoppedWaiting() const {
    return g_interrupts > 1 || g_endingSignal != 0;
}

int InterruptWatch::EndingSignal() const {
    return g_endingSignal;
}
