// The CUPS queue a spooled virtual printer hands its cards to, through libcups.
#ifndef QDXSIM_CUPS_QUEUE_H
#define QDXSIM_CUPS_QUEUE_H

#include <cstdint>
#include <string>

namespace qdxsim {

// A spooled printer's queue: its scheduler (CUPS_SERVER, "" for CUPS's own default) and the queue
// named by the printer's driver name, in UTF-8.
struct SpoolTarget {
    std::string server;
    std::string queue;
};

// kOk, or kNotAQueueName for a name the scheduler refuses for a queue.
int32_t CheckQueueName(const std::string& queue);

// The open check: kOk when the scheduler lists the queue, the queue takes jobs and is not stopped.
int32_t CheckQueue(const SpoolTarget& target);

// Whether the scheduler would take a card's PDF job on the queue now.
int32_t ValidateCardJob(const SpoolTarget& target, const std::string& jobName);

struct SubmittedJob {
    int32_t code = 0;
    int jobId = 0;
};

// Submits the card's PDF as one job: both sides of the sheet when the card has a back, one copy,
// the ID-1 card's media where the queue lists it.
SubmittedJob SubmitCardJob(const SpoolTarget& target, const std::string& jobName,
                           const std::string& pdf, bool twoSided);

} // namespace qdxsim

#endif
