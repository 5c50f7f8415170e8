// What the scheduler says of a job, and what an ended job means for its card.
#ifndef QDXSIM_JOB_STATE_H
#define QDXSIM_JOB_STATE_H

#include "cups/CupsConnection.h"

#include <cstdint>
#include <string>

namespace qdxsim {

struct JobSeen {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    std::string reasons;    // job-state-reasons, joined by ", "
    std::string jobMessage; // job-printer-state-message
    std::string holdUntil;  // job-hold-until, for a held job
};

// Asks after the job; seen holds the answer when it came.
SchedulerAnswer AskJob(Scheduler& scheduler, int jobId, Clock::time_point limit, JobSeen& seen);

bool HasEnded(ipp_jstate_t state);

// A job's end for its card: kOk only when it completed without errors; 118 aborted, or completed
// with errors; 119 cancelled. state names it for the record and the operator.
struct EndMeaning {
    int32_t code;
    const char* state;
};
EndMeaning MeaningOfEnd(ipp_jstate_t state, const std::string& reasons);

} // namespace qdxsim

#endif
