// Two threads printing on the virtual printer at once, as two parts of a program sharing the
// libraries would: every card whole, every side printed stored, each stripe on its printer's card.
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// What went wrong in a thread, collected for the test's own thread to report.
class Failures {
public:
    // Runs one library call, given the error code's address.
    template <typename Call> void Run(const std::string& name, Call call) {
        int32_t err = -1;
        if (call(&err) == 1)
            return;
        std::lock_guard<std::mutex> lock(_mutex);
        _said.push_back(name + " failed with " + std::to_string(err));
    }
    std::vector<std::string> said() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _said;
    }

private:
    std::mutex _mutex;
    std::vector<std::string> _said;
};

// Runs work(thread number) on two threads at once.
template <typename Work> void OnTwoThreads(Work work) {
    std::thread first(work, 0);
    std::thread second(work, 1);
    first.join();
    second.join();
}

// One side printed in a print job of its own: a line drawn, printed, the job closed.
void PrintSide(const char* printer, Failures& failures, const char* text = nullptr) {
    uint32_t hDC = 0;
    failures.Run("QDXGDIInitGraphics",
                 [&](int32_t* e) { return QDXGDIInitGraphics(printer, &hDC, e); });
    failures.Run("QDXGDIDrawLine",
                 [](int32_t* e) { return QDXGDIDrawLine(10, 10, 900, 500, 0, 7.0f, e); });
    if (text)
        failures.Run("QDXGDIDrawText", [&](int32_t* e) {
            return QDXGDIDrawText(10, 10, text, "Arial", 12, 0, 0, e);
        });
    failures.Run("QDXGDIPrintGraphics", [&](int32_t* e) { return QDXGDIPrintGraphics(hDC, e); });
    failures.Run("QDXGDICloseGraphics", [&](int32_t* e) { return QDXGDICloseGraphics(hDC, e); });
}

// A card with this number on track 2, and one printed side.
void PrintNumberedCard(const std::string& printer, int number, Failures& failures) {
    const char* name = printer.c_str();
    const std::string track = std::to_string(number);
    uint32_t handle = 0;
    int32_t type = 0;
    failures.Run("QDXGetHandle", [&](int32_t* e) { return QDXGetHandle(&handle, name, &type, e); });
    failures.Run("QDXPRNWriteMag", [&](int32_t* e) {
        return QDXPRNWriteMag(handle, type, 2, nullptr, track.c_str(), nullptr, e);
    });
    failures.Run("QDXCloseHandle", [&](int32_t* e) { return QDXCloseHandle(handle, e); });
    PrintSide(name, failures);
}

// A printed side as the printer stores it: a whole PNG of the card's size.
bool IsWholeSide(const fs::path& png) {
    const std::optional<Image> image = LoadPng(png);
    return image && image->width == 1012 && image->height == 638;
}

class TwoThreads : public ::testing::Test {
protected:
    void SetUp() override { qdxsim::Printers::Instance().Reset(); }

    // Each printer's cards hold exactly the numbers 0 to count-1 on track 2, each whole.
    void ExpectNumberedCards(const std::vector<std::string>& printers, int count) {
        for (const std::string& printer : printers) {
            SCOPED_TRACE(printer);
            std::set<std::string> stripes;
            for (const fs::path& card : CardFolders(out.path() / printer)) {
                EXPECT_TRUE(IsWholeSide(card / "front.png")) << card;
                stripes.insert(ReadTextFile(card / "stripe.txt"));
            }
            std::set<std::string> expected;
            for (int n = 0; n < count; ++n)
                expected.insert("track1=\ntrack2=" + std::to_string(n) + "\ntrack3=\n");
            EXPECT_EQ(stripes, expected);
        }
    }

    TempDir out;
    ScopedEnv output{"QDX_SIM_OUTPUT", out.path().c_str()};
};

} // namespace

TEST_F(TwoThreads, EachOnItsOwnPrinterLoseNothing) {
    constexpr int kCards = 40;
    const std::vector<std::string> printers = {"Thread printer 0", "Thread printer 1"};
    Failures failures;
    OnTwoThreads([&](int thread) {
        for (int n = 0; n < kCards; ++n)
            PrintNumberedCard(printers[thread], n, failures);
    });
    EXPECT_EQ(failures.said(), std::vector<std::string>{});
    ExpectNumberedCards(printers, kCards);
}

// On one printer the threads share its card: a side goes onto whichever card is in, and the card
// leaves at either thread's close. Each thread closes after each print, so no card is offered a
// third side, and every side printed is on a card written out.
TEST_F(TwoThreads, OnOnePrinterEveryPrintedSideIsStored) {
    constexpr int kPrints = 60;
    const std::string printer = "Shared printer";
    Failures failures;
    OnTwoThreads([&](int) {
        for (int n = 0; n < kPrints; ++n)
            PrintSide(printer.c_str(), failures);
    });
    EXPECT_EQ(failures.said(), std::vector<std::string>{});
    EXPECT_FALSE(qdxsim::Printers::Instance().HasCard(printer));
    int stored = 0;
    for (const fs::path& card : CardFolders(out.path() / printer)) {
        EXPECT_TRUE(IsWholeSide(card / "front.png")) << card;
        stored += 1;
        if (fs::exists(card / "back.png")) {
            EXPECT_TRUE(IsWholeSide(card / "back.png")) << card;
            stored += 1;
        }
    }
    EXPECT_EQ(stored, 2 * kPrints);
}

TEST_F(TwoThreads, SpooledOnTwoQueuesEveryCardIsAJob) {
    constexpr int kCards = 6;
    const std::vector<std::string> queues = {"Queue_0", "Queue_1"};
    PrivateScheduler scheduler(out.path() / "cups", queues);
    ASSERT_TRUE(scheduler.started());
    ScopedEnv spool("QDX_SIM_SPOOL", "1");
    ScopedEnv cards("QDX_SIM_OUTPUT", (out.path() / "cards").c_str());
    Failures failures;
    OnTwoThreads([&](int thread) {
        for (int n = 0; n < kCards; ++n)
            PrintSide(queues[thread].c_str(), failures, queues[thread].c_str());
    });
    EXPECT_EQ(failures.said(), std::vector<std::string>{});
    std::set<std::string> jobs;
    for (const std::string& queue : queues) {
        SCOPED_TRACE(queue);
        const auto folders = CardFolders(out.path() / "cards" / queue);
        EXPECT_EQ(folders.size(), static_cast<size_t>(kCards));
        for (const fs::path& card : folders) {
            EXPECT_TRUE(IsWholeSide(card / "front.png")) << card;
            const std::string record = ReadTextFile(card / "spool.txt");
            EXPECT_EQ(record.rfind("queue=" + queue + "\njob=", 0), 0u) << record;
            jobs.insert(record.substr(record.find("job=")));
        }
    }
    EXPECT_EQ(jobs.size(), 2u * kCards) << "each card its own job";
    EXPECT_EQ(scheduler.JobCount(), 2u * kCards);
}
