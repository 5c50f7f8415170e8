// Ctrl-C, SIGTERM and SIGHUP during a command-line run: noted, and acted on only between cards.
#ifndef INTERRUPT_H
#define INTERRUPT_H

class StopWaitingFile;

// While it lives, Ctrl-C ends nothing by itself: each one is absorbed and noted (on Windows too,
// where the console's handler runs on a thread of its own). A second one stops the card's wait for
// a print scheduler, where stop can (the virtual printer's spooled card: its job is cancelled, the
// card fails, and the run ends after it). A program started with SIGINT ignored (in the
// background) keeps ignoring it. SIGTERM and SIGHUP (a service stopped, a terminal closed) stop
// the wait at once, as a second Ctrl-C does, and end the run after the card in hand: its job is
// cancelled rather than left to print with nobody told. On Windows the console's close, a logoff
// and a shutdown do the same; as Windows ends the program once the handler returns, the handler
// holds on until the run has ended (its status returned from main ends the process, the handler's
// thread with it), for at most kEndingHoldMs.
class InterruptWatch {
public:
    // announcement: the line said on standard error at the second Ctrl-C.
    InterruptWatch(const StopWaitingFile& stop, const char* announcement);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Whether Ctrl-C came since the watch began.
    bool Interrupted() const;
    // Whether it came twice, or a signal that ends the run came: the operator stopped waiting.
    bool StoppedWaiting() const;
    // What ends the run from outside ("SIGTERM", "SIGHUP"; on Windows "CTRL_CLOSE_EVENT",
    // "CTRL_LOGOFF_EVENT", "CTRL_SHUTDOWN_EVENT"); nullptr for nothing.
    const char* EndedBy() const;
    // The exit status that tells it: 128 and the signal's number (143 for SIGTERM, 129 for SIGHUP).
    // Windows has no signals: a closed console is a closed terminal (129, as SIGHUP), a logoff or a
    // shutdown the system ending the program (143, as SIGTERM). 0 for nothing.
    int EndingStatus() const;
};

#ifdef _WIN32
// The longest the console's handler keeps the program alive for its run to end: the card's job
// cancelled and made sure of (10 s at most), its subscription given back (2 s), the line said.
// Windows itself allows a closed console 5 s, and a logoff or shutdown its own time.
constexpr unsigned long kEndingHoldMs = 15000;

// The handler the console calls (on a thread of its own) with its control events; while no watch
// lives, it leaves every event to the system.
int __stdcall OnConsoleEvent(unsigned long event);
#endif

#endif
