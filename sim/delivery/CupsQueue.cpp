#include "delivery/CupsQueue.h"

#include "base/Errors.h"
#include "delivery/CardMedia.h"

#include <cstring>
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

// The scheduler's words for the last answer, when it said no.
QueueAnswer Refusal(int32_t code) {
    const char* words = cupsLastErrorString();
    return {code, code != kOk && words ? words : ""};
}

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
std::string CardMediaFor(http_t* http, const std::string& queue) {
    static const char* const names[] = {"media-supported", "media-col-database"};
    const Ipp answer = PrinterAttributes(http, queue, names, 2);
    std::optional<std::string> listed;
    if (answer)
        listed = IdCardMediaName(MediaOffers(answer.get()));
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

struct ReachedQueue {
    QueueAnswer answer;
    Connection http;
    bool stopped = false;
    bool takesPdf = true;
    std::string formats; // what the scheduler says the queue takes
};

// Connects to the scheduler and asks after the queue: kOk with the connection open, whether the
// queue is stopped and takes a PDF; or why it cannot be reached or take jobs.
ReachedQueue ReachQueue(const SpoolTarget& target) {
    ReachedQueue reached;
    reached.http = Connect(target);
    if (!reached.http) {
        reached.answer = {kSpoolerUnreachable, "cannot connect to the scheduler"};
        return reached;
    }
    static const char* const names[] = {"printer-state", "printer-is-accepting-jobs",
                                        "document-format-supported"};
    const Ipp response = PrinterAttributes(reached.http.get(), target.queue, names, 3);
    if (const int32_t code = CodeOf(cupsLastError(), response != nullptr, kSpoolerUnreachable);
        code != kOk) {
        reached.answer = Refusal(code);
        return reached;
    }
    ipp_attribute_t* accepting =
        ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0))
        reached.answer = {kQueueRejectsJobs, ""};
    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    reached.stopped = state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    reached.takesPdf = TakesPdf(response.get());
    reached.formats = TextOf(response.get(), "document-format-supported");
    return reached;
}

Ipp CardJobRequest(ipp_op_t operation, const std::string& queue, const std::string& jobName) {
    Ipp request = PrinterRequest(operation, queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 jobName.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_PDF);
    return request;
}

// Why the queue will not take a PDF: what the scheduler says it takes.
QueueAnswer NoPdf(const ReachedQueue& reached) {
    return {kQueueTakesNoPdf, "the scheduler lists its formats as " + reached.formats};
}

} // namespace

int32_t CheckQueueName(const std::string& queue) {
    if (queue.empty() || queue.size() > kMaxQueueNameBytes)
        return kNotAQueueName;
    for (const unsigned char c : queue) {
        if (c <= ' ' || c == 0x7F || std::strchr(kRefusedInQueueNames, c))
            return kNotAQueueName;
    }
    return kOk;
}

QueueAnswer CheckQueue(const SpoolTarget& target) {
    const ReachedQueue reached = ReachQueue(target);
    if (reached.answer.code != kOk)
        return reached.answer;
    if (reached.stopped)
        return {kQueueStopped, ""};
    if (!reached.takesPdf)
        return NoPdf(reached);
    return {};
}

// The scheduler's Validate-Job does not look at whether the queue takes jobs: asked first. A
// stopped queue still takes jobs, to print once started again; the job's watch sees to that.
QueueAnswer ValidateCardJob(const SpoolTarget& target, const std::string& jobName) {
    const ReachedQueue reached = ReachQueue(target);
    if (reached.answer.code != kOk)
        return reached.answer;
    const Ipp response =
        Ask(reached.http.get(), CardJobRequest(IPP_OP_VALIDATE_JOB, target.queue, jobName));
    return Refusal(CodeOf(cupsLastError(), response != nullptr, kJobRefused));
}

SubmittedJob SubmitCardJob(const SpoolTarget& target, const std::string& jobName,
                           const std::string& pdf, bool twoSided) {
    const Connection http = Connect(target);
    if (!http)
        return {kSpoolerUnreachable, 0, "cannot connect to the scheduler", ""};
    SubmittedJob job;
    job.media = CardMediaFor(http.get(), target.queue);
    Options options;
    options.Add("sides", twoSided ? "two-sided-long-edge" : "one-sided");
    options.Add("copies", "1");
    if (!job.media.empty())
        options.Add("media", job.media.c_str());
    const char* queue = target.queue.c_str();
    job.jobId = cupsCreateJob(http.get(), queue, jobName.c_str(), options.count(), options.get());
    if (job.jobId <= 0) {
        const QueueAnswer refused = Refusal(CodeOf(cupsLastError(), true, kJobRefused));
        return {refused.code, 0, refused.reason, job.media};
    }
    const bool sent =
        cupsStartDocument(http.get(), queue, job.jobId, "card.pdf", CUPS_FORMAT_PDF, 1) ==
            HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(http.get(), pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE &&
        httpWrite2(http.get(), "", 0) >= 0;
    // Not cupsFinishDocument: without an answer it returns the status Create-Job left behind.
    const Ipp answer = sent ? Ipp(cupsGetResponse(http.get(), "/")) : Ipp();
    if (!answer || Failed(ippGetStatusCode(answer.get()))) {
        const QueueAnswer refused =
            answer ? Refusal(CodeOf(ippGetStatusCode(answer.get()), true, kJobRefused))
                   : QueueAnswer{kSpoolerUnreachable, "no answer for the card's document"};
        CancelJob(target, job.jobId);
        return {refused.code, 0, refused.reason, job.media};
    }
    return job;
}

} // namespace qdxsim
