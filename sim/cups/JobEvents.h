// The queue's job events, which outlive a job the scheduler forgets (a scheduler that keeps no job
// history removes a job as soon as it ends): a subscription on the queue, pulled from (ippget).
#ifndef QDXSIM_JOB_EVENTS_H
#define QDXSIM_JOB_EVENTS_H

#include "cups/JobState.h"

#include <optional>
#include <string>

namespace qdxsim {

// How long giving a subscription back may take: a scheduler allows only so many (CUPS: 100, other
// clients' counted), and one left to its lease may refuse the next cards theirs.
constexpr auto kGiveBackTime = std::chrono::seconds(2);

// Owns the card's subscription: its end gives the subscription back on every way out (success,
// failure, the operator's stop, a signal), on a connection of its own that the stop does not
// silence, within kGiveBackTime.
class JobEvents {
public:
    JobEvents() = default; // no subscription: nothing to tell
    ~JobEvents();
    JobEvents(JobEvents&& other) noexcept;
    JobEvents& operator=(JobEvents&& other) noexcept;
    JobEvents(const JobEvents&) = delete;
    JobEvents& operator=(const JobEvents&) = delete;

    // Subscribes to the queue's job-completed events for leaseSeconds; no subscription when the
    // scheduler will not take one (the job is then followed by its attributes alone).
    static JobEvents Subscribe(Scheduler& scheduler, int leaseSeconds, Clock::time_point limit);

    bool Subscribed() const { return _id > 0; }
    // The scheduler's words and status when it refused the subscription; "" otherwise.
    const std::string& Refusal() const { return _refusal; }

    // The job's end as the events tell it; nullopt when they tell none, or cannot be asked.
    std::optional<JobSeen> EndOf(Scheduler& scheduler, int jobId, Clock::time_point limit) const;

private:
    void GiveBack() noexcept;

    int _id = 0;
    SpoolTarget _target; // the subscription's scheduler and queue, with no way to stop
    std::string _refusal;
};

} // namespace qdxsim

#endif
