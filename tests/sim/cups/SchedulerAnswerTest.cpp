// Every question's outcome is sorted one way: what came back, or what did not, decides whether the
// scheduler answered, refused, does not know the queue or job, wants a login, may answer later,
// or was stopped waiting for.
#include "cups/SchedulerAnswer.h"

#include <gtest/gtest.h>

using namespace qdxsim;

namespace {

// An answer's status that stands for none having come.
constexpr ipp_status_t kNoAnswer = IPP_STATUS_CUPS_INVALID;

// Builds an answer that carries little besides its status. ippNewResponse fills the answer from
// the request during the call, so the request may be freed on return, while the answer passes to
// the caller.
Ipp AnswerWith(ipp_status_t status) {
    Ipp request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
    Ipp answer(ippNewResponse(request.get()));
    ippSetStatusCode(answer.get(), status);
    return answer;
}

} // namespace

// Each row sets up one outcome by hand and passes it through SortAnswer with no scheduler running.
// Several rows hold evidence that disagrees, and these pin which piece of it wins.
TEST(SchedulerAnswer, EachOutcomeIsSortedOneWay) {
    const struct {
        const char* what;
        ipp_status_t answered; // the answer's status; kNoAnswer: none came
        // Set apart from the answer's own status: the row with a conflict noted has IPP_STATUS_OK
        // here and still counts as answered.
        ipp_status_t lastStatus;
        // Decides some rows that have no answer: HTTP 401 means a login is wanted, though
        // lastStatus there is only an internal error.
        http_status_t http;
        // Outranks an HTTP error left from before: 413 is Refused when this is false, but NoAnswer
        // when it is true.
        bool timedOut;
        // Outranks timedOut: the operator's row sets both and expects StoppedWaiting.
        bool stopped;
        Reply reply;
        // Empty for an answered question; otherwise the scheduler's words, the HTTP status line,
        // the no-answer words or the operator's stop. An unknown resource keeps the scheduler's
        // words despite its HTTP 404.
        const char* words;
    } cases[] = {
        {"an answer", IPP_STATUS_OK, IPP_STATUS_OK, HTTP_STATUS_OK, false, false, Reply::Answered,
         ""},
        {"an answer with a conflict noted", IPP_STATUS_OK_CONFLICTING, IPP_STATUS_OK,
         HTTP_STATUS_OK, false, false, Reply::Answered, ""},
        {"the operator stopped", kNoAnswer, IPP_STATUS_OK, HTTP_STATUS_NONE, true, true,
         Reply::StoppedWaiting, "the operator stopped waiting"},
        {"an unknown job", IPP_STATUS_ERROR_NOT_FOUND, IPP_STATUS_ERROR_NOT_FOUND, HTTP_STATUS_OK,
         false, false, Reply::Unknown, "the scheduler's words"},
        {"an unknown resource", kNoAnswer, IPP_STATUS_ERROR_NOT_FOUND, HTTP_STATUS_NOT_FOUND, false,
         false, Reply::Unknown, "the scheduler's words"},
        {"not authenticated", IPP_STATUS_ERROR_NOT_AUTHENTICATED,
         IPP_STATUS_ERROR_NOT_AUTHENTICATED, HTTP_STATUS_OK, false, false, Reply::LoginWanted,
         "the scheduler's words"},
        {"a login nobody gave", kNoAnswer, IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED,
         HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED, false, false, Reply::LoginWanted,
         "the scheduler's words"},
        {"HTTP 401", kNoAnswer, IPP_STATUS_ERROR_INTERNAL, HTTP_STATUS_UNAUTHORIZED, false, false,
         Reply::LoginWanted, "HTTP 401 Unauthorized"},
        {"a queue that takes no jobs", IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS,
         IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, HTTP_STATUS_OK, false, false, Reply::Refused,
         "the scheduler's words"},
        {"forbidden", IPP_STATUS_ERROR_FORBIDDEN, IPP_STATUS_ERROR_FORBIDDEN, HTTP_STATUS_OK, false,
         false, Reply::Refused, "the scheduler's words"},
        {"failing inside", IPP_STATUS_ERROR_INTERNAL, IPP_STATUS_ERROR_INTERNAL, HTTP_STATUS_OK,
         false, false, Reply::NoAnswer, "the scheduler's words"},
        {"busy", IPP_STATUS_ERROR_BUSY, IPP_STATUS_ERROR_BUSY, HTTP_STATUS_OK, false, false,
         Reply::NoAnswer, "the scheduler's words"},
        {"a request the scheduler cannot read", kNoAnswer, IPP_STATUS_ERROR_BAD_REQUEST,
         HTTP_STATUS_BAD_REQUEST, false, false, Reply::Refused, "HTTP 400 Bad Request"},
        {"a document too large", kNoAnswer, IPP_STATUS_ERROR_REQUEST_VALUE,
         HTTP_STATUS_REQUEST_TOO_LARGE, false, false, Reply::Refused,
         "HTTP 413 Request Entity Too Large"},
        {"HTTP 503", kNoAnswer, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE,
         HTTP_STATUS_SERVICE_UNAVAILABLE, false, false, Reply::NoAnswer,
         "HTTP 503 Service Unavailable"},
        {"no answer in time", kNoAnswer, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, HTTP_STATUS_ERROR,
         true, false, Reply::NoAnswer, "no answer within 3 s"},
        {"no answer in time, an old HTTP error kept", kNoAnswer,
         IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, HTTP_STATUS_REQUEST_TOO_LARGE, true, false,
         Reply::NoAnswer, "no answer within 3 s"},
        {"a connection closed", kNoAnswer, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, HTTP_STATUS_ERROR,
         false, false, Reply::NoAnswer, "no answer within 3 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QuestionOutcome outcome;
        // kNoAnswer is only a marker in the table, so no answer is built from it and the pointer
        // stays null, which the last check relies on.
        if (c.answered != kNoAnswer)
            outcome.answer = AnswerWith(c.answered);
        outcome.lastStatus = c.lastStatus;
        // Both this and noAnswerWords are filled in on every row, so a row that expects other
        // words also shows that these were passed over.
        outcome.lastWords = "the scheduler's words";
        outcome.httpStatus = c.http;
        outcome.timedOut = c.timedOut;
        outcome.stopped = c.stopped;
        outcome.noAnswerWords = "no answer within 3 s";
        // The outcome is moved from here, so the checks below compare with the row and not with
        // it.
        const SchedulerAnswer sorted = SortAnswer(std::move(outcome));
        EXPECT_EQ(static_cast<int>(sorted.reply), static_cast<int>(c.reply));
        EXPECT_EQ(sorted.words, c.words);
        // Checked both ways: a refusal or an unknown job that came as an answer keeps it too, and
        // no answer is made up where none came.
        EXPECT_EQ(sorted.ipp != nullptr, c.answered != kNoAnswer) << "the answer is kept";
    }
}
