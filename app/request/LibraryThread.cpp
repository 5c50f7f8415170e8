/*
 * Runs posted work in order on one thread: Post queues an item under the mutex and wakes Loop,
 * which leaves only once Stop was called and the queue is empty.
 */
#include "request/LibraryThread.h"

LibraryThread::LibraryThread() : _thread([this] { Loop(); }) {}

LibraryThread::~LibraryThread() {
    Stop();
}

void LibraryThread::Post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stopping)
            return;
        _queue.push_back(std::move(work));
    }
    _wake.notify_one();
}

void LibraryThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    // A second Stop, such as the destructor's, finds the thread already joined.
    if (_thread.joinable())
        _thread.join();
}

void LibraryThread::Loop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty())
                return; // stopping, and nothing left to do
            // Taken out under the lock but run after its release, so work may itself call Post.
            work = std::move(_queue.front());
            _queue.pop_front();
        }
        try {
            work();
        } catch (...) {
            // The work reports its own failures; the thread stays for the next.
        }
    }
}
