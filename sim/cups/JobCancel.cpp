#include "cups/JobCancel.h"

#include <thread>

namespace qdxsim {
namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(200);

// A job the scheduler no longer has can no longer print; its events may say how it ended (it may
// have printed). Without them, it is cancelled only when the scheduler took this cancel (a
// scheduler without job history forgets a job as soon as it is cancelled); one already gone when
// the cancel came ended unseen, never cancelled by assumption.
CancelOutcome Gone(Scheduler& scheduler, int jobId, const JobEvents& events,
                   Clock::time_point until, bool cancelTaken) {
    const std::optional<JobSeen> end = events.EndOf(scheduler, jobId, until);
    if (!end)
        return {cancelTaken ? CancelResult::Cancelled : CancelResult::Unseen, {}, ""};
    if (end->state == IPP_JSTATE_CANCELED)
        return {CancelResult::Cancelled, *end, ""};
    return {CancelResult::Ended, *end, ""};
}

} // namespace

CancelOutcome CancelJobSurely(const SpoolTarget& target, int jobId, const JobEvents& events) {
    SpoolTarget unstoppable = target;
    unstoppable.stopFiles.clear();
    Scheduler scheduler(unstoppable);
    const Clock::time_point until = Clock::now() + std::chrono::seconds(kCancelSeconds);
    std::string why = "the scheduler did not answer";
    bool cancelSent = false;
    bool cancelTaken = false;
    while (Clock::now() < until) {
        if (!cancelSent) {
            const SchedulerAnswer cancel =
                scheduler.Ask(JobRequest(IPP_OP_CANCEL_JOB, target.queue, jobId), until);
            // "Not possible": the job has ended already; its state says how.
            cancelSent = cancel.Answered() || cancel.status == IPP_STATUS_ERROR_NOT_POSSIBLE;
            cancelTaken = cancelTaken || cancel.Answered();
            if (cancel.reply == Reply::Unknown)
                return Gone(scheduler, jobId, events, until, cancelTaken);
            if (cancel.reply == Reply::LoginWanted)
                return {
                    CancelResult::Unconfirmed, {}, "the scheduler asks for a login to cancel it"};
            if (!cancelSent) {
                why = cancel.words;
                std::this_thread::sleep_for(kRetryInterval);
                continue;
            }
        }
        JobSeen seen;
        const SchedulerAnswer state = AskJob(scheduler, jobId, until, seen);
        if (state.reply == Reply::Unknown)
            return Gone(scheduler, jobId, events, until, cancelTaken);
        if (state.Answered() && seen.state == IPP_JSTATE_CANCELED)
            return {CancelResult::Cancelled, seen, ""};
        if (state.Answered() && HasEnded(seen.state))
            return {CancelResult::Ended, seen, ""};
        if (state.Answered())
            cancelSent = false; // a scheduler that restarted may have brought the job back
        else
            why = state.words;
        std::this_thread::sleep_for(kRetryInterval);
    }
    return {CancelResult::Unconfirmed, {}, why};
}

} // namespace qdxsim
