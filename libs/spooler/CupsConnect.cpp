#include "spooler/CupsConnect.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace spooler {
namespace {

const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// httpConnect2 looks at a cancel flag between its polls but nothing else: a watcher sets the flag
// once the caller stops, for as long as the connect lasts.
class CancelOnStop {
public:
    explicit CancelOnStop(const StopCheck& stop) {
        if (stop)
            _watcher = std::thread([this, &stop] { Watch(stop); });
    }
    CancelOnStop(const CancelOnStop&) = delete;
    CancelOnStop& operator=(const CancelOnStop&) = delete;
    ~CancelOnStop() {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _done = true;
        }
        _wake.notify_one();
        if (_watcher.joinable())
            _watcher.join();
    }

    int* Flag() { return &_cancel; }
    bool Cancelled() const { return __atomic_load_n(&_cancel, __ATOMIC_RELAXED) != 0; }

private:
    void Watch(const StopCheck& stop) {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_done) {
            if (stop()) {
                // libcups reads the flag as a plain int; the store is atomic on our side.
                __atomic_store_n(&_cancel, 1, __ATOMIC_RELAXED);
                return;
            }
            _wake.wait_for(lock, kStopStep);
        }
    }

    int _cancel = 0;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _done = false;
    std::thread _watcher;
};

// 0 when a connection to the address is made within kProbe (and before `until`), else why not.
int ConnectError(const http_addr_t& address, const StopCheck& stop, Clock::time_point until) {
    const int fd = socket(address.addr.sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return errno;
    int error = 0;
    if (connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) != 0)
        error = errno;
    until = std::min(until, Clock::now() + kProbe);
    while (error == EINPROGRESS) {
        if ((stop && stop()) || Clock::now() >= until) {
            error = ETIMEDOUT;
            break;
        }
        pollfd connecting{fd, POLLOUT, 0};
        const int ready = poll(&connecting, 1, static_cast<int>(kStopStep.count()));
        socklen_t length = sizeof error;
        const bool failed =
            (ready < 0 && errno != EINTR) ||
            (ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0);
        if (failed)
            error = errno;
    }
    close(fd);
    return error;
}

} // namespace

const char* const kConnectedAfterAll = "it took the connection";

void NeverPrompt() {
    cupsSetPasswordCB2(NoPassword, nullptr);
}

std::string WhyNoConnection(const char* host, int port, const StopCheck& stop) {
    return WhyNoConnection(host, port, stop, Clock::time_point::max());
}

std::string WhyNoConnection(const char* host, int port, const StopCheck& stop,
                            Clock::time_point until) {
    const std::string service = std::to_string(port);
    const std::unique_ptr<http_addrlist_t, decltype(&httpAddrFreeList)> addresses(
        httpAddrGetList(host, AF_UNSPEC, service.c_str()), &httpAddrFreeList);
    if (!addresses)
        return std::string("cannot find ") + host;
    int error = 0;
    for (const http_addrlist_t* address = addresses.get(); address; address = address->next) {
        error = ConnectError(address->addr, stop, until);
        if (error == 0 || (stop && stop()))
            break;
    }
    return error != 0 ? std::strerror(error) : kConnectedAfterAll;
}

Connection Connect(const char* host, int port, http_encryption_t encryption,
                   Clock::time_point until, const StopCheck& stop) {
    NeverPrompt();
    Connection connection;
    if (stop && stop()) {
        connection.stopped = true;
        return connection;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    const std::string withinBound =
        " within " + std::to_string(std::max<long long>(1, (left + 500) / 1000)) + " s";
    {
        CancelOnStop cancel(stop);
        connection.http.reset(httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1,
                                           static_cast<int>(std::max<long long>(left, 1)),
                                           cancel.Flag()));
        connection.stopped = !connection.http && cancel.Cancelled();
    }
    // libcups makes TLS's handshake (ipps://) inside the connect and waits at least 10 s for it,
    // whatever the bound: a printer that takes the connection and never answers costs that.
    if (!connection.http && !connection.stopped && encryption == HTTP_ENCRYPTION_ALWAYS &&
        cupsLastError() == IPP_STATUS_ERROR_CUPS_PKI) {
        connection.why = std::string("no TLS handshake: ") + cupsLastErrorString();
        return connection;
    }
    if (!connection.http && !connection.stopped) {
        // What a refusal or a missing scheduler says, asked in what is left of the bound; a
        // connect that used it all was simply not answered.
        connection.why = Clock::now() + kStopStep < until ? WhyNoConnection(host, port, stop, until)
                                                          : std::string(kConnectedAfterAll);
        connection.stopped = stop && stop();
        if (connection.why == kConnectedAfterAll)
            connection.why = "no connection" + withinBound;
    }
    return connection;
}

void AnswerWait::Start(http_t* http, Clock::time_point until) {
    _started = Clock::now();
    _until = until;
    _timedOut = false;
    _stopped = false;
    httpSetTimeout(http, std::chrono::duration<double>(kStopStep).count(), KeepWaiting, this);
}

int AnswerWait::KeepWaiting(http_t*, void* data) {
    auto* wait = static_cast<AnswerWait*>(data);
    if (wait->Stop()) {
        wait->_stopped = true;
        return 0;
    }
    // Checked a step at a time: one that would end past the bound is not begun, so no answer is
    // waited for longer than its bound.
    if (Clock::now() + kStopStep > wait->_until) {
        wait->_timedOut = true;
        return 0;
    }
    return 1;
}

} // namespace spooler
