// The printer list's tooltip: a printer's readiness a line each, outside words cleaned.
#include "request/PrinterReadiness.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(ReadinessTip, EachLineSaysOneThingTheKeywordBesideItsWords) {
    spooler::Readiness reading;
    reading.printer = "Card_Printer";
    reading.state = spooler::PrinterState::Idle;
    EXPECT_EQ(ReadinessTip(reading), QStringLiteral("idle"));

    // The 8 lies below the 10 beside it, which gives "ribbon 8 % (low)".
    reading.supplies = {{"ribbon", "ribbon-wax", "#000000", 8, 10, 100}};
    // A known reason gets words with its keyword in brackets; an unknown one is shown by itself,
    // its escape character replaced by "?".
    reading.reasons = {spooler::ReasonOf("media-low-report"),
                       spooler::ReasonOf("com.vendor.odd\x1b[31m-warning")};
    // The line break must become a space, or the split below would find an extra line.
    reading.message = "Ready\nto print";
    reading.acceptingJobs = false;
    reading.unreachable = "cannot reach the printer: Connection refused";
    EXPECT_EQ(ReadinessTip(reading).split(QLatin1Char('\n')),
              (QStringList{"idle", "not accepting jobs", "ribbon 8 % (low)",
                           "the card hopper is running low (media-low-report)",
                           "com.vendor.odd?[31m-warning", "Ready to print",
                           "cannot reach the printer: Connection refused"}));

    const std::vector<spooler::Readiness> readings{reading};
    // Compares addresses: the result points into the caller's vector and is null for an unlisted
    // printer.
    EXPECT_EQ(ReadinessOf(readings, QStringLiteral("Card_Printer")), &readings[0]);
    EXPECT_EQ(ReadinessOf(readings, QStringLiteral("Other")), nullptr);
}
