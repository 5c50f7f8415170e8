// A connection to a CUPS scheduler or an IPP printer that never prompts for a password and never
// waits past its bound or the caller's stop, and why there is none: the program's printer list and
// the virtual printer's spooled cards ask through the same one.
#ifndef SPOOLER_CUPS_CONNECT_H
#define SPOOLER_CUPS_CONNECT_H

#include <chrono>
#include <cups/cups.h>
#include <functional>
#include <memory>
#include <string>

namespace spooler {

using Clock = std::chrono::steady_clock;

// Whether the caller has stopped waiting, asked every kStopStep while a connection or an answer is
// awaited (an empty one never stops). It may be asked from another thread.
using StopCheck = std::function<bool()>;
constexpr std::chrono::milliseconds kStopStep{50};

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

// libcups's default asks for a password on the terminal and waits without bound: for the calling
// thread (libcups keeps it per thread), nobody is asked and a login wanted is a login refused.
void NeverPrompt();

struct Connection {
    Http http;
    bool stopped = false; // the caller stopped waiting before a connection was made
    std::string why;      // neither: why there is none, in the system's words
};

// Connects to a scheduler or a printer, given up at `until` or as soon as `stop` says so; but
// libcups gives TLS's handshake (ipps://, HTTP_ENCRYPTION_ALWAYS) 10 s at least, and nothing ends
// it sooner. Why there is no connection is asked only when none was made (WhyNoConnection), within
// what is left of the bound.
Connection Connect(const char* host, int port, http_encryption_t encryption,
                   Clock::time_point until, const StopCheck& stop);

// What WhyNoConnection says when a connection was made after all.
extern const char* const kConnectedAfterAll;
// Why no connection to host:port can be made, in the system's words ("Connection refused", "No
// such file or directory"): libcups says "Host is down" whatever happened. One more try of at most
// kProbe for each address, given up as soon as `stop` says so.
constexpr std::chrono::seconds kProbe{1};
std::string WhyNoConnection(const char* host, int port, const StopCheck& stop);
// The same, given up at `until` too.
std::string WhyNoConnection(const char* host, int port, const StopCheck& stop,
                            Clock::time_point until);

// The wait for one answer on a connection: until a time, or until the caller stops. Set as the
// connection's time-out callback, so it must stay where it is while the connection lives.
class AnswerWait {
public:
    explicit AnswerWait(StopCheck stop) : _stop(std::move(stop)) {}
    AnswerWait(const AnswerWait&) = delete;
    AnswerWait& operator=(const AnswerWait&) = delete;

    // Starts the wait for the next answer on http, to end at `until` at the latest.
    void Start(http_t* http, Clock::time_point until);
    bool TimedOut() const { return _timedOut; }
    bool Stopped() const { return _stopped; }
    // How long the last wait was allowed to be.
    Clock::duration Allowed() const { return _until - _started; }
    bool Stop() const { return _stop && _stop(); }

private:
    static int KeepWaiting(http_t* http, void* wait);

    StopCheck _stop;
    Clock::time_point _started;
    Clock::time_point _until;
    bool _timedOut = false;
    bool _stopped = false;
};

} // namespace spooler

#endif
