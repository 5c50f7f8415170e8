#include "cups/SchedulerAnswer.h"

namespace qdxsim {
namespace {

// A scheduler failing inside, or too busy for now, may answer the same question later; its other
// server errors (a queue that takes no jobs, an operation it does not do) are its answer.
bool MayAnswerLater(ipp_status_t status) {
    return status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
           status == IPP_STATUS_ERROR_DEVICE || status == IPP_STATUS_ERROR_TEMPORARY ||
           status == IPP_STATUS_ERROR_BUSY;
}

bool WantsLogin(ipp_status_t status, http_status_t http) {
    return status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
           status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
           http == HTTP_STATUS_UNAUTHORIZED || http == HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED;
}

// An HTTP answer that is an error: the scheduler's own status line.
std::string HttpWords(http_status_t status) {
    return "HTTP " + std::to_string(static_cast<int>(status)) + " " + httpStatus(status);
}

} // namespace

bool Failed(ipp_status_t status) {
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

SchedulerAnswer SortAnswer(QuestionOutcome outcome) {
    SchedulerAnswer sorted;
    sorted.status = outcome.answer ? ippGetStatusCode(outcome.answer.get()) : outcome.lastStatus;
    sorted.words = outcome.lastWords;
    sorted.ipp = std::move(outcome.answer);
    if (outcome.stopped) {
        sorted.reply = Reply::StoppedWaiting;
        sorted.words = "the operator stopped waiting";
    } else if (sorted.ipp && !Failed(sorted.status)) {
        sorted.reply = Reply::Answered;
        sorted.words.clear();
    } else if (WantsLogin(sorted.status, outcome.httpStatus)) {
        sorted.reply = Reply::LoginWanted;
        if (!sorted.ipp && outcome.httpStatus == HTTP_STATUS_UNAUTHORIZED)
            sorted.words = HttpWords(outcome.httpStatus);
    } else if (sorted.status == IPP_STATUS_ERROR_NOT_FOUND) {
        sorted.reply = Reply::Unknown;
    } else if (sorted.ipp) {
        sorted.reply = MayAnswerLater(sorted.status) ? Reply::NoAnswer : Reply::Refused;
    } else if (!outcome.timedOut && outcome.httpStatus >= HTTP_STATUS_BAD_REQUEST) {
        sorted.reply =
            outcome.httpStatus >= HTTP_STATUS_SERVER_ERROR ? Reply::NoAnswer : Reply::Refused;
        sorted.words = HttpWords(outcome.httpStatus);
    } else {
        sorted.reply = Reply::NoAnswer;
        sorted.words = outcome.noAnswerWords;
    }
    return sorted;
}

} // namespace qdxsim
