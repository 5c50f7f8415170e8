/*
 * Asks the scheduler for one job's attributes and turns a job state into the code its card gets.
 * AskJob fills the caller's JobSeen, whose state HasEnded tests and whose state and reasons
 * MeaningOfEnd maps to a code and a name. Nothing is kept between calls, so a caller may ask as
 * often as it likes.
 */
#include "cups/JobState.h"

#include "base/Errors.h"

namespace qdxsim {

SchedulerAnswer AskJob(Scheduler& scheduler, int jobId, Clock::time_point limit, JobSeen& seen) {
    static const char* const names[] = {"job-state", "job-state-reasons",
                                        "job-printer-state-message", "job-hold-until"};
    Ipp request = JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, scheduler.target().queue, jobId);
    RequestAttributes(request.get(), names, 4);
    SchedulerAnswer answer = scheduler.Ask(std::move(request), limit);
    // On this way out seen stays as the caller passed it, so its state means nothing unless the
    // answer came.
    if (!answer.Answered())
        return answer;
    ipp_attribute_t* state = ippFindAttribute(answer.ipp.get(), "job-state", IPP_TAG_ENUM);
    if (!state) { // an answer that does not say is no answer to this question
        // Turned from Answered into NoAnswer, so that FollowJob's loop asks again instead of
        // taking JobSeen's default, pending, for the job's state.
        answer.reply = Reply::NoAnswer;
        answer.words = "the scheduler did not tell the job's state";
        return answer;
    }
    seen.state = static_cast<ipp_jstate_t>(ippGetInteger(state, 0));
    seen.reasons = TextOf(answer.ipp.get(), "job-state-reasons");
    seen.jobMessage = TextOf(answer.ipp.get(), "job-printer-state-message");
    seen.holdUntil = TextOf(answer.ipp.get(), "job-hold-until");
    return answer;
}

// A stopped job is not ended, as it can be started again.
bool HasEnded(ipp_jstate_t state) {
    return state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_ABORTED ||
           state == IPP_JSTATE_CANCELED;
}

// The reasons count only for a completed job: an aborted one gives kJobAborted whatever they say.
EndMeaning MeaningOfEnd(ipp_jstate_t state, const std::string& reasons) {
    switch (state) {
    case IPP_JSTATE_COMPLETED:
        // A printer that finished with errors has not printed the card as asked.
        if (reasons.find("job-completed-with-errors") != std::string::npos)
            return {kJobAborted, "completed with errors"};
        return {kOk, "completed"};
    case IPP_JSTATE_ABORTED:
        return {kJobAborted, "aborted"};
    case IPP_JSTATE_CANCELED:
        return {kJobCancelled, "canceled"};
    default:
        return {kJobNotDoneInTime, "not ended"};
    }
}

} // namespace qdxsim
