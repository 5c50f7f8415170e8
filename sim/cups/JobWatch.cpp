#include "cups/JobWatch.h"

#include "base/Errors.h"
#include "cups/JobCancel.h"
#include "spooler/CupsReadiness.h"

#include <algorithm>
#include <set>
#include <thread>

namespace qdxsim {
namespace {

// The first answers come soon after a fast printer's; then every 0.2 s, which costs the scheduler
// nothing.
constexpr auto kFirstPollInterval = std::chrono::milliseconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(200);
// A card that prints as soon as a card printer can tells nothing; one that waits longer tells the
// printer's words.
constexpr auto kQuietTime = std::chrono::seconds(5);
// However much a printer has to say about one job, the operator's screen is not flooded.
constexpr size_t kMostLinesTold = 20;
// The job's end asked of the queue's events when the scheduler has forgotten the job.
constexpr auto kEventsTime = std::chrono::seconds(5);
constexpr const char* kCameOutTwice =
    "the card came out twice: the scheduler sent it again after its restart";
// The printer itself is asked what holds it at this interval while the job waits: a bounded
// question on a connection of its own.
constexpr auto kPrinterAskInterval = std::chrono::seconds(2);

struct QueueSeen {
    bool stopped = false;
    std::string message;
    std::vector<std::string> reasons; // printer-state-reasons
};

SchedulerAnswer AskQueue(Scheduler& scheduler, Clock::time_point limit, QueueSeen& seen) {
    static const char* const names[] = {"printer-state", "printer-state-message",
                                        "printer-state-reasons"};
    Ipp request = PrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, scheduler.target().queue);
    RequestAttributes(request.get(), names, 3);
    SchedulerAnswer answer = scheduler.Ask(std::move(request), limit);
    if (answer.Answered()) {
        ipp_t* ipp = answer.ipp.get();
        ipp_attribute_t* state = ippFindAttribute(ipp, "printer-state", IPP_TAG_ENUM);
        seen.stopped = state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
        seen.message = TextOf(ipp, "printer-state-message");
        ipp_attribute_t* reasons = ippFindAttribute(ipp, "printer-state-reasons", IPP_TAG_KEYWORD);
        for (int i = 0; reasons && i < ippGetCount(reasons); ++i) {
            if (const char* keyword = ippGetString(reasons, i, nullptr))
                seen.reasons.emplace_back(keyword);
        }
    }
    return answer;
}

// Tells each text once, and no more than kMostLinesTold lines in all.
class Telling {
public:
    explicit Telling(const TellOperatorFn& tell) : _tell(tell) {}
    void Once(const std::string& text) {
        if (!text.empty() && _told.insert(text).second)
            Tell(text);
    }
    // Told again although it was before: something that cleared and came back.
    void Again(const std::string& text) {
        _told.insert(text);
        Tell(text);
    }

private:
    void Tell(const std::string& text) {
        if (_lines >= kMostLinesTold)
            return;
        ++_lines;
        if (_tell)
            _tell(text);
    }

    const TellOperatorFn& _tell;
    std::set<std::string> _told;
    size_t _lines = 0;
};

// Adds each keyword of error severity that `holding` lacks.
void AddErrors(const std::vector<std::string>& reasons, std::vector<std::string>& holding) {
    for (const std::string& keyword : reasons) {
        if (spooler::SeverityOf(keyword) == spooler::Severity::Error &&
            std::find(holding.begin(), holding.end(), keyword) == holding.end())
            holding.push_back(keyword);
    }
}

class Watch {
public:
    Watch(Scheduler& scheduler, int jobId, Clock::time_point deadline, const JobEvents& events,
          const TellOperatorFn& tell, const AskPrinterFn& askPrinter,
          const AskReasonsFn& askReasons)
        : _scheduler(scheduler), _jobId(jobId), _deadline(deadline), _events(events),
          _telling(tell), _askPrinter(askPrinter), _askReasons(askReasons),
          _nextPrinterAsk(Clock::now() + kPrinterAskInterval) {}

    JobEnd Run() {
        const Clock::time_point started = Clock::now();
        Clock::duration interval = kFirstPollInterval;
        for (;;) {
            JobSeen seen;
            SchedulerAnswer answer = AskJob(_scheduler, _jobId, _deadline, seen);
            switch (answer.reply) {
            case Reply::Answered:
                if (std::optional<JobEnd> end =
                        Answered(seen, Clock::now() - started >= kQuietTime))
                    return *end;
                break;
            case Reply::Unknown:
                return EndFromEvents();
            case Reply::LoginWanted:
                return GiveUp(kLoginWanted, "login wanted", answer.words);
            case Reply::StoppedWaiting:
                return GiveUp(kStoppedWaiting, "stopped waiting", "the operator stopped waiting");
            default:
                Unanswered(answer.words);
                break;
            }
            const Clock::time_point now = Clock::now();
            if (now >= _deadline)
                return _silent ? GiveUp(kSpoolerUnreachable, "no answer", _silence)
                               : GiveUp(kJobNotDoneInTime, "not done in time", "");
            std::this_thread::sleep_for(std::min<Clock::duration>(interval, _deadline - now));
            interval = std::min<Clock::duration>(interval * 2, kPollInterval);
        }
    }

private:
    // The job as the scheduler shows it now: its end, or nothing while it may still print.
    std::optional<JobEnd> Answered(const JobSeen& seen, bool waitedLong) {
        _job = seen;
        if (_silent)
            _telling.Once("the scheduler answers again");
        _silent = false;
        QueueSeen queue;
        if (AskQueue(_scheduler, _deadline, queue).Answered())
            _queue = queue;
        if (HasEnded(_job.state))
            return EndedAs(_job);
        // A job that stopped, or waits in a stopped queue, would print whenever someone starts
        // it again: long after the bench said how the card went.
        const bool waiting = _job.state == IPP_JSTATE_PENDING || _job.state == IPP_JSTATE_HELD;
        if (_job.state == IPP_JSTATE_STOPPED || (waiting && _queue.stopped))
            return GiveUp(kJobStopped, "stopped", "");
        TellWhatHoldsThePrinter();
        if (_job.state == IPP_JSTATE_HELD) // someone may release it: it has its time
            _telling.Once("held (" + _job.reasons +
                          (_job.holdUntil.empty() ? "" : "; job-hold-until " + _job.holdUntil) +
                          "): it prints once released, if that comes within the job's time");
        if (waitedLong) {
            _telling.Once(_job.jobMessage);
            if (!_queue.message.empty() && _queue.message != _job.jobMessage)
                _telling.Once("printer: " + _queue.message);
        }
        return std::nullopt;
    }

    // A reason of error severity holds the job at the printer until someone sees to it: told as it
    // appears, and again should it clear and come back. For an IPP printer, asked itself, the
    // queue's record speaks only while the scheduler's backend talks to the printer (the job
    // printing): before, it may still hold what a job before left there.
    void TellWhatHoldsThePrinter() {
        AskPrinterReasons();
        std::vector<std::string> holding;
        if (!_askReasons || _job.state == IPP_JSTATE_PROCESSING)
            AddErrors(_queue.reasons, holding);
        AddErrors(_printerReasons, holding);
        for (const std::string& keyword : holding) {
            if (std::find(_holding.begin(), _holding.end(), keyword) == _holding.end())
                _telling.Again("the printer cannot print: " + spooler::WordsFor(keyword) + " (" +
                               keyword +
                               "); the job waits until that is seen to or its time is up");
        }
        _holding = std::move(holding);
    }

    // The printer itself, every kPrinterAskInterval while a question fits in the job's time; what
    // it last said stays while it does not answer.
    void AskPrinterReasons() {
        const Clock::time_point now = Clock::now();
        if (!_askReasons || now < _nextPrinterAsk || _deadline - now < spooler::kPrinterAnswer)
            return;
        if (std::optional<std::vector<std::string>> reasons = _askReasons())
            _printerReasons = std::move(*reasons);
        _nextPrinterAsk = Clock::now() + kPrinterAskInterval;
    }

    void Unanswered(const std::string& words) {
        // A scheduler that restarts stops its printer's work on the job and starts it again
        // later: what the printer had may have come out already.
        if (!_silent && _job.state == IPP_JSTATE_PROCESSING)
            _printingWhenSilent = true;
        if (!_silent)
            _telling.Once("the scheduler does not answer (" + words +
                          "); asked again until the job's time is up");
        _silent = true;
        _silence = words;
    }

    // The scheduler no longer has the job: it ended, and only the queue's events may say how.
    JobEnd EndFromEvents() {
        const std::optional<JobSeen> seen =
            _events.EndOf(_scheduler, _jobId, std::max(_deadline, Clock::now() + kEventsTime));
        if (!seen)
            return EndedUnseen();
        return EndedAs(*seen);
    }

    JobEnd EndedUnseen() const {
        return Ended(kJobEndedUnseen, "ended unseen",
                     std::string("the scheduler no longer has the job and nothing told how it "
                                 "ended: the card may or may not have printed") +
                         (_events.Subscribed() ? ""
                                               : "; no events could be kept for it (the "
                                                 "scheduler took no subscription)"));
    }

    // The job's own end. A printer that completed it with errors may have said nothing else.
    JobEnd EndedAs(const JobSeen& seen) {
        _job.state = seen.state;
        _job.reasons = seen.reasons;
        const EndMeaning meaning = MeaningOfEnd(seen.state, seen.reasons);
        const bool withErrors = seen.state == IPP_JSTATE_COMPLETED && meaning.code != kOk;
        JobEnd end = Ended(meaning.code, meaning.state,
                           withErrors ? "job-state-reasons " + seen.reasons : "");
        if (meaning.code == kOk && _printingWhenSilent) {
            const std::optional<int> copies = AskPrinter();
            if (copies && *copies >= 2) {
                end.cameOutTwice = true;
                end.words = kCameOutTwice;
            } else if (!copies) {
                end.words = "the card may have come out twice: the scheduler restarted while the "
                            "printer had it, and the printer cannot be asked what it printed";
            }
        }
        return end;
    }

    std::optional<int> AskPrinter() const { return _askPrinter ? _askPrinter() : std::nullopt; }

    // The scheduler's job stuck after its restart, or was given up on, while the printer's own
    // record holds the card: the printer's success, the job cancelled so that it cannot print
    // again. The card is out, so it is never said to "may still print": a cancel the scheduler
    // did not confirm leaves a job that may print it once more, and the line says how to remove
    // it.
    std::optional<JobEnd> PrintedAfterAll(const CancelOutcome& cancel) const {
        const std::optional<int> copies = AskPrinter();
        if (!copies)
            return std::nullopt;
        JobEnd end = Ended(kOk, "completed", "");
        end.cameOutTwice = *copies >= 2;
        end.words =
            std::string(end.cameOutTwice ? kCameOutTwice : "the printer completed the card") +
            " (its own record); the scheduler's job, ";
        if (cancel.result == CancelResult::Unconfirmed)
            end.words += "whose cancel it did not confirm within " +
                         std::to_string(kCancelSeconds) + " s (" + cancel.words +
                         "), may print the card once more: cancel " + _scheduler.target().queue +
                         "-" + std::to_string(_jobId) + " removes it";
        else
            end.words += "stuck after its restart, is cancelled so that it cannot print again";
        end.cancelWords = cancel.words;
        return end;
    }

    JobEnd Ended(int32_t code, const char* state, const std::string& words) const {
        JobEnd end;
        end.code = code;
        end.state = state;
        end.reasons = _job.reasons;
        end.jobMessage = _job.jobMessage;
        end.printerMessage = _queue.message;
        end.words = words;
        return end;
    }

    // The bench stops waiting: the job is cancelled, surely. One that turns out to have ended
    // meanwhile is the printer's answer after all.
    JobEnd GiveUp(int32_t code, const char* state, const std::string& words) {
        const CancelOutcome cancel = CancelJobSurely(_scheduler.target(), _jobId, _events);
        if (cancel.result == CancelResult::Ended)
            return EndedAs(cancel.end);
        if (cancel.result == CancelResult::Unseen)
            return EndedUnseen();
        if (_printingWhenSilent) {
            if (std::optional<JobEnd> printed = PrintedAfterAll(cancel))
                return *printed;
        }
        std::string said = words;
        if (_printingWhenSilent)
            said += std::string(said.empty() ? "" : "; ") +
                    "the scheduler went silent while the printer had the job: the card may have "
                    "come out already";
        JobEnd end = Ended(code, state, said);
        end.mayStillPrint = cancel.result == CancelResult::Unconfirmed;
        end.cancelWords = cancel.words;
        return end;
    }

    Scheduler& _scheduler;
    const int _jobId;
    const Clock::time_point _deadline;
    const JobEvents& _events;
    Telling _telling;
    const AskPrinterFn& _askPrinter;
    const AskReasonsFn& _askReasons;
    Clock::time_point _nextPrinterAsk;
    std::vector<std::string> _printerReasons; // what the printer itself last said
    std::vector<std::string> _holding;        // the reasons of error severity told, still there
    JobSeen _job;
    QueueSeen _queue;
    bool _silent = false;
    bool _printingWhenSilent = false;
    std::string _silence;
};

} // namespace

JobEnd FollowJob(Scheduler& scheduler, int jobId, Clock::time_point deadline,
                 const JobEvents& events, const TellOperatorFn& tell,
                 const AskPrinterFn& askPrinter, const AskReasonsFn& askReasons) {
    return Watch(scheduler, jobId, deadline, events, tell, askPrinter, askReasons).Run();
}

} // namespace qdxsim
