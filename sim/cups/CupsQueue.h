// The CUPS queue a spooled virtual printer hands its cards to: the open check, whether a job would
// be taken, and the card's job handed over.
#ifndef QDXSIM_CUPS_QUEUE_H
#define QDXSIM_CUPS_QUEUE_H

#include "cups/CupsConnection.h"
#include "cups/JobEvents.h"
#include "spooler/Readiness.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qdxsim {

// A scheduler's answer about a queue: kOk, or the code and, where the scheduler gave them, its
// own words (for a stopped or rejecting queue, the administrator's reason); and what the operator
// is to be told although the card goes on (the printer's warnings).
struct QueueAnswer {
    int32_t code = 0;
    std::string reason;
    bool noConnection = false; // no connection could be made: a scheduler restarting, or none
    std::vector<std::string> warnings = {};
    // The open check's reading of the printer, once the scheduler answered for the queue: the
    // printer's own for a queue that could take the card, the scheduler's record otherwise.
    std::optional<spooler::Readiness> reading = std::nullopt;
};

// The code for an answer about a queue or a job: kOk when answered; refused for a no other than a
// queue that takes no jobs (113) or a refusal of the asker (126: HTTP 403, client-error-forbidden,
// client-error-not-authorized); the queue or job unknown (111), a login wanted (123), the
// operator's stop (124); no answer or no connection (110).
int32_t QueueCode(const SchedulerAnswer& answer, int32_t refused);

// kOk, or kNotAQueueName for a name the scheduler refuses for a queue.
int32_t CheckQueueName(const std::string& queue);

// The open check: kOk when the scheduler lists the queue, the queue takes jobs, is not stopped,
// takes the card's document (a PDF) and its printer has no reason of error severity (read from the
// printer itself when the queue's device is an IPP printer; spooler/CupsReadiness.h). A scheduler
// that takes no connection (restarting) is asked again for a few seconds, within the answer time,
// the wait told once through tell, and ended by the operator's stop.
QueueAnswer CheckQueue(const SpoolTarget& target,
                       const std::function<void(const std::string&)>& tell = {});

// What the printer at an IPP device (ipp://, ipps://) says of itself now: its reasons' keywords,
// asked as the open check asks it (within spooler::kPrinterAnswer, ended by the operator's stop);
// nullopt when it did not answer.
std::optional<std::vector<std::string>> PrinterReasons(const SpoolTarget& target,
                                                       const std::string& deviceUri);

// Whether the scheduler would take a card's PDF job on the queue now.
QueueAnswer ValidateCardJob(const SpoolTarget& target, const std::string& jobName);

struct SubmittedJob {
    int32_t code = 0;
    int jobId = 0;
    std::string reason;         // the scheduler's words when it refused the job
    std::string media;          // the media the job asked for; "" for the queue's default
    bool mayStillPrint = false; // a job whose document failed, whose cancel was not confirmed
    std::string cancelWords;    // why it was not
};

// Submits the card's PDF as one job: both sides of the sheet when the card has a back, one copy,
// on ID-1 card media by the name the queue lists for it (on the queue's default media, at the
// card's own size, where it lists none). A job whose document the scheduler did not take whole, or
// did not answer for, is cancelled, as surely as the scheduler lets it be; the card's events tell
// how a job ended that the scheduler forgot meanwhile (one that ended otherwise than cancelled is
// handed back as taken, kOk, for the watch to tell its end; one that ended unseen is 122).
SubmittedJob SubmitCardJob(Scheduler& scheduler, const std::string& jobName, const std::string& pdf,
                           bool twoSided, const JobEvents& events, Clock::time_point limit);

} // namespace qdxsim

#endif
