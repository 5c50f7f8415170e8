// While one caller waits on the print spooler, the printers' lock is free: other calls go on. A
// call made to fail that still releases finishes its release, the card's delivery included, before
// it reports the fault.
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

const char* const kPrinter = "Waiting_Queue";

// A scheduler that takes the connection and never answers, until it is told to go away.
class MuteScheduler {
public:
    MuteScheduler() = default;
    ~MuteScheduler() { GoAway(); }
    MuteScheduler(const MuteScheduler&) = delete;
    MuteScheduler& operator=(const MuteScheduler&) = delete;

    const std::string& server() const { return _listening.server(); }
    // Waits for a caller to connect, and keeps the connection unanswered.
    bool TakeConnection() {
        _connection = _listening.Accept(60000); // a bound against a hang, not an expectation
        return _connection >= 0;
    }
    // Whether the caller still holds its connection open, waiting for an answer.
    bool CallerWaits() {
        char request[4096];
        for (;;) {
            const ssize_t n = recv(_connection, request, sizeof request, MSG_DONTWAIT);
            if (n <= 0) // 0: the caller closed it, as it does once it gives up
                return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // Refuses every connection from now on and drops the one it holds: the caller's wait ends.
    void GoAway() {
        _listening.Close();
        if (_connection >= 0)
            close(_connection);
        _connection = -1;
    }

private:
    LoopbackListener _listening;
    int _connection = -1;
};

// A card printed on a printer while nothing spools, still in the printer.
uint32_t PrintedCardIn(const char* printer) {
    uint32_t hDC = 0;
    uint32_t handle = 0;
    int32_t type = 0;
    int32_t err = -1;
    EXPECT_EQ(QDXGetHandle(&handle, printer, &type, &err), 1);
    EXPECT_EQ(QDXPRNWriteMag(handle, type, 2, nullptr, "4242", nullptr, &err), 1);
    EXPECT_EQ(QDXGDIInitGraphics(printer, &hDC, &err), 1);
    EXPECT_EQ(QDXGDIDrawLine(0, 0, 100, 100, 0, 3.0f, &err), 1);
    EXPECT_EQ(QDXGDIPrintGraphics(hDC, &err), 1);
    return handle;
}

} // namespace

TEST(SpoolerWait, ThePrintersLockIsFreeWhileTheSpoolerIsAsked) {
    const struct {
        const char* what;
        const char* fault; // QDX_SIM_FAIL while the call runs
        // Starts the call that waits on the spooler; the handle holds a printed card.
        std::function<int32_t(uint32_t handle, int32_t& err)> call;
        int32_t code; // what it reports once the spooler has gone away
        bool cardWritten;
    } cases[] = {
        {"the open check", nullptr,
         [](uint32_t, int32_t& err) { return QDXGDIIsPrinterReady(kPrinter, &err); },
         qdxsim::kSpoolerUnreachable, false},
        {"the card's delivery", nullptr,
         [](uint32_t handle, int32_t& err) { return QDXPRNEjectCard(handle, 1, &err); },
         qdxsim::kSpoolerUnreachable, true},
        {"a failed eject's release", "QDXPRNEjectCard=77",
         [](uint32_t handle, int32_t& err) { return QDXPRNEjectCard(handle, 1, &err); }, 77, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qdxsim::Printers::Instance().Reset();
        TempDir out;
        ScopedEnv output("QDX_SIM_OUTPUT", out.path().c_str());
        const uint32_t handle = PrintedCardIn(kPrinter);
        uint32_t other = 0;
        int32_t type = 0;
        int32_t err = -1;
        ASSERT_EQ(QDXGetHandle(&other, "Another printer", &type, &err), 1);

        MuteScheduler scheduler;
        ASSERT_FALSE(scheduler.server().empty());
        ScopedEnv spool("QDX_SIM_SPOOL", "1");
        ScopedEnv server("CUPS_SERVER", scheduler.server().c_str());
        ScopedEnv fault("QDX_SIM_FAIL", c.fault);
        std::atomic<bool> returned{false};
        int32_t waitingErr = -1;
        int32_t waitingResult = -1;
        std::thread waiting([&] {
            waitingResult = c.call(handle, waitingErr);
            returned = true;
        });
        const bool connected = scheduler.TakeConnection();
        EXPECT_TRUE(connected) << "the call never asked the spooler";
        if (connected) {
            // Takes the printers' lock: it cannot end while the waiting call holds it.
            EXPECT_EQ(QDXCloseHandle(other, &err), 1);
            EXPECT_EQ(qdxsim::Printers::Instance().OpenHandleCount(), 1u);
            EXPECT_TRUE(scheduler.CallerWaits())
                << "the other call waited until the spooler's ended";
            EXPECT_FALSE(returned);
        }
        scheduler.GoAway();
        waiting.join();
        EXPECT_EQ(waitingResult, 0);
        EXPECT_EQ(waitingErr, c.code);
        EXPECT_EQ(qdxsim::Printers::Instance().HasCard(kPrinter), !c.cardWritten);
        EXPECT_EQ(CardFolders(out.path() / kPrinter).size(), c.cardWritten ? 1u : 0u);
    }
}

// A scheduler that takes the connection and never answers holds a call no longer than a job may
// take (QDX_SIM_JOB_SECONDS), not for libcups's own half minute.
TEST(SpoolerWait, ASchedulerThatNeverAnswersFailsTheCallWithinTheJobTime) {
    qdxsim::Printers::Instance().Reset();
    TempDir out;
    ScopedEnv output("QDX_SIM_OUTPUT", out.path().c_str());
    MuteScheduler scheduler;
    ASSERT_FALSE(scheduler.server().empty());
    ScopedEnv spool("QDX_SIM_SPOOL", "1");
    ScopedEnv server("CUPS_SERVER", scheduler.server().c_str());
    ScopedEnv jobTime("QDX_SIM_JOB_SECONDS", "1");
    std::atomic<bool> returned{false};
    int32_t err = -1;
    std::thread waiting([&] {
        QDXGDIIsPrinterReady(kPrinter, &err);
        returned = true;
    });
    ASSERT_TRUE(scheduler.TakeConnection()) << "the call never asked the spooler";
    // Twenty times the job time, against a hang: the scheduler still holds the connection.
    for (int i = 0; i < 200 && !returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool gaveUpByItself = returned;
    scheduler.GoAway();
    waiting.join();
    EXPECT_TRUE(gaveUpByItself) << "the call waited on until the scheduler went away";
    EXPECT_EQ(err, qdxsim::kSpoolerUnreachable);
}
