// The one thread that calls into the card libraries: work runs there one item at a time, in the
// order it was posted, so the libraries never see two threads or a different order, and the window
// thread never waits on a printer.
#ifndef LIBRARY_THREAD_H
#define LIBRARY_THREAD_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class LibraryThread {
public:
    LibraryThread();
    // Finishes the work already posted, then ends the thread.
    ~LibraryThread();
    LibraryThread(const LibraryThread&) = delete;
    LibraryThread& operator=(const LibraryThread&) = delete;

    // Queues work; an exception it throws is dropped, so it must report its own failures.
    void Post(std::function<void()> work);
    // Finishes the work already posted and ends the thread; later posts are dropped.
    void Stop();

private:
    void Loop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    bool _stopping = false;
    std::thread _thread;
};

#endif
