// Cancelling a card's job the bench gave up on, made sure of: no card comes out after the bench
// said it failed, or the operator is told that it may.
#ifndef QDXSIM_JOB_CANCEL_H
#define QDXSIM_JOB_CANCEL_H

#include "cups/JobEvents.h"

#include <string>

namespace qdxsim {

// How long a cancel is asked for and checked, through a scheduler's restart.
constexpr int kCancelSeconds = 10;

enum class CancelResult {
    Cancelled,   // the scheduler shows the job cancelled, or took the cancel and then forgot
                 // the job; or the card's events show it cancelled
    Ended,       // it ended otherwise before the cancel took (completed: the card printed)
    Unseen,      // gone before the cancel came, and no event told how it ended
    Unconfirmed, // the scheduler never confirmed the cancel: the job may still print
};

struct CancelOutcome {
    CancelResult result = CancelResult::Unconfirmed;
    JobSeen end;       // for Ended: how
    std::string words; // for Unconfirmed: what the scheduler last said, or what happened
};

// Cancels the job and asks until the scheduler shows it ended, asking again on new connections
// through a restart, for at most kCancelSeconds. The operator's stop does not cut it short: the
// cancel is what the operator asked for.
CancelOutcome CancelJobSurely(const SpoolTarget& target, int jobId, const JobEvents& events);

} // namespace qdxsim

#endif
