/*
 * Turns pairs of Windows status and attribute bits into a Readiness and checks the result against
 * the model used for other printers. A table runs each pair through ReadinessFromWindowsStatus and
 * compares the state, the reason keywords in order, and whether a reason of error severity stands
 * in the way of printing. The severity comes from the reason itself, so the table also ties the
 * chosen keyword suffixes to their effect. Separate checks after the table cover a queue being
 * deleted and the wording of reasons.
 */
#include "spooler/WindowsStatus.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace spooler;
using namespace spooler::windows_status;

// Keeps the order and any duplicates, so comparing the result with a row's list also catches a
// reason given twice or in the wrong place.
std::vector<std::string> Keywords(const Readiness& reading) {
    std::vector<std::string> keywords;
    for (const Reason& reason : reading.reasons)
        keywords.push_back(reason.keyword);
    return keywords;
}

// What a driver reports as flags reads as the reasons a CUPS printer would give, with their
// severity, so the list and its words are the same on every platform.
TEST(WindowsStatus, FlagsBecomeTheReasonsAndStateOfEveryOtherPrinter) {
    const struct {
        const char* what;
        uint32_t status;
        uint32_t attributes;
        // Printing takes precedence over an error: kError alone gives Stopped, but kError with
        // kPrinting stays Printing and still carries other-error. A jam, an open door or an empty
        // hopper adds a reason and leaves the state at Idle.
        PrinterState state;
        // Offline can come from the status bit, the attribute bit or both, and both together must
        // still give one offline-report.
        std::vector<std::string> keywords;
        // This follows from severity, not from state. An offline printer counts as able to print
        // because its reason is a report, while "paused" has no suffix and so ranks as an error.
        bool canPrint; // no reason of error severity
    } cases[] = {
        {"ready", 0, 0, PrinterState::Idle, {}, true},
        {"waiting for a job", kWaiting, 0, PrinterState::Idle, {}, true},
        {"printing", kPrinting | kIoActive, 0, PrinterState::Printing, {}, true},
        {"hopper empty", kPaperOut, 0, PrinterState::Idle, {"media-empty-error"}, false},
        {"jammed while printing",
         kPaperJam | kPrinting,
         0,
         PrinterState::Printing,
         {"media-jam-error"},
         false},
        {"door open", kDoorOpen, 0, PrinterState::Idle, {"door-open-error"}, false},
        {"ribbon low", kTonerLow, 0, PrinterState::Idle, {"marker-supply-low-warning"}, true},
        {"ribbon out", kNoToner, 0, PrinterState::Idle, {"marker-supply-empty-error"}, false},
        {"output hopper full",
         kOutputBinFull,
         0,
         PrinterState::Idle,
         {"output-area-full-error"},
         false},
        {"paused", kPaused, 0, PrinterState::Stopped, {"paused"}, false},
        {"in error", kError, 0, PrinterState::Stopped, {"other-error"}, false},
        {"in error while printing",
         kError | kPrinting,
         0,
         PrinterState::Printing,
         {"other-error"},
         false},
        {"needs attention",
         kUserIntervention,
         0,
         PrinterState::Idle,
         {"user-intervention-required-error"},
         false},
        {"offline", kOffline, 0, PrinterState::Idle, {"offline-report"}, true},
        {"set to work offline",
         0,
         kAttributeWorkOffline,
         PrinterState::Idle,
         {"offline-report"},
         true},
        {"offline, and set so",
         kOffline,
         kAttributeWorkOffline,
         PrinterState::Idle,
         {"offline-report"},
         true},
        {"power saving", kPowerSave, 0, PrinterState::Idle, {"power-save-report"}, true},
        {"several, in the flags' order",
         kDoorOpen | kPaperOut | kTonerLow,
         0,
         PrinterState::Idle,
         {"media-empty-error", "marker-supply-low-warning", "door-open-error"},
         false},
        {"a flag no driver sets today", 0x80000000u, 0, PrinterState::Idle, {}, true},
    };
    for (const auto& c : cases) {
        // Names the row in each failure below, including those raised inside the loop over the
        // reasons.
        SCOPED_TRACE(c.what);
        const Readiness reading =
            ReadinessFromWindowsStatus("Card Printer", c.status, c.attributes);
        EXPECT_EQ(reading.printer, "Card Printer");
        EXPECT_EQ(reading.source, Source::Spooler);
        EXPECT_EQ(reading.state, c.state);
        EXPECT_EQ(Keywords(reading), c.keywords);
        // Worked out from the reasons returned rather than from the flags, so a keyword with the
        // wrong suffix shows up here. With no reasons it stays true, as for "ready".
        bool canPrint = true;
        for (const Reason& reason : reading.reasons) {
            EXPECT_FALSE(reason.words.empty()) << reason.keyword;
            canPrint = canPrint && reason.severity != Severity::Error;
        }
        EXPECT_EQ(canPrint, c.canPrint);
        // Holds for every row, even the paused and failing ones: a printer in trouble still takes
        // jobs into its queue.
        EXPECT_TRUE(reading.acceptingJobs);
    }
    // Pending deletion is the one flag tried here that stops the queue from accepting jobs.
    EXPECT_FALSE(ReadinessFromWindowsStatus("Going", kPendingDeletion, 0).acceptingJobs);
    // The words are every printer's, or the flag's own where IPP has no keyword for it.
    const Readiness empty = ReadinessFromWindowsStatus("Card Printer", kPaperOut | kPowerSave, 0);
    // An ASSERT, because the lines below index both entries and must not run on a shorter list.
    ASSERT_EQ(empty.reasons.size(), 2u);
    EXPECT_EQ(empty.reasons[0].words, WordsFor("media-empty-error"));
    EXPECT_EQ(empty.reasons[0].severity, Severity::Error);
    EXPECT_EQ(empty.reasons[1].words, "the printer is saving power");
    EXPECT_EQ(empty.reasons[1].severity, Severity::Report);
}

} // namespace
