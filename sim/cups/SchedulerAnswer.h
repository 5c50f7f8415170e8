// What came back from a question to the scheduler, sorted once and the same way for every question,
// so that each caller only maps the sort to its own code.
#ifndef QDXSIM_SCHEDULER_ANSWER_H
#define QDXSIM_SCHEDULER_ANSWER_H

#include "base/Owned.h"

#include <cups/cups.h>
#include <string>

namespace qdxsim {

using Ipp = Owned<ipp_t, ippDelete>;

enum class Reply {
    Answered,       // a successful answer
    Refused,        // the scheduler said no (an IPP or HTTP status), in its words
    Unknown,        // it does not know the queue or the job
    LoginWanted,    // it asks for a login, which the virtual printer never gives
    NoAnswer,       // connected, but no answer in time, a connection closed unanswered, or a
                    // scheduler too busy to answer: asking again may do
    Unreachable,    // no connection at all
    StoppedWaiting, // the operator stopped waiting before it answered
};

struct SchedulerAnswer {
    Reply reply = Reply::NoAnswer;
    Ipp ipp;                             // the answer itself, when one came
    ipp_status_t status = IPP_STATUS_OK; // its IPP status, or libcups's for none
    std::string words;                   // the scheduler's words, or what happened

    bool Answered() const { return reply == Reply::Answered; }
    bool CameBack() const { return reply == Reply::Answered || reply == Reply::Refused; }
};

// Sorts a question's outcome: the answer (or none), libcups's last status and words for the
// question, the connection's HTTP status, and whether the wait ran out or the operator stopped it.
struct QuestionOutcome {
    Ipp answer;
    ipp_status_t lastStatus = IPP_STATUS_OK;
    std::string lastWords;
    http_status_t httpStatus = HTTP_STATUS_NONE;
    bool timedOut = false;
    bool stopped = false;
    std::string noAnswerWords; // what to say when nothing came back
};
SchedulerAnswer SortAnswer(QuestionOutcome outcome);

bool Failed(ipp_status_t status);

} // namespace qdxsim

#endif
