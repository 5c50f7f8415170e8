#include "cli/Interrupt.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

// Set by a signal handler or by the console's handler thread; a lock-free atomic is safe in both.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef _WIN32

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE; // closing the console or logging off: the system's way
    g_interrupted = true;
    return TRUE; // absorbed, every time, so no Ctrl-C ends the program in the middle of a card
}

#else

struct sigaction g_before = {};
bool g_installed = false;

extern "C" void OnInterrupt(int) {
    g_interrupted = true;
}

#endif

} // namespace

InterruptWatch::InterruptWatch() {
    g_interrupted = false;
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
    return g_interrupted;
}
