// The queue's job events, which outlive a job the scheduler forgets (a scheduler that keeps no job
// history removes a job as soon as it ends): a subscription on the queue, pulled from (ippget).
#ifndef QDXSIM_JOB_EVENTS_H
#define QDXSIM_JOB_EVENTS_H

#include "cups/JobState.h"

#include <optional>
#include <string>

namespace qdxsim {

class JobEvents {
public:
    JobEvents() = default; // no subscription: nothing to tell

    // Subscribes to the queue's job-completed events for leaseSeconds; no subscription when the
    // scheduler will not take one (the job is then followed by its attributes alone).
    static JobEvents Subscribe(Scheduler& scheduler, int leaseSeconds, Clock::time_point limit);

    bool Subscribed() const { return _id > 0; }

    // The job's end as the events tell it; nullopt when they tell none, or cannot be asked.
    std::optional<JobSeen> EndOf(Scheduler& scheduler, int jobId, Clock::time_point limit) const;

    // Ends the subscription, as far as the scheduler answers; its lease ends it otherwise.
    void Unsubscribe(Scheduler& scheduler, Clock::time_point limit);

private:
    int _id = 0;
};

} // namespace qdxsim

#endif
