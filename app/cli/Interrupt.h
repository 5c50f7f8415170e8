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
// cancelled rather than left to print with nobody told.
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
    // The signal that ends the run (SIGTERM, SIGHUP); 0 for none.
    int EndingSignal() const;
};

#endif
