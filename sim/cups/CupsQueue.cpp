#include "cups/CupsQueue.h"

#include "base/Errors.h"
#include "cups/CardMedia.h"
#include "cups/JobCancel.h"
#include "spooler/CupsReadiness.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace qdxsim {
namespace {

// What cupsd accepts as a queue's name.
constexpr size_t kMaxQueueNameBytes = 127;
constexpr const char* kRefusedInQueueNames = "/\\?'\"#@";

class Options {
public:
    Options() = default;
    ~Options() { cupsFreeOptions(_count, _options); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    void Add(const char* name, const char* value) {
        _count = cupsAddOption(name, value, _count, &_options);
    }
    int count() const { return _count; }
    cups_option_t* get() const { return _options; }

private:
    int _count = 0;
    cups_option_t* _options = nullptr;
};

QueueAnswer CodeAndWords(const SchedulerAnswer& answer, int32_t refused) {
    const int32_t code = QueueCode(answer, refused);
    QueueAnswer queue{code, code == kOk ? "" : answer.words, answer.reply == Reply::Unreachable};
    if (code == kSchedulerRefuses && answer.ipp)
        queue.reason += std::string(queue.reason.empty() ? "" : " ") + "(" +
                        ippErrorString(answer.status) + ")";
    return queue;
}

// Refusals of the asker rather than of the question: the scheduler's access rules.
bool RefusesTheAsker(const SchedulerAnswer& answer) {
    return answer.status == IPP_STATUS_ERROR_FORBIDDEN ||
           answer.status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
           answer.words.rfind("HTTP 403", 0) == 0;
}

// How long the open check asks again a scheduler that takes no connection: one that restarts is
// back within a few seconds.
constexpr auto kRestartTime = std::chrono::seconds(10);
constexpr auto kRestartRetryInterval = std::chrono::milliseconds(200);

// The media the queue offers: its media names first, then the sizes of its media database.
std::vector<MediaOffer> MediaOffers(ipp_t* answer) {
    std::vector<MediaOffer> offers;
    ipp_attribute_t* names = ippFindAttribute(answer, "media-supported", IPP_TAG_ZERO);
    for (int i = 0; names && i < ippGetCount(names); ++i) {
        if (const char* name = ippGetString(names, i, nullptr))
            offers.push_back({name, 0, 0});
    }
    ipp_attribute_t* database =
        ippFindAttribute(answer, "media-col-database", IPP_TAG_BEGIN_COLLECTION);
    for (int i = 0; database && i < ippGetCount(database); ++i) {
        ipp_t* media = ippGetCollection(database, i);
        ipp_attribute_t* size = ippFindAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION);
        ipp_t* dimensions = size ? ippGetCollection(size, 0) : nullptr;
        ipp_attribute_t* x =
            dimensions ? ippFindAttribute(dimensions, "x-dimension", IPP_TAG_INTEGER) : nullptr;
        ipp_attribute_t* y =
            dimensions ? ippFindAttribute(dimensions, "y-dimension", IPP_TAG_INTEGER) : nullptr;
        if (!x || !y)
            continue;
        const int width = ippGetInteger(x, 0);
        const int length = ippGetInteger(y, 0);
        ipp_attribute_t* named = ippFindAttribute(media, "media-size-name", IPP_TAG_ZERO);
        const char* name = named ? ippGetString(named, 0, nullptr) : nullptr;
        offers.push_back({name ? name : "", width, length});
    }
    return offers;
}

// The card's media by the name the queue lists for it; "" for none. A queue of office paper is
// asked for none: an IPP Everywhere queue cancels a job whose media its printer lacks ("Printer
// cannot print with supplied options"), while on its default paper the card keeps its own size.
std::string CardMediaFor(Scheduler& scheduler, Clock::time_point limit) {
    static const char* const names[] = {"media-supported", "media-col-database"};
    Ipp request = PrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, scheduler.target().queue);
    RequestAttributes(request.get(), names, 2);
    const SchedulerAnswer answer = scheduler.Ask(std::move(request), limit);
    std::optional<std::string> listed;
    if (answer.Answered())
        listed = IdCardMediaName(MediaOffers(answer.ipp.get()));
    return listed ? *listed : "";
}

bool TakesPdf(ipp_t* answer) {
    ipp_attribute_t* formats = ippFindAttribute(answer, "document-format-supported", IPP_TAG_ZERO);
    for (int i = 0; formats && i < ippGetCount(formats); ++i) {
        const char* format = ippGetString(formats, i, nullptr);
        if (format && std::strcmp(format, CUPS_FORMAT_PDF) == 0)
            return true;
    }
    return !formats; // a scheduler that does not say is asked again when the job comes
}

// The queue's reading; with askPrinter, over what the printer itself says when the queue's device
// is an IPP printer (the scheduler hears it only while a job runs).
spooler::Readiness ReadinessOf(ipp_t* answer, const SpoolTarget& target, bool askPrinter) {
    std::vector<spooler::QueueRecord> queues = spooler::QueuesOf(answer);
    if (queues.empty())
        return {};
    spooler::QueueRecord& queue = queues.front();
    if (askPrinter && spooler::AskableFromHere(cupsServer(), queue.deviceUri))
        spooler::AskPrinterItself(queue, [&target] { return StopRequested(target); });
    return std::move(queue.readiness);
}

// The printer's readiness as the open check sees it: a reason of error severity fails it with its
// words; warnings and a printer that cannot be asked are told, and the card goes on.
QueueAnswer ReadinessAnswer(const spooler::Readiness& reading) {
    QueueAnswer checked;
    for (const spooler::Reason& reason : reading.reasons) {
        const std::string words = reason.words + " (" + reason.keyword + ")";
        if (reason.severity == spooler::Severity::Error && checked.code == kOk) {
            checked.code = kPrinterCannotPrint;
            checked.reason = words;
        } else if (reason.severity == spooler::Severity::Warning) {
            checked.warnings.push_back(words);
        }
    }
    if (!reading.unreachable.empty())
        checked.warnings.push_back(reading.unreachable);
    return checked;
}

// Whether the scheduler's answer lets the queue take the card: kOk, or why not; for a queue that is
// stopped or takes no jobs, the administrator's reason (printer-state-message).
QueueAnswer QueueStateOf(ipp_t* ipp) {
    const std::string reason = TextOf(ipp, "printer-state-message");
    ipp_attribute_t* accepting =
        ippFindAttribute(ipp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0))
        return {kQueueRejectsJobs, reason};
    ipp_attribute_t* state = ippFindAttribute(ipp, "printer-state", IPP_TAG_ENUM);
    if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
        return {kQueueStopped, reason};
    if (!TakesPdf(ipp))
        return {kQueueTakesNoPdf,
                "the scheduler lists its formats as " + TextOf(ipp, "document-format-supported")};
    return {};
}

// The queue as the open check sees it: QueueStateOf's answer. With `readiness`, the printer's
// readiness too, from the same answer and the printer itself, and its reading.
QueueAnswer AskAfterQueue(Scheduler& scheduler, bool readiness = false) {
    static const char* const queueNames[] = {"printer-state", "printer-is-accepting-jobs",
                                             "document-format-supported", "printer-state-message"};
    std::vector<const char*> names(std::begin(queueNames), std::end(queueNames));
    if (readiness)
        names.insert(names.end(), spooler::kReadinessAttributes,
                     spooler::kReadinessAttributes + spooler::kReadinessAttributeCount);
    Ipp request = PrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, scheduler.target().queue);
    RequestAttributes(request.get(), names.data(), static_cast<int>(names.size()));
    const SchedulerAnswer answer = scheduler.Ask(std::move(request));
    // A queue the scheduler will not say anything about cannot be reached for cards.
    if (!answer.Answered())
        return CodeAndWords(answer, kSpoolerUnreachable);
    ipp_t* ipp = answer.ipp.get();
    QueueAnswer queue = QueueStateOf(ipp);
    if (!readiness)
        return queue;
    // A queue that cannot take the card has its record read from the same answer; the printer
    // itself is asked only for one that can.
    spooler::Readiness reading = ReadinessOf(ipp, scheduler.target(), queue.code == kOk);
    if (queue.code == kOk)
        queue = ReadinessAnswer(reading);
    if (!reading.printer.empty()) // a scheduler that named no printer gave no reading
        queue.reading = std::move(reading);
    return queue;
}

Ipp CardJobRequest(ipp_op_t operation, const std::string& queue, const std::string& jobName) {
    Ipp request = PrinterRequest(operation, queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 jobName.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_PDF);
    return request;
}

// Hands the document to the job on the scheduler's connection; the sorted answer for it.
SchedulerAnswer SendDocument(Scheduler& scheduler, int jobId, const std::string& pdf,
                             Clock::time_point limit) {
    SchedulerAnswer failure;
    http_t* http = scheduler.Open(limit, failure);
    if (!http)
        return failure;
    const char* queue = scheduler.target().queue.c_str();
    const bool sent = cupsStartDocument(http, queue, jobId, "card.pdf", CUPS_FORMAT_PDF, 1) ==
                          HTTP_STATUS_CONTINUE &&
                      cupsWriteRequestData(http, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE &&
                      httpWrite2(http, "", 0) >= 0;
    // Not cupsFinishDocument: without an answer it returns the status Create-Job left behind. A
    // scheduler that refused the document part of the way through (too large) has answered
    // already: its answer is read too.
    if (!sent && httpGetStatus(http) >= HTTP_STATUS_BAD_REQUEST)
        return scheduler.Sort(Ipp());
    SchedulerAnswer answer = scheduler.Sort(Ipp(cupsGetResponse(http, "/")));
    if (answer.reply == Reply::NoAnswer)
        answer.words = "no answer for the card's document (" + answer.words + ")";
    return answer;
}

} // namespace

int32_t QueueCode(const SchedulerAnswer& answer, int32_t refused) {
    switch (answer.reply) {
    case Reply::Answered:
        return kOk;
    case Reply::Refused:
        if (answer.status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
            return kQueueRejectsJobs;
        return RefusesTheAsker(answer) ? kSchedulerRefuses : refused;
    case Reply::Unknown:
        return kQueueNotListed;
    case Reply::LoginWanted:
        return kLoginWanted;
    case Reply::StoppedWaiting:
        return kStoppedWaiting;
    default:
        return kSpoolerUnreachable;
    }
}

int32_t CheckQueueName(const std::string& queue) {
    if (queue.empty() || queue.size() > kMaxQueueNameBytes)
        return kNotAQueueName;
    for (const unsigned char c : queue) {
        if (c <= ' ' || c == 0x7F || std::strchr(kRefusedInQueueNames, c))
            return kNotAQueueName;
    }
    return kOk;
}

QueueAnswer CheckQueue(const SpoolTarget& target,
                       const std::function<void(const std::string&)>& tell) {
    Scheduler scheduler(target);
    const Clock::time_point until =
        Clock::now() +
        std::min<Clock::duration>(kRestartTime, std::chrono::seconds(target.answerSeconds));
    bool told = false;
    for (;;) {
        QueueAnswer answer = AskAfterQueue(scheduler, true);
        if (!answer.noConnection || Clock::now() + kRestartRetryInterval >= until)
            return answer;
        if (!told && tell)
            tell("waiting for the scheduler to answer again (" + answer.reason + ")");
        told = true;
        std::this_thread::sleep_for(kRestartRetryInterval);
        if (StopRequested(target))
            return {kStoppedWaiting, "the operator stopped waiting", false};
    }
}

std::optional<std::vector<std::string>> PrinterReasons(const SpoolTarget& target,
                                                       const std::string& deviceUri) {
    spooler::QueueRecord printer;
    printer.deviceUri = deviceUri;
    spooler::AskPrinterItself(printer, [&target] { return StopRequested(target); });
    if (!printer.readiness.unreachable.empty())
        return std::nullopt;
    std::vector<std::string> keywords;
    for (const spooler::Reason& reason : printer.readiness.reasons)
        keywords.push_back(reason.keyword);
    return keywords;
}

// The scheduler's Validate-Job does not look at whether the queue takes jobs: asked first. A
// stopped queue still takes jobs, to print once started again; the job's watch sees to that.
QueueAnswer ValidateCardJob(const SpoolTarget& target, const std::string& jobName) {
    Scheduler scheduler(target);
    QueueAnswer queue = AskAfterQueue(scheduler); // returned as it is: moved, not copied
    if (queue.code != kOk && queue.code != kQueueStopped && queue.code != kQueueTakesNoPdf)
        return queue;
    const SchedulerAnswer answer =
        scheduler.Ask(CardJobRequest(IPP_OP_VALIDATE_JOB, target.queue, jobName));
    return CodeAndWords(answer, kJobRefused);
}

SubmittedJob SubmitCardJob(Scheduler& scheduler, const std::string& jobName, const std::string& pdf,
                           bool twoSided, const JobEvents& events, Clock::time_point limit) {
    SubmittedJob job;
    job.media = CardMediaFor(scheduler, limit);
    Options options;
    options.Add("sides", twoSided ? "two-sided-long-edge" : "one-sided");
    options.Add("copies", "1");
    if (!job.media.empty())
        options.Add("media", job.media.c_str());
    Ipp create = PrinterRequest(IPP_OP_CREATE_JOB, scheduler.target().queue);
    ippAddString(create.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 jobName.c_str());
    cupsEncodeOptions2(create.get(), options.count(), options.get(), IPP_TAG_JOB);
    const SchedulerAnswer created = scheduler.Ask(std::move(create), limit);
    ipp_attribute_t* id = created.Answered()
                              ? ippFindAttribute(created.ipp.get(), "job-id", IPP_TAG_INTEGER)
                              : nullptr;
    if (!id) {
        const QueueAnswer refused = CodeAndWords(created, kJobRefused);
        job.code = refused.code == kOk ? kSpoolerUnreachable : refused.code;
        job.reason = refused.code == kOk ? "the scheduler gave the job no id" : refused.reason;
        return job;
    }
    job.jobId = ippGetInteger(id, 0);
    const SchedulerAnswer sent = SendDocument(scheduler, job.jobId, pdf, limit);
    if (sent.Answered())
        return job;
    const QueueAnswer refused = CodeAndWords(sent, kJobRefused);
    job.code = refused.code;
    job.reason = refused.reason;
    // A job without its whole document must never print; one that gets it late could.
    const CancelOutcome cancel = CancelJobSurely(scheduler.target(), job.jobId, events);
    if (cancel.result == CancelResult::Ended) {
        // It had its document after all, and ended before the cancel: its end is the card's.
        job.code = kOk;
        job.reason.clear();
    } else if (cancel.result == CancelResult::Unseen) {
        job.code = kJobEndedUnseen;
        job.reason = "the scheduler no longer has the job and nothing told how it ended: the card "
                     "may or may not have printed";
    }
    job.mayStillPrint = cancel.result == CancelResult::Unconfirmed;
    job.cancelWords = cancel.words;
    return job;
}

} // namespace qdxsim
