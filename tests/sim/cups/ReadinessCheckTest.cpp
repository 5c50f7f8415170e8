// The open check of a spooled card knows the printer's readiness: a reason of error severity fails
// it at once with 125 and the reason's words, nothing queued; a warning is told once and the card
// goes on. Played by a scheduler of our own, which says what CUPS's test printer cannot (a door
// open, offline).
#include "PlayedScheduler.h"
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "printer/Printers.h"
#include "qdx_api.h"

#include <gtest/gtest.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

struct Opened {
    int32_t code = -1;
    std::string told;
};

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
    opened.told = ReadTextFile(told);
    return opened;
}

} // namespace

TEST(ReadinessCheck, AnErrorFailsTheOpenCheckWithItsWordsAWarningIsToldOnce) {
    const std::string queue = std::string(kPlayedQueue) + ": ";
    const struct {
        const char* reasons;
        int32_t code;
        std::string told;
    } cases[] = {
        {"media-empty-error", qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): the card hopper is empty (media-empty-error)"},
        {"cover-open", qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): the cover is open (cover-open)"},
        {"media-low-report,door-open-error", qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): a door is open (door-open-error)"},
        {"offline", qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): the printer is offline (offline)"},
        {"com.vendor.laminator-hot-error", qdxsim::kPrinterCannotPrint,
         "the printer cannot print (125): com.vendor.laminator-hot-error "
         "(com.vendor.laminator-hot-error)"},
        {"marker-supply-low-warning", qdxsim::kOk,
         "the ribbon is running low (marker-supply-low-warning)"},
        {"media-low-report", qdxsim::kOk, ""},
        {"none", qdxsim::kOk, ""},
        {"connecting-to-device,cups-waiting-for-job-completed", qdxsim::kOk, ""},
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
    }
}
