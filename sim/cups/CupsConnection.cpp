/*
 * Puts IPP questions to a CUPS scheduler over one kept connection and sorts what comes back. Ask
 * has Open reuse or make the connection and start the wait on it, sends the request, and passes
 * the result to Sort, which gathers libcups's last error, the HTTP status and how the wait ended
 * for SortAnswer. A question that was stopped or got no answer costs the connection, so the next
 * one starts on a new one. The free functions build the requests and read text out of the answers.
 */
#include "cups/CupsConnection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qdxsim {
namespace {

// A kept connection the scheduler closed, or asked to close after its last answer, would be opened
// again by libcups itself, with a connect nothing interrupts: it is dropped and opened here
// instead.
bool StillOpen(http_t* http) {
    const char* connection = httpGetField(http, HTTP_FIELD_CONNECTION);
    if (connection && strcasecmp(connection, "close") == 0)
        return false;
    char byte = 0;
    // Looks without taking the byte or waiting. Zero means the other side closed; EAGAIN or
    // EWOULDBLOCK means open with nothing to read, the normal state between questions.
    const ssize_t peeked = recv(httpGetFd(http), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

} // namespace

// A file's mere existence is the signal; its contents are not read. With no stop files the answer
// is false.
bool StopRequested(const SpoolTarget& target) {
    return std::any_of(
        target.stopFiles.begin(), target.stopFiles.end(),
        [](const std::filesystem::path& file) { return access(file.c_str(), F_OK) == 0; });
}

// The stop is looked at from the connect's watcher thread too: the target's files never change
// while the scheduler lives.
Scheduler::Scheduler(SpoolTarget target)
    : _target(std::move(target)), _wait([this] { return StopRequested(_target); }) {}

// The earlier of the two ends wins: with 10 answer seconds and a limit 4 seconds away, the wait
// ends after 4.
Clock::time_point Scheduler::Until(Clock::time_point limit) const {
    return std::min(limit, Clock::now() + std::chrono::seconds(_target.answerSeconds));
}

std::string Scheduler::NoAnswerWords(const QuestionOutcome& outcome) const {
    if (outcome.timedOut) {
        const double allowed = std::chrono::duration<double>(_wait.Allowed()).count();
        // Rounded to whole seconds but at least 1: 2.6 s reads as 3, and 0.3 s as 1 instead of 0.
        return "no answer within " + std::to_string(std::max(1L, std::lround(allowed))) + " s";
    }
    // Only a question that came back with nothing is asked why: libcups reconnects by itself, and
    // then says "Host is down" whatever happened.
    if (outcome.stopped || outcome.answer || outcome.httpStatus >= HTTP_STATUS_BAD_REQUEST)
        return {};
    const std::string why =
        spooler::WhyNoConnection(cupsServer(), ippPort(), [this] { return _wait.Stop(); });
    // If this second attempt does connect, the scheduler can be reached, so the question's own
    // connection must have been lost.
    if (why != spooler::kConnectedAfterAll)
        return "cannot connect to the scheduler at " + std::string(cupsServer()) + ": " + why;
    return "the connection closed without an answer";
}

http_t* Scheduler::Open(Clock::time_point limit, SchedulerAnswer& failure) {
    const Clock::time_point until = Until(limit);
    // libcups keeps these per thread, and the setting may change between calls: named anew.
    spooler::NeverPrompt();
    // Has to come before the cupsServer() calls below, which read this setting back. A null server
    // returns libcups to its default.
    cupsSetServer(_target.server.empty() ? nullptr : _target.server.c_str());
    // A requested stop also drops a good connection, so that the call goes through Connect, which
    // is given the stop check and can come back as stopped.
    if (_http && (StopRequested(_target) || !StillOpen(_http.get())))
        _http.reset();
    if (!_http) {
        spooler::Connection connection = spooler::Connect(cupsServer(), ippPort(), cupsEncryption(),
                                                          until, [this] { return _wait.Stop(); });
        if (connection.stopped) {
            QuestionOutcome stopped;
            stopped.stopped = true;
            failure = SortAnswer(std::move(stopped));
            return nullptr;
        }
        if (!connection.http) {
            failure = SchedulerAnswer{};
            failure.reply = Reply::Unreachable;
            failure.status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
            failure.words = "cannot connect to the scheduler at " + std::string(cupsServer()) +
                            ": " + connection.why;
            return nullptr;
        }
        _http.reset(connection.http.release());
    }
    // The same end time covers connecting and answering, so time spent on the connect is taken
    // from the answer's.
    _wait.Start(_http.get(), until);
    return _http.get();
}

SchedulerAnswer Scheduler::Ask(Ipp request, Clock::time_point limit) {
    SchedulerAnswer failure;
    http_t* http = Open(limit, failure);
    if (!http)
        return failure;
    // cupsDoRequest frees the request itself, hence release(); keeping ownership here would free
    // it twice.
    return Sort(Ipp(cupsDoRequest(http, request.release(), "/")));
}

// Must follow the request directly and on the same thread: libcups keeps its last error per
// thread, and a later request overwrites it.
SchedulerAnswer Scheduler::Sort(Ipp answer) {
    QuestionOutcome outcome;
    outcome.lastStatus = cupsLastError();
    const char* words = cupsLastErrorString();
    outcome.lastWords = words ? words : "";
    outcome.httpStatus = _http ? httpGetStatus(_http.get()) : HTTP_STATUS_ERROR;
    outcome.timedOut = _wait.TimedOut();
    outcome.stopped = _wait.Stopped();
    outcome.answer = std::move(answer);
    // Filled in last, because NoAnswerWords reads the answer, the HTTP status and both wait flags
    // from the same outcome.
    outcome.noAnswerWords = NoAnswerWords(outcome);
    SchedulerAnswer sorted = SortAnswer(std::move(outcome));
    if (sorted.reply == Reply::NoAnswer || sorted.reply == Reply::StoppedWaiting)
        _http.reset(); // whatever it says later belongs to no question: the next one starts anew
    return sorted;
}

// The queue's name is percent-encoded into the address, so "Front Desk" becomes
// /printers/Front%20Desk. ippNewRequest has already put in the charset and language, which IPP
// wants ahead of printer-uri.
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

// The job is named by printer-uri and job-id together, so the id is added after the printer's
// address.
Ipp JobRequest(ipp_op_t operation, const std::string& queue, int jobId) {
    Ipp request = PrinterRequest(operation, queue);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    return request;
}

// Belongs to the operation group, so it is called before attributes of any other group are added.
void RequestAttributes(ipp_t* request, const char* const* names, int count) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                  nullptr, names);
}

// Several values are joined, "media-empty" and "door-open" giving "media-empty, door-open". A null
// answer, a missing attribute or one whose values are not text gives an empty string.
std::string TextOf(ipp_t* answer, const char* name) {
    ipp_attribute_t* attribute = answer ? ippFindAttribute(answer, name, IPP_TAG_ZERO) : nullptr;
    std::string text;
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
        const char* value = ippGetString(attribute, i, nullptr);
        if (!value || !*value)
            continue;
        if (!text.empty())
            text += ", ";
        text += value;
    }
    return text;
}

} // namespace qdxsim
