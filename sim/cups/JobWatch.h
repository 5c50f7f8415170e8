// Following a spooled card's job until the printer has answered for it, through the scheduler's
// restarts and silences.
#ifndef QDXSIM_JOB_WATCH_H
#define QDXSIM_JOB_WATCH_H

#include "cups/JobEvents.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qdxsim {

struct JobEnd {
    int32_t code = 0;       // kOk only when the job completed without errors
    std::string state;      // completed, completed with errors, aborted, canceled, stopped, not
                            // done in time, no answer, ended unseen, login wanted, stopped waiting
    std::string reasons;    // the scheduler's job-state-reasons
    std::string jobMessage; // the scheduler's job-printer-state-message
    std::string printerMessage; // the queue's printer-state-message
    std::string words;          // what the bench saw where the printer's words say nothing of it
    bool mayStillPrint = false; // given up on, and the scheduler never confirmed the cancel
    std::string cancelWords;    // why it did not
    bool cameOutTwice = false;  // the printer's own record holds the card twice
};

// What the operator is to learn while the job waits: each text once.
using TellOperatorFn = std::function<void(const std::string&)>;
// How many copies of the card the printer itself completed (PrinterRecord.h); nullopt when it
// cannot tell.
using AskPrinterFn = std::function<std::optional<int>()>;
// The reasons the printer itself gives now (an IPP printer, asked directly); nullopt when it did
// not answer.
using AskReasonsFn = std::function<std::optional<std::vector<std::string>>()>;

// Waits until the job ends or cannot: completed (without errors, or the card fails), aborted,
// cancelled by someone else, or forgotten by the scheduler (its end then comes from the queue's
// events, or is unseen). A question left unanswered is asked again on a new connection until the
// deadline: a scheduler that restarts is no failure while the job lives. The bench gives up on a
// job that stopped, waits in a stopped queue, is not done by the deadline, wants a login or that
// the operator stopped waiting for, and cancels it surely (JobCancel.h); a job that turns out
// completed then is the printer's success after all. When the scheduler went silent while the
// printer had the job, the printer is asked what it completed: a card it printed is a success
// although the scheduler's job stuck (that job cancelled, so that it cannot print again), and a
// card it printed twice is said to have come out twice; a printer that cannot be asked leaves
// "may have come out twice".
// While the job waits, a reason of error severity on the queue or, with askReasons, the printer
// itself (the hopper ran empty, a door opened) is told as it appears, and again should it clear and
// come back; the job waits on, as a card printer holds it until someone sees to it.
JobEnd FollowJob(Scheduler& scheduler, int jobId, Clock::time_point deadline,
                 const JobEvents& events, const TellOperatorFn& tell,
                 const AskPrinterFn& askPrinter = {}, const AskReasonsFn& askReasons = {});

} // namespace qdxsim

#endif
