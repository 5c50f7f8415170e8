// A printer's line in the list: its state, supplies and reasons in a few words.
#include "spooler/ReadinessText.h"

#include <gtest/gtest.h>

using spooler::Supply;

// In each row the three numbers after the colour are the level, the low mark and the high mark.
// The low mark is inclusive, so level 10 with mark 10 reads "(low)" and 11 does not, while a mark
// of -1 switches the check off. The negative level constants have words of their own, and another
// negative such as -7 counts as unknown rather than being printed as a percentage.
TEST(ReadinessText, EachSupplySaysItsLevelNeverZeroForALevelThatIsNoNumber) {
    const struct {
        Supply supply;
        const char* text;
    } cases[] = {
        {{"ribbon", "ribbon-wax", "#000000", 8, 10, 100}, "ribbon 8 % (low)"},
        {{"ribbon", "ribbon-wax", "#000000", 10, 10, 100}, "ribbon 10 % (low)"},
        {{"ribbon", "ribbon-wax", "#000000", 11, 10, 100}, "ribbon 11 %"},
        {{"ribbon", "ribbon-wax", "", 0, 10, 100}, "ribbon 0 % (empty)"},
        {{"ribbon", "ribbon-wax", "", 40, -1, 100}, "ribbon 40 %"},
        {{"ribbon", "ribbon-wax", "", Supply::kLevelSomeLeft, 10, 100}, "ribbon some left"},
        {{"ribbon", "ribbon-wax", "", Supply::kLevelUnknown, 10, 100}, "ribbon level unknown"},
        {{"ribbon", "ribbon-wax", "", Supply::kLevelUnavailable, 10, 100},
         "ribbon level unavailable"},
        {{"ribbon", "ribbon-wax", "", -7, 10, 100}, "ribbon level unknown"},
        // A receptacle that fills: full near the top, never "low" or "empty".
        {{"waste", "waste-ink", "", 100, 0, 0}, "waste 100 % (full)"},
        {{"waste", "waste-ink", "", 3, 5, 90}, "waste 3 %"},
        {{"waste", "waste-ink", "", 0, 5, 90}, "waste 0 %"},
        {{"waste", "waste-ink", "", 92, 5, 90}, "waste 92 % (almost full)"},
        {{"bin", "other", "", 100, 0, 0}, "bin 100 % (full)"}, // high level 0: it fills
        {{"", "film", "", 50, 10, 100}, "film 50 %"},          // no name: its kind
    };
    // The name and level go into the failure message because many rows share the name "ribbon" and
    // differ by level alone.
    for (const auto& c : cases)
        EXPECT_EQ(spooler::SupplyText(c.supply), c.text) << c.supply.name << " " << c.supply.level;
}

// The reading grows step by step, so each expected line shows what the newly set fields add.
TEST(ReadinessText, TheLineHoldsStateSuppliesReasonsAndWhatCouldNotBeRead) {
    spooler::Readiness reading;
    reading.state = spooler::PrinterState::Idle;
    EXPECT_EQ(spooler::ReadinessLine(reading), "idle");

    // Two spaces part the state from the details, and the details are joined by commas with
    // supplies before reasons. The reason appears in its brief form, "cards low", not as the full
    // sentence.
    reading.supplies = {{"ribbon", "ribbon-wax", "#000000", 8, 10, 100}};
    reading.reasons = {spooler::ReasonOf("media-low-report")};
    EXPECT_EQ(spooler::ReadinessLine(reading), "idle  ribbon 8 % (low), cards low");

    // The refusal of jobs goes ahead of the supplies and the unreachable text goes last. A vendor
    // keyword without words of its own is printed whole, suffix included.
    reading.state = spooler::PrinterState::Stopped;
    reading.acceptingJobs = false;
    reading.reasons.push_back(spooler::ReasonOf("com.vendor.laminator-hot-error"));
    reading.unreachable = "cannot reach the printer: Connection refused";
    EXPECT_EQ(spooler::ReadinessLine(reading),
              "stopped  not accepting jobs, ribbon 8 % (low), cards low, "
              "com.vendor.laminator-hot-error, cannot reach the printer: Connection refused");
}
