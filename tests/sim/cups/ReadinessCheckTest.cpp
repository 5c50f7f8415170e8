// The open check of a spooled card knows the printer's readiness: a reason of error severity fails
// it at once with 125 and the reason's words, nothing queued, and once it clears the next card
// prints; a warning is told once and the card goes on; the program is told each reading. Played by
// a scheduler of our own, which says what CUPS's test printer cannot (a door open, offline).
#include "PlayedScheduler.h"
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"
#include "spooler/ReadinessRecord.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace simtest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Opened {
    int32_t code = -1;
    std::string told;                 // the operator's lines
    std::vector<std::string> records; // each open check's reading, for a program
};

std::vector<std::string> KeywordsOf(const std::string& record) {
    std::vector<std::string> keywords;
    if (const std::optional<spooler::Readiness> reading = spooler::ReadingOf(record)) {
        for (const spooler::Reason& reason : reading->reasons)
            keywords.push_back(reason.keyword);
    }
    return keywords;
}

// Opens the played queue twice, as two cards of a run would.
Opened OpenTwice(const PlayedScheduler& scheduler, const TempDir& out) {
    qdxsim::Printers::Instance().Reset();
    const fs::path told = out.path() / "told.txt";
    fs::remove(told);
    ScopedEnv output("QDX_SIM_OUTPUT", (out.path() / "cards").c_str());
    ScopedEnv spool("QDX_SIM_SPOOL", "1");
    ScopedEnv server("CUPS_SERVER", scheduler.server().c_str());
    ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
    Opened opened;
    for (int card = 0; card < 2; ++card) {
        int32_t err = -1;
        uint32_t hDC = 0;
        if (QDXGDIInitGraphics(kPlayedQueue, &hDC, &err) == 1) {
            EXPECT_EQ(QDXGDICloseGraphics(hDC, &err), 1) << err; // nothing drawn: no job
            err = qdxsim::kOk;
        }
        opened.code = err;
    }
    opened.told = WithoutReadings(ReadTextFile(told), &opened.records);
    return opened;
}

// One card through the virtual printer's C functions: the open check's code when it fails, else the
// card's.
int32_t PrintOneCard() {
    int32_t err = -1;
    uint32_t hDC = 0;
    if (QDXGDIInitGraphics(kPlayedQueue, &hDC, &err) != 1)
        return err;
    EXPECT_EQ(QDXGDIDrawText(10, 10, "Filled", "Arial", 12, 0, 0, &err), 1);
    EXPECT_EQ(QDXGDIPrintGraphics(hDC, &err), 1) << err;
    QDXGDICloseGraphics(hDC, &err);
    return err;
}

} // namespace

TEST(ReadinessCheck, AnErrorFailsTheOpenCheckWithItsWordsAWarningIsToldOnce) {
    const std::string queue = std::string(kPlayedQueue) + ": ";
    const struct {
        const char* reasons;
        int32_t code;
        std::string told;
        std::vector<std::string> read; // the reasons of the reading the program is told
    } cases[] = {
        {"media-empty-error",
         qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): the card hopper is empty (media-empty-error)",
         {"media-empty-error"}},
        {"cover-open",
         qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): the cover is open (cover-open)",
         {"cover-open"}},
        {"media-low-report,door-open-error",
         qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): a door is open (door-open-error)",
         {"media-low-report", "door-open-error"}},
        {"offline",
         qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): the printer is offline (offline)",
         {"offline"}},
        {"com.vendor.laminator-hot-error",
         qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): com.vendor.laminator-hot-error "
         "(com.vendor.laminator-hot-error)",
         {"com.vendor.laminator-hot-error"}},
        {"marker-supply-low-warning",
         qdxsim::kOk,
         "the ribbon is running low (marker-supply-low-warning)",
         {"marker-supply-low-warning"}},
        {"media-low-report", qdxsim::kOk, "", {"media-low-report"}},
        {"none", qdxsim::kOk, "", {}},
        {"connecting-to-device,cups-waiting-for-job-completed",
         qdxsim::kOk,
         "",
         {"connecting-to-device", "cups-waiting-for-job-completed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reasons);
        TempDir out;
        PlayedScheduler scheduler(Script().Reasons(c.reasons));
        ASSERT_FALSE(scheduler.server().empty());
        const Opened opened = OpenTwice(scheduler, out);
        EXPECT_EQ(opened.code, c.code);
        EXPECT_EQ(scheduler.Count(IPP_OP_CREATE_JOB), 0) << "nothing queued";
        if (c.code != qdxsim::kOk) // each card is told why it failed
            EXPECT_EQ(opened.told, queue + c.told + "\n" + queue + c.told + "\n");
        else if (!c.told.empty()) // a warning once a run
            EXPECT_EQ(opened.told, queue + c.told + "\n");
        else
            EXPECT_EQ(opened.told, "");
        // Each open check tells the program what it read, failed or not.
        ASSERT_EQ(opened.records.size(), 2u);
        for (const std::string& record : opened.records) {
            EXPECT_EQ(KeywordsOf(record), c.read) << record;
            EXPECT_EQ(spooler::ReadingOf(record)->printer, kPlayedQueue) << record;
        }
    }
}

// The hopper runs empty: the next card fails at once with nothing queued; once someone fills it,
// the card after prints.
TEST(ReadinessCheck, WithTheReasonClearedTheNextCardPrints) {
    for (const char* reasons : {"media-empty-error", "cover-open,media-low-report"}) {
        SCOPED_TRACE(reasons);
        TempDir out;
        PlayedScheduler scheduler(Script().Reasons(reasons).Job(IPP_JSTATE_COMPLETED));
        ASSERT_FALSE(scheduler.server().empty());
        qdxsim::Printers::Instance().Reset();
        const fs::path told = out.path() / "told.txt";
        ScopedEnv output("QDX_SIM_OUTPUT", (out.path() / "cards").c_str());
        ScopedEnv spool("QDX_SIM_SPOOL", "1");
        ScopedEnv server("CUPS_SERVER", scheduler.server().c_str());
        ScopedEnv messages("QDX_SIM_MESSAGES", told.c_str());
        ScopedEnv jobTime("QDX_SIM_JOB_SECONDS", "30");

        const Clock::time_point asked = Clock::now();
        const int32_t refused = PrintOneCard();
        const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        EXPECT_EQ(refused, qdxsim::kPrinterCannotPrint);
        EXPECT_LT(seconds, 3.0) << "at once: neither asked again nor waited for";
        EXPECT_EQ(scheduler.Count(IPP_OP_CREATE_JOB), 0) << "nothing queued";
        EXPECT_TRUE(CardFolders(out.path() / "cards" / kPlayedQueue).empty());

        scheduler.SetReasons("none");
        EXPECT_EQ(PrintOneCard(), qdxsim::kOk);
        EXPECT_EQ(scheduler.Count(IPP_OP_CREATE_JOB), 1) << scheduler.Seen();
        EXPECT_EQ(scheduler.Count(IPP_OP_SEND_DOCUMENT), 1) << scheduler.Seen();
        const auto folders = CardFolders(out.path() / "cards" / kPlayedQueue);
        ASSERT_EQ(folders.size(), 1u);

        std::vector<std::string> records;
        const std::string words = WithoutReadings(ReadTextFile(told), &records);
        const std::string failure =
            std::string(kPlayedQueue) + ": the printer cannot print (125): ";
        EXPECT_EQ(words.rfind(failure, 0), 0u) << words;
        EXPECT_EQ(words.substr(words.find('\n') + 1), "card-folder\t" + folders[0].string() + "\n")
            << "the card that printed leaves nothing to tell but where it went";
        ASSERT_EQ(records.size(), 2u) << "one reading for each card's open check";
        EXPECT_FALSE(KeywordsOf(records[0]).empty());
        EXPECT_EQ(KeywordsOf(records[1]), std::vector<std::string>{});
    }
}
