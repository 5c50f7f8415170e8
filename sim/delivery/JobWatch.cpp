/*
 * Polls the scheduler about one job until there is a verdict, and returns it with the last words
 * read from the job and its queue. Each round of FollowJob asks for the job first, then for its
 * queue, and judges the two together, because a waiting job ends differently when its queue is
 * stopped. Verdicts that leave the job unfinished cancel it before returning.
 */
#include "delivery/JobWatch.h"

#include "base/Errors.h"

#include <algorithm>
#include <thread>

namespace qdxsim {
namespace {

using Clock = std::chrono::steady_clock;

// The first answers come soon after a fast printer's; then every 0.2 s, which costs the scheduler
// nothing.
constexpr auto kFirstPollInterval = std::chrono::milliseconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(200);

// The default state is pending, which looks like a real answer, so answered has to be checked
// before state is used.
struct JobState {
    bool answered = false;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    std::string jobMessage;
};

JobState AskJob(http_t* http, const SpoolTarget& target, int jobId) {
    static const char* const names[] = {"job-state", "job-printer-state-message"};
    Ipp request = JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, target.queue, jobId);
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                  nullptr, names);
    const Ipp answer = Ask(http, std::move(request));
    JobState job;
    ipp_attribute_t* state =
        answer ? ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM) : nullptr;
    // An answer counts only if it carries the job's state and libcups reports no failure;
    // otherwise the job stays unanswered, which makes FollowJob give up.
    if (!state || Failed(cupsLastError()))
        return job;
    job.answered = true;
    job.state = static_cast<ipp_jstate_t>(ippGetInteger(state, 0));
    job.jobMessage = TextOf(answer.get(), "job-printer-state-message");
    return job;
}

struct QueueState {
    bool stopped = false;
    std::string message;
};

QueueState AskQueue(http_t* http, const SpoolTarget& target) {
    static const char* const names[] = {"printer-state", "printer-state-message"};
    const Ipp answer = PrinterAttributes(http, target.queue, names, 2);
    QueueState queue;
    ipp_attribute_t* state =
        answer ? ippFindAttribute(answer.get(), "printer-state", IPP_TAG_ENUM) : nullptr;
    // A queue whose state is absent from the answer counts as not stopped, so a pending job is not
    // cancelled on missing information.
    queue.stopped = state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    queue.message = TextOf(answer.get(), "printer-state-message");
    return queue;
}

JobEnd Ended(int32_t code, const char* state, const JobState& job, const QueueState& queue) {
    return JobEnd{code, state, job.jobMessage, queue.message};
}

} // namespace

// The deadline is a point on the steady clock, so setting the system time neither shortens nor
// lengthens the wait.
JobEnd FollowJob(const SpoolTarget& target, int jobId, Clock::time_point deadline) {
    Connection http = Connect(target);
    Clock::duration interval = kFirstPollInterval;
    JobState job;
    QueueState queue;
    while (http) {
        job = AskJob(http.get(), target, jobId);
        if (!job.answered)
            break;
        queue = AskQueue(http.get(), target);
        switch (job.state) {
        case IPP_JSTATE_COMPLETED:
            return Ended(kOk, "completed", job, queue);
        case IPP_JSTATE_ABORTED:
            return Ended(kJobAborted, "aborted", job, queue);
        case IPP_JSTATE_CANCELED:
            return Ended(kJobCancelled, "canceled", job, queue);
        case IPP_JSTATE_STOPPED:
            CancelJob(target, jobId);
            return Ended(kJobStopped, "stopped", job, queue);
        case IPP_JSTATE_PENDING:
            if (queue.stopped) { // it would print whenever someone starts the queue again
                CancelJob(target, jobId);
                return Ended(kJobStopped, "stopped", job, queue);
            }
            break;
        // A stopped queue does not end the wait here, as it does for a pending job; the loop goes
        // on until the job's state changes, the deadline passes or the answers cease.
        default: // held or printing
            break;
        }
        const Clock::time_point now = Clock::now();
        // Checked after the states, so a job found completed at the last poll is still a success,
        // even if the deadline has passed meanwhile.
        if (now >= deadline) {
            CancelJob(target, jobId);
            return Ended(kJobNotDoneInTime, "not done in time", job, queue);
        }
        // The sleep is cut at the deadline: with 50 ms left and an interval of 200 ms it lasts 50
        // ms, and one last poll follows.
        std::this_thread::sleep_for(std::min<Clock::duration>(interval, deadline - now));
        // The waits grow from 10 ms to 20, 40, 80 and 160, then stay at 200.
        interval = std::min<Clock::duration>(interval * 2, kPollInterval);
    }
    // Reached when no connection was made or a poll went unanswered. The queue's message is then
    // the one from the round before, or empty if there was none.
    CancelJob(target, jobId);
    return Ended(kSpoolerUnreachable, "no answer", job, queue);
}

} // namespace qdxsim
