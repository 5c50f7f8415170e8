/*
 * Opens time-limited connections to a CUPS scheduler, builds IPP requests on a common base, and
 * turns outcomes into the program's codes and text. A caller connects, sends a request through
 * Ask, then hands CodeOf the status and whether an answer came. libcups keeps its last status per
 * thread, so it must be read before the next request on that thread replaces it.
 */
#include "delivery/CupsConnection.h"

#include "base/Errors.h"

namespace qdxsim {

// libcups keeps its scheduler per thread, and the setting may change between calls: every
// connection names it again.
Connection Connect(const SpoolTarget& target) {
    cupsSetServer(target.server.empty() ? nullptr : target.server.c_str());
    const int timeoutMs = target.answerSeconds * 1000;
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 timeoutMs, nullptr));
    // The timeout above covers connecting only; this one bounds later reads and writes, and with
    // no callback an expired wait fails the request.
    if (http)
        httpSetTimeout(http.get(), target.answerSeconds, nullptr, nullptr);
    return http;
}

Ipp PrinterRequest(ipp_op_t operation, const std::string& queue) {
    char uri[HTTP_MAX_URI];
    // The queue name is percent-encoded, so "a b" becomes "/printers/a%20b".
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.c_str());
    Ipp request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

Ipp JobRequest(ipp_op_t operation, const std::string& queue, int jobId) {
    Ipp request = PrinterRequest(operation, queue);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    return request;
}

Ipp Ask(http_t* http, Ipp request) {
    // cupsDoRequest frees the request even on failure, so ownership is released first to avoid a
    // double delete.
    return Ipp(cupsDoRequest(http, request.release(), "/"));
}

Ipp PrinterAttributes(http_t* http, const std::string& queue, const char* const* names, int count) {
    Ipp request = PrinterRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                  nullptr, names);
    return Ask(http, std::move(request));
}

bool Failed(ipp_status_t status) {
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

int32_t CodeOf(ipp_status_t status, bool answered, int32_t refused) {
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return kQueueNotListed;
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        return kQueueRejectsJobs;
    // Without an answer, a status that is no failure proves nothing: status 0 with answered false
    // gives kSpoolerUnreachable, not kOk.
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL ||
        (!answered && !Failed(status)))
        return kSpoolerUnreachable;
    return Failed(status) ? refused : kOk;
}

std::string TextOf(ipp_t* answer, const char* name) {
    ipp_attribute_t* attribute = answer ? ippFindAttribute(answer, name, IPP_TAG_ZERO) : nullptr;
    std::string text;
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
        const char* value = ippGetString(attribute, i, nullptr);
        // Skipping empty values keeps stray separators out: "a", "", "b" gives "a, b".
        if (!value || !*value)
            continue;
        if (!text.empty())
            text += ", ";
        text += value;
    }
    return text;
}

bool CancelJob(const SpoolTarget& target, int jobId) {
    const Connection http = Connect(target);
    return http && cupsCancelJob2(http.get(), target.queue.c_str(), jobId, 0) == IPP_STATUS_OK;
}

} // namespace qdxsim
