// Ctrl-C during a command-line run: noted, and acted on only between cards.
#ifndef INTERRUPT_H
#define INTERRUPT_H

// While it lives, Ctrl-C ends nothing by itself: each one is absorbed and noted (on Windows too,
// where the console's handler runs on a thread of its own). A program started with SIGINT ignored
// (in the background) keeps ignoring it.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Whether Ctrl-C came since the watch began.
    bool Interrupted() const;
};

#endif
