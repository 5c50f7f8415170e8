// Talking to a CUPS scheduler through libcups: every question bounded in time, never a password
// prompt, and each answer sorted one way (SchedulerAnswer.h).
#ifndef QDXSIM_CUPS_CONNECTION_H
#define QDXSIM_CUPS_CONNECTION_H

#include "base/Owned.h"
#include "cups/SchedulerAnswer.h"
#include "spooler/CupsConnect.h"

#include <chrono>
#include <cups/cups.h>
#include <filesystem>
#include <string>
#include <vector>

namespace qdxsim {

using Clock = std::chrono::steady_clock;

// A spooled printer's queue: its scheduler (CUPS_SERVER, "" for CUPS's own default), the queue
// named by the printer's driver name, in UTF-8, how long any one answer may take, and the files
// whose presence means the operator has stopped waiting (any one of them; none for no way to stop).
struct SpoolTarget {
    std::string server;
    std::string queue;
    int answerSeconds = 30;
    std::vector<std::filesystem::path> stopFiles;
};

// Whether the operator has stopped waiting on this target.
bool StopRequested(const SpoolTarget& target);

using Connection = Owned<http_t, httpClose>;

// One conversation with the target's scheduler. A connection is opened when a question needs one,
// and opened anew after a question that went unanswered (a scheduler that restarted closed the old
// one). No question waits longer than the target's answer time or its own limit, nor on once the
// operator has stopped waiting (spooler/CupsConnect.h, the program's printer list's own). libcups
// never prompts for a password here: a scheduler that wants a login is told none, and the answer
// says so.
class Scheduler {
public:
    explicit Scheduler(SpoolTarget target);
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    const SpoolTarget& target() const { return _target; }

    // Sends the request and sorts what comes back. The request is consumed in every case.
    SchedulerAnswer Ask(Ipp request, Clock::time_point limit = Clock::time_point::max());

    // For a request with a document: the open connection, ready for a question that may take until
    // limit; nullptr, with failure saying why, when there is none.
    http_t* Open(Clock::time_point limit, SchedulerAnswer& failure);
    // Sorts the outcome of a question asked on Open's connection by hand: its answer, or none.
    SchedulerAnswer Sort(Ipp answer);

private:
    Clock::time_point Until(Clock::time_point limit) const;
    std::string NoAnswerWords(const QuestionOutcome& outcome) const;

    SpoolTarget _target;
    Connection _http;
    spooler::AnswerWait _wait;
};

Ipp PrinterRequest(ipp_op_t operation, const std::string& queue);
Ipp JobRequest(ipp_op_t operation, const std::string& queue, int jobId);
// Adds requested-attributes to a request.
void RequestAttributes(ipp_t* request, const char* const* names, int count);

// An attribute's text values joined by ", ", or "" when the answer has none.
std::string TextOf(ipp_t* answer, const char* name);

} // namespace qdxsim

#endif
