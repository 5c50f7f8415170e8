// Following a spooled card's job until the printer has answered for it.
#ifndef QDXSIM_JOB_WATCH_H
#define QDXSIM_JOB_WATCH_H

#include "delivery/CupsConnection.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace qdxsim {

struct JobEnd {
    int32_t code = 0;       // kOk only when the job completed
    std::string state;      // completed, aborted, canceled, stopped, not done in time, no answer
    std::string jobMessage; // the scheduler's job-printer-state-message
    std::string printerMessage; // the queue's printer-state-message
};

// Waits until the job completes or cannot: aborted (by the printer or a filter), cancelled by
// someone else, stopped (the job, or its queue while the job waits), or not done by the deadline.
// A job stopped or not done in time is cancelled, so that no card comes out after the bench said
// it failed; so is one whose scheduler stopped answering, as far as it can be reached.
JobEnd FollowJob(const SpoolTarget& target, int jobId,
                 std::chrono::steady_clock::time_point deadline);

} // namespace qdxsim

#endif
