#include "delivery/CupsQueue.h"

#include "base/Errors.h"
#include "base/Owned.h"

#include <cstring>
#include <cups/cups.h>

namespace qdxsim {
namespace {

// What cupsd accepts as a queue's name.
constexpr size_t kMaxQueueNameBytes = 127;
constexpr const char* kRefusedInQueueNames = "/\\?'\"#@";
// libcups's own connection time-out, also the longest wait for an answer: a scheduler that accepts
// a connection and never answers fails the call instead of holding it for ever.
constexpr int kTimeoutMs = 30000;
constexpr const char* kIdCardMedia = "iso_id-1_85.6x53.98mm";

using Connection = Owned<http_t, httpClose>;
using Ipp = Owned<ipp_t, ippDelete>;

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

// libcups keeps its scheduler per thread, and the setting may change between calls: every
// connection names it again.
Connection Connect(const std::string& server) {
    cupsSetServer(server.empty() ? nullptr : server.c_str());
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 kTimeoutMs, nullptr));
    if (http)
        httpSetTimeout(http.get(), kTimeoutMs / 1000.0, nullptr, nullptr);
    return http;
}

Ipp PrinterRequest(ipp_op_t operation, const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    Ipp request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

// cupsDoRequest takes the request in every case.
Ipp Ask(http_t* http, Ipp request) {
    return Ipp(cupsDoRequest(http, request.release(), "/"));
}

bool Failed(ipp_status_t status) {
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The code for the scheduler's answer to a request about a queue; refused for any other no.
int32_t CodeOf(ipp_status_t status, bool answered, int32_t refused) {
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return kQueueNotListed;
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        return kQueueRejectsJobs;
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL ||
        (!answered && !Failed(status)))
        return kSpoolerUnreachable;
    return Failed(status) ? refused : kOk;
}

Ipp PrinterAttributes(http_t* http, const std::string& queue, const char* const* names, int count) {
    Ipp request = PrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                  nullptr, names);
    return Ask(http, std::move(request));
}

bool ListsIdCardMedia(http_t* http, const std::string& queue) {
    static const char* const names[] = {"media-supported"};
    const Ipp response = PrinterAttributes(http, queue, names, 1);
    ipp_attribute_t* media =
        response ? ippFindAttribute(response.get(), "media-supported", IPP_TAG_ZERO) : nullptr;
    for (int i = 0; media && i < ippGetCount(media); ++i) {
        const char* value = ippGetString(media, i, nullptr);
        if (value && std::strcmp(value, kIdCardMedia) == 0)
            return true;
    }
    return false;
}

// kOk when the scheduler lists the queue and the queue takes jobs; whether it is stopped besides.
int32_t AskQueueState(http_t* http, const std::string& queue, bool& stopped) {
    static const char* const names[] = {"printer-state", "printer-is-accepting-jobs"};
    const Ipp response = PrinterAttributes(http, queue, names, 2);
    if (const int32_t code = CodeOf(cupsLastError(), response != nullptr, kSpoolerUnreachable);
        code != kOk)
        return code;
    ipp_attribute_t* accepting =
        ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0))
        return kQueueRejectsJobs;
    ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM);
    stopped = state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    return kOk;
}

// A job whose document did not arrive whole must not print half a card.
void Cancel(const SpoolTarget& target, int jobId) {
    if (Connection http = Connect(target.server))
        cupsCancelJob2(http.get(), target.queue.c_str(), jobId, 0);
}

// Connects to the scheduler and asks after the queue: kOk with the connection open and whether the
// queue is stopped, or why it cannot be reached or take jobs.
int32_t ReachQueue(const SpoolTarget& target, Connection& http, bool& stopped) {
    http = Connect(target.server);
    if (!http)
        return kSpoolerUnreachable;
    return AskQueueState(http.get(), target.queue, stopped);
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

int32_t CheckQueue(const SpoolTarget& target) {
    Connection http;
    bool stopped = false;
    if (const int32_t code = ReachQueue(target, http, stopped); code != kOk)
        return code;
    return stopped ? kQueueStopped : kOk;
}

// The scheduler's Validate-Job does not look at whether the queue takes jobs: asked first.
int32_t ValidateCardJob(const SpoolTarget& target, const std::string& jobName) {
    Connection http;
    bool stopped = false; // a stopped queue still takes jobs, to print once started again
    if (const int32_t code = ReachQueue(target, http, stopped); code != kOk)
        return code;
    Ipp request = PrinterRequest(IPP_OP_VALIDATE_JOB, target.queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 jobName.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 CUPS_FORMAT_PDF);
    const Ipp response = Ask(http.get(), std::move(request));
    return CodeOf(cupsLastError(), response != nullptr, kJobRefused);
}

SubmittedJob SubmitCardJob(const SpoolTarget& target, const std::string& jobName,
                           const std::string& pdf, bool twoSided) {
    const Connection http = Connect(target.server);
    if (!http)
        return {kSpoolerUnreachable, 0};
    Options options;
    options.Add("sides", twoSided ? "two-sided-long-edge" : "one-sided");
    options.Add("copies", "1");
    if (ListsIdCardMedia(http.get(), target.queue))
        options.Add("media", kIdCardMedia);
    const char* queue = target.queue.c_str();
    const int jobId =
        cupsCreateJob(http.get(), queue, jobName.c_str(), options.count(), options.get());
    if (jobId <= 0)
        return {CodeOf(cupsLastError(), true, kJobRefused), 0};
    const bool sent =
        cupsStartDocument(http.get(), queue, jobId, "card.pdf", CUPS_FORMAT_PDF, 1) ==
            HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(http.get(), pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(http.get(), queue);
    if (!sent || Failed(finished)) {
        Cancel(target, jobId);
        return {CodeOf(finished, true, kJobRefused), 0};
    }
    return {kOk, jobId};
}

} // namespace qdxsim
