#include "cups/CupsConnection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qdxsim {
namespace {

// How often a question that waits looks at its limit and at the operator.
constexpr double kWaitStepSeconds = 0.2;

// libcups's default asks on the terminal and waits without bound; here nobody is asked.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

constexpr const char* kConnected = "it took the connection";

// 0 when a connection to the address is made within a second, else why not.
int ConnectError(const http_addr_t& address) {
    constexpr int kProbeMs = 1000;
    const int fd = socket(address.addr.sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    int error = 0;
    if (connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) != 0) {
        error = errno;
        pollfd connecting{fd, POLLOUT, 0};
        socklen_t length = sizeof error;
        if (error == EINPROGRESS)
            error = poll(&connecting, 1, kProbeMs) == 1 &&
                            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0
                        ? error
                        : ETIMEDOUT;
    }
    close(fd);
    return error;
}

// Why no connection to the scheduler could be made, in the system's words: libcups says "Host is
// down" whatever happened. Asked once more, briefly, after libcups gave up; kConnected when a
// connection was made after all.
std::string WhyNoConnection(const char* server, int port) {
    const std::string service = std::to_string(port);
    http_addrlist_t* addresses = httpAddrGetList(server, AF_UNSPEC, service.c_str());
    if (!addresses)
        return std::string("cannot find ") + server;
    int error = 0;
    for (http_addrlist_t* address = addresses; address; address = address->next) {
        error = ConnectError(address->addr);
        if (error == 0)
            break;
    }
    httpAddrFreeList(addresses);
    return error != 0 ? std::strerror(error) : kConnected;
}

} // namespace

bool StopRequested(const SpoolTarget& target) {
    return std::any_of(
        target.stopFiles.begin(), target.stopFiles.end(),
        [](const std::filesystem::path& file) { return access(file.c_str(), F_OK) == 0; });
}

Scheduler::Scheduler(SpoolTarget target) : _target(std::move(target)) {
    _wait.target = &_target;
}

int Scheduler::KeepWaiting(http_t*, void* data) {
    auto* wait = static_cast<Wait*>(data);
    if (StopRequested(*wait->target)) {
        wait->stopped = true;
        return 0;
    }
    if (Clock::now() >= wait->until) {
        wait->timedOut = true;
        return 0;
    }
    return 1;
}

void Scheduler::StartWait(Clock::time_point limit) {
    const Clock::time_point now = Clock::now();
    _wait.until = std::min(limit, now + std::chrono::seconds(_target.answerSeconds));
    _wait.timedOut = false;
    _wait.stopped = false;
    _questionStarted = now;
}

std::string Scheduler::NoAnswerWords() const {
    if (_wait.timedOut) {
        const double waited = std::chrono::duration<double>(_wait.until - _questionStarted).count();
        return "no answer within " + std::to_string(std::max(1L, std::lround(waited))) + " s";
    }
    // libcups reconnects by itself, and then says "Host is down" whatever happened: asked anew.
    const std::string why = WhyNoConnection(cupsServer(), ippPort());
    if (why != kConnected)
        return "cannot connect to the scheduler at " + std::string(cupsServer()) + ": " + why;
    return "the connection closed without an answer";
}

http_t* Scheduler::Open(Clock::time_point limit, SchedulerAnswer& failure) {
    StartWait(limit);
    // libcups keeps these per thread, and the setting may change between calls: named anew.
    cupsSetPasswordCB2(NoPassword, nullptr);
    if (StopRequested(_target)) {
        QuestionOutcome stopped;
        stopped.stopped = true;
        failure = SortAnswer(std::move(stopped));
        _http.reset();
        return nullptr;
    }
    if (_http)
        return _http.get();
    cupsSetServer(_target.server.empty() ? nullptr : _target.server.c_str());
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(_wait.until - Clock::now()).count();
    _http.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             static_cast<int>(std::max<long long>(left, 1)), nullptr));
    if (!_http) {
        failure = SchedulerAnswer{};
        failure.reply = Reply::Unreachable;
        failure.status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        failure.words = std::string("cannot connect to the scheduler at ") + cupsServer() + ": " +
                        WhyNoConnection(cupsServer(), ippPort());
        return nullptr;
    }
    httpSetTimeout(_http.get(), kWaitStepSeconds, KeepWaiting, &_wait);
    return _http.get();
}

SchedulerAnswer Scheduler::Ask(Ipp request, Clock::time_point limit) {
    SchedulerAnswer failure;
    http_t* http = Open(limit, failure);
    if (!http)
        return failure;
    return Sort(Ipp(cupsDoRequest(http, request.release(), "/")));
}

SchedulerAnswer Scheduler::Sort(Ipp answer) {
    QuestionOutcome outcome;
    outcome.lastStatus = cupsLastError();
    const char* words = cupsLastErrorString();
    outcome.lastWords = words ? words : "";
    outcome.httpStatus = _http ? httpGetStatus(_http.get()) : HTTP_STATUS_ERROR;
    outcome.timedOut = _wait.timedOut;
    outcome.stopped = _wait.stopped;
    outcome.noAnswerWords = NoAnswerWords();
    outcome.answer = std::move(answer);
    SchedulerAnswer sorted = SortAnswer(std::move(outcome));
    if (sorted.reply == Reply::NoAnswer || sorted.reply == Reply::StoppedWaiting)
        _http.reset(); // whatever it says later belongs to no question: the next one starts anew
    return sorted;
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

Ipp JobRequest(ipp_op_t operation, const std::string& queue, int jobId) {
    Ipp request = PrinterRequest(operation, queue);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    return request;
}

void RequestAttributes(ipp_t* request, const char* const* names, int count) {
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                  nullptr, names);
}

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
