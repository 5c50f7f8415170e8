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

struct sigaction g_before = {};
bool g_installed = false;

extern "C" void OnInterrupt(int) {
    const int saved = errno;
    Noted();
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
    struct sigaction current = {};
    sigaction(SIGINT, nullptr, &current);
    if (current.sa_handler == SIG_IGN)
        return; // started in the background: Ctrl-C was never meant for this program
    struct sigaction watch = {};
    watch.sa_handler = OnInterrupt;
    sigemptyset(&watch.sa_mask);
    g_installed = sigaction(SIGINT, &watch, &g_before) == 0;
#endif
}

InterruptWatch::~InterruptWatch() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
    if (g_installed)
        sigaction(SIGINT, &g_before, nullptr);
    g_installed = false;
#endif
}

bool InterruptWatch::Interrupted() const {
    return g_interrupts > 0;
}

bool InterruptWatch::StoppedWaiting() const {
    return g_interrupts > 1;
}
