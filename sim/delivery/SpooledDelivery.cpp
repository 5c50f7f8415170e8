#include "delivery/SpooledDelivery.h"

#include "base/Errors.h"
#include "base/Latin1.h"
#include "control/OperatorLog.h"
#include "cups/CupsQueue.h"
#include "cups/JobCancel.h"
#include "cups/JobWatch.h"
#include "cups/PrinterRecord.h"
#include "delivery/CardOutput.h"
#include "draw/CardPdf.h"
#include "spooler/PlainText.h"

#include <algorithm>
#include <cerrno>

namespace qdxsim {
namespace {

// No answer from a scheduler is waited for longer than libcups's own time-out, nor longer than a
// whole job may take.
constexpr int kMaxAnswerSeconds = 30;
// The queue's events are kept a while past the job's time, for a cancel that runs late; a process
// that ends without ending its subscription leaves it to this lease.
constexpr int kEventsLeaseMarginSeconds = 60;

// The job's name: the program and the card's id (empty before the card has one).
std::string CardJobName(const std::string& cardId) {
    std::string name = program_invocation_short_name;
    name += " card";
    if (!cardId.empty())
        name += " " + cardId;
    return name;
}

// What a failed question about a queue means, for the operator's line.
std::string WhatItMeans(int32_t code) {
    switch (code) {
    case kSpoolerUnreachable:
        return "the scheduler did not answer";
    case kQueueNotListed:
        return "the scheduler does not list the queue";
    case kQueueStopped:
        return "the queue is stopped";
    case kQueueRejectsJobs:
        return "the queue rejects jobs";
    case kJobRefused:
        return "the scheduler refuses the card's job";
    case kQueueTakesNoPdf:
        return "the queue takes no PDF, the card's document";
    case kLoginWanted:
        return "the scheduler asks for a login, and the virtual printer gives none";
    case kStoppedWaiting:
        return "the operator stopped waiting";
    case kPrinterCannotPrint:
        return "the printer cannot print";
    case kSchedulerRefuses:
        return "the scheduler refuses the virtual printer";
    default:
        return "the queue cannot take the card";
    }
}

// The printer's words for a job's end, then what the bench saw, then the queue's words.
std::string WordsOf(const JobEnd& end) {
    std::string words = end.jobMessage;
    const auto add = [&](const std::string& more) {
        if (!more.empty())
            words += (words.empty() ? "" : "; ") + more;
    };
    add(end.words);
    if (!end.printerMessage.empty() && end.printerMessage != end.jobMessage)
        add("printer: " + end.printerMessage);
    return words;
}

std::string JobRecord(const std::string& queue, int jobId, const std::string& media,
                      const JobEnd& end) {
    return "queue=" + spooler::PlainText(queue) + "\njob=" + std::to_string(jobId) +
           "\nmedia=" + spooler::PlainText(media) + "\nstate=" + end.state +
           "\nreasons=" + spooler::PlainText(end.reasons) +
           "\njob-message=" + spooler::PlainText(end.jobMessage) +
           "\nprinter-message=" + spooler::PlainText(end.printerMessage) +
           "\nseen=" + spooler::PlainText(end.words) +
           "\ncame-out-twice=" + (end.cameOutTwice ? "yes" : "no") + "\n";
}

// The printer is asked only after a restart while it had the card: a few seconds at most, and
// not at all once the operator has stopped waiting (the card is then said to "may have come out").
Clock::time_point PrinterRecordLimit() {
    return Clock::now() + std::chrono::seconds(3);
}

} // namespace

SpooledDelivery::SpooledDelivery(const Settings& settings)
    : _outputDir(settings.outputDir), _server(settings.cupsServer),
      _jobSeconds(settings.jobSeconds), _messagesFile(settings.messagesFile),
      _stopFiles(settings.stopWaitingFiles) {}

SpoolTarget SpooledDelivery::QueueOf(const std::string& printer) const {
    return SpoolTarget{_server, Latin1ToUtf8(printer), std::min(_jobSeconds, kMaxAnswerSeconds),
                       _stopFiles};
}

int32_t SpooledDelivery::Told(const std::string& queue, int32_t code, const std::string& what,
                              const std::string& reason) const {
    std::string text = queue + ": " + what + " (" + std::to_string(code) + ")";
    if (!reason.empty())
        text += ": " + reason;
    TellOperator(_messagesFile, text);
    return code;
}

int32_t SpooledDelivery::MayOpen(const std::string& printer) const {
    const SpoolTarget target = QueueOf(printer);
    if (const int32_t error = CheckQueueName(target.queue); error != kOk)
        return error;
    const QueueAnswer answer = CheckQueue(target, [&](const std::string& text) {
        TellOperator(_messagesFile, target.queue + ": " + text);
    });
    if (answer.reading)
        TellReading(_messagesFile, *answer.reading);
    for (const std::string& warning : answer.warnings)
        TellOnce(target.queue + ": " + warning);
    if (answer.code == kOk)
        return kOk;
    return Told(target.queue, answer.code, WhatItMeans(answer.code), answer.reason);
}

// A printer's warning is told once a run, not at each card of a burn-in.
void SpooledDelivery::TellOnce(const std::string& text) const {
    {
        const std::lock_guard<std::mutex> lock(_toldMutex);
        if (!_told.insert(text).second)
            return;
    }
    TellOperator(_messagesFile, text);
}

int32_t SpooledDelivery::TakesJob(const std::string& printer) const {
    const SpoolTarget target = QueueOf(printer);
    const QueueAnswer answer = ValidateCardJob(target, CardJobName(""));
    if (answer.code == kOk)
        return kOk;
    return Told(target.queue, answer.code, WhatItMeans(answer.code), answer.reason);
}

int32_t SpooledDelivery::TakesStripe(const std::string& printer, bool tell) const {
    if (!tell)
        return kNoEncoderOnSpooledPrinter;
    return Told(Latin1ToUtf8(printer), kNoEncoderOnSpooledPrinter,
                "a spooled printer's magnetic stripe cannot be reached through the spooler", "");
}

bool SpooledDelivery::EmbedsPicture(int width, int height) const {
    return PdfEmbedsPicture(width, height);
}

void SpooledDelivery::TellRefusedEvents(const std::string& queue, const std::string& card,
                                        const std::string& refusal) const {
    TellOperator(_messagesFile, queue + ": " + card +
                                    ": the scheduler refused to keep the job's events: " + refusal +
                                    "; a job it forgets (no job history) then ends unseen (122)");
}

void SpooledDelivery::TellMayStillPrint(const std::string& queue, const std::string& card,
                                        int jobId, const std::string& why) const {
    TellOperator(_messagesFile, queue + ": " + card + ": job " + std::to_string(jobId) +
                                    " on queue " + queue +
                                    " may still print: the scheduler did not confirm its cancel "
                                    "within " +
                                    std::to_string(kCancelSeconds) + " s (" + why + ")");
    TellJobNote(_messagesFile, JobNote::MayStillPrint, queue, jobId);
}

int32_t SpooledDelivery::Deliver(const std::string& printer, const Card& card,
                                 Departure departure) const {
    const SpoolTarget target = QueueOf(printer);
    const WrittenCard written = WriteCard(_outputDir, printer, card);
    // The folder is the bench's record of what it printed: a card without one fails before anything
    // reaches the printer, so no card comes out that the bench reported as failed.
    if (written.folder.empty())
        return Told(target.queue, kOutputFailed,
                    "the card could not be written, and was not sent to the printer",
                    written.problem);
    const std::filesystem::path& folder = written.folder;
    TellCardFolder(_messagesFile, folder);
    if (departure == Departure::ProcessEnding || card.drawings.empty())
        return kOk;
    const std::optional<std::string> pdf = RenderCardPdf(card.drawings);
    if (!pdf)
        return kInternalFailure;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(_jobSeconds);
    const std::string cardName = "card " + folder.filename().string();
    Scheduler scheduler(target);
    // Subscribed before the job exists, so that its end is known even if the scheduler forgets
    // the job as soon as it ends.
    // Given back when it goes, on every way out.
    const JobEvents events = JobEvents::Subscribe(
        scheduler, _jobSeconds + kCancelSeconds + kEventsLeaseMarginSeconds, deadline);
    if (!events.Refusal().empty())
        TellRefusedEvents(target.queue, cardName, events.Refusal());
    const SubmittedJob submitted = SubmitCardJob(scheduler, CardJobName(cardName.substr(5)), *pdf,
                                                 card.drawings.size() > 1, events, deadline);
    if (submitted.code != kOk) {
        Told(target.queue, submitted.code, cardName + " was not taken", submitted.reason);
        if (submitted.mayStillPrint)
            TellMayStillPrint(target.queue, cardName, submitted.jobId, submitted.cancelWords);
        return submitted.code;
    }

    // Read while the scheduler answers: the printer is asked when the scheduler may not.
    const std::string device = IppDeviceOf(scheduler, deadline);
    const std::string jobName = cardName + ", job " + std::to_string(submitted.jobId);
    const JobEnd end = FollowJob(
        scheduler, submitted.jobId, deadline, events,
        [&](const std::string& text) {
            TellOperator(_messagesFile, target.queue + ": " + jobName + ": " + text);
        },
        [&] {
            return CompletedCopies(device, folder.filename().string(), PrinterRecordLimit(),
                                   [&] { return StopRequested(target); });
        },
        device.empty() ? AskReasonsFn()
                       : AskReasonsFn([&] { return PrinterReasons(target, device); }));
    if (end.code != kOk)
        Told(target.queue, end.code, jobName + " " + end.state, WordsOf(end));
    else if (!end.words.empty())
        TellOperator(_messagesFile,
                     target.queue + ": " + jobName + " " + end.state + ": " + end.words);
    if (end.cameOutTwice)
        TellJobNote(_messagesFile, JobNote::CameOutTwice, target.queue, submitted.jobId);
    if (end.mayStillPrint)
        TellMayStillPrint(target.queue, cardName, submitted.jobId, end.cancelWords);
    // The printer has answered: a record that cannot be written changes nothing about the card.
    if (!AddCardFile(folder, "spool.txt",
                     JobRecord(target.queue, submitted.jobId, submitted.media, end)))
        TellOperator(_messagesFile, target.queue + ": " + jobName + " " + end.state +
                                        ", but its record could not be written to " +
                                        (folder / "spool.txt").string());
    return end.code;
}

} // namespace qdxsim
