// The question to the printer's own record is bounded and ends with the operator's stop: a printer
// that takes the connection and never answers holds the card's outcome up for its few seconds at
// most, and not at all once the operator has stopped waiting.
#include "cups/PrinterRecord.h"
#include "SimTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace simtest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kCardId = "20261215T130102Z-4242-1-5f0c9a3e27d1";

} // namespace

TEST(PrinterRecord, ASilentPrinterIsGivenUpAtTheLimitOrAtTheStop) {
    const struct {
        const char* what;
        int stopAfterMs;     // after the printer took the connection; -1: never, 0: before asking
        double limitSeconds; // the question's own bound
        double atMostSeconds;
        bool reachesPrinter;
    } cases[] = {
        // The stop is looked at every 50 ms: the question ends long before its bound.
        {"stopped while the printer keeps silent", 300, 3, 1.5, true},
        {"never stopped: given up at the limit", -1, 1, 2.5, true},
        {"stopped before the question", 0, 3, 0.5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LoopbackListener printer; // takes connections, and never says a word
        ASSERT_FALSE(printer.server().empty());
        std::atomic<bool> stopped{c.stopAfterMs == 0};
        std::atomic<bool> reached{false};
        std::atomic<bool> over{false};
        std::thread silence([&] {
            const int connection = printer.Accept(c.reachesPrinter ? 5000 : 500);
            reached = connection >= 0;
            if (reached && c.stopAfterMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.stopAfterMs));
                stopped = true;
            }
            // Held open until the question is over: a close would be an answer of sorts.
            while (connection >= 0 && !over)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (connection >= 0)
                close(connection);
        });
        const Clock::time_point asked = Clock::now();
        const std::optional<int> copies =
            qdxsim::CompletedCopies("ipp://" + printer.server() + "/ipp/print", kCardId,
                                    asked + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(c.limitSeconds)),
                                    [&] { return stopped.load(); });
        const double took = std::chrono::duration<double>(Clock::now() - asked).count();
        over = true;
        silence.join();
        EXPECT_FALSE(copies) << "a printer that said nothing tells no copies";
        EXPECT_LE(took, c.atMostSeconds);
        EXPECT_EQ(reached.load(), c.reachesPrinter);
    }
}
