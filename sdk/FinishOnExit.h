// The end of a card job that must run however the job leaves: closing what it opened.
#ifndef QDX_FINISH_ON_EXIT_H
#define QDX_FINISH_ON_EXIT_H

#include <utility>

namespace qdx {

// On the normal path Finish() runs the end like any other step, and what it throws reaches the
// caller. When an exception passes through instead, the destructor runs it and swallows whatever it
// throws, so the first exception is the one the caller sees.
template <typename End> class FinishOnExit {
public:
    explicit FinishOnExit(End end) : _end(std::move(end)) {}
    FinishOnExit(const FinishOnExit&) = delete;
    FinishOnExit& operator=(const FinishOnExit&) = delete;
    ~FinishOnExit() {
        if (_finished)
            return;
        _finished = true;
        try {
            _end();
        } catch (...) {
        }
    }
    void Finish() {
        _finished = true;
        _end();
    }

private:
    End _end;
    bool _finished = false;
};

} // namespace qdx

#endif
