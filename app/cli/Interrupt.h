// Ctrl-C during a command-line run: noted, and acted on only between cards.
#ifndef INTERRUPT_H
#define INTERRUPT_H

class StopWaitingFile;

// While it lives, Ctrl-C ends nothing by itself: each one is absorbed and noted (on Windows too,
// where the console's handler runs on a thread of its own). A second one stops the card's wait for
// a print scheduler, where stop can (the virtual printer's spooled card: its job is cancelled, the
// card fails, and the run ends after it). A program started with SIGINT ignored (in the
// background) keeps ignoring it.
class InterruptWatch {
public:
    // announcement: the line said on standard error at the second Ctrl-C.
    InterruptWatch(const StopWaitingFile& stop, const char* announcement);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Whether Ctrl-C came since the watch began.
    bool Interrupted() const;
    // Whether it came twice: the operator stopped waiting.
    bool StoppedWaiting() const;
};

#endif
