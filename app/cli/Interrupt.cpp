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
// What ends the run: the signal's number; on Windows the console's event, plus one (Ctrl-C's is 0).
std::atomic<int> g_ending{0};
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

// The first ending event or signal is the one told.
void Ending(int ending) {
    int none = 0;
    if (g_ending.compare_exchange_strong(none, ending) && g_stop)
        g_stop->Stop();
}

#ifdef _WIN32

std::atomic<bool> g_watching{false};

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
    Ending(signal);
    errno = saved;
}

#endif

} // namespace

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (!g_watching)
        return FALSE; // the system's way
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        Noted();
        return TRUE; // absorbed, every time, so no Ctrl-C ends the program in the middle of a card
    }
    if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    Ending(static_cast<int>(event) + 1);
    // Returning would end the program at once, its card's job left to print: the run ends it
    // instead, from main, with its status.
    Sleep(kEndingHoldMs);
    return TRUE;
}

#endif

InterruptWatch::InterruptWatch(const StopWaitingFile& stop, const char* announcement) {
    g_interrupts = 0;
    g_stop = &stop;
    g_announcementLength = std::min(std::strlen(announcement), g_announcement.size());
    std::memcpy(g_announcement.data(), announcement, g_announcementLength);
    g_ending = 0;
#ifdef _WIN32
    g_watching = true;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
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
    g_watching = false;
#else
    for (size_t i = 0; i < kWatched.size(); ++i) {
        if (g_installed[i])
            sigaction(kWatched[i], &g_before[i], nullptr);
        g_installed[i] = false;
    }
#endif
}

bool InterruptWatch::Interrupted() const {
    return g_interrupts > 0 || g_ending != 0;
}

bool InterruptWatch::StoppedWaiting() const {
    return g_interrupts > 1 || g_ending != 0;
}

const char* InterruptWatch::EndedBy() const {
    switch (g_ending) {
#ifdef _WIN32
    case CTRL_CLOSE_EVENT + 1:
        return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT + 1:
        return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT + 1:
        return "CTRL_SHUTDOWN_EVENT";
#else
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
#endif
    default:
        return nullptr;
    }
}

int InterruptWatch::EndingStatus() const {
    constexpr int kSignalled = 128;
    const int ending = g_ending;
    if (ending == 0)
        return 0;
#ifdef _WIN32
    // The numbers of the signals that mean the same on Linux.
    constexpr int kHangUp = 1;
    constexpr int kTerminate = 15;
    return kSignalled + (ending == CTRL_CLOSE_EVENT + 1 ? kHangUp : kTerminate);
#else
    return kSignalled + ending;
#endif
}
