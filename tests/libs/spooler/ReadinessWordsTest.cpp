// A printer's reasons: each keyword's severity as IPP and CUPS use them, and its words.
#include "spooler/Readiness.h"

#include <gtest/gtest.h>

using spooler::Severity;

// A suffix of -report, -warning or -error decides first, also for vendor keywords such as
// com.vendor.ribbon-flipped-warning. Without one, a short list of exceptions applies, and whatever
// is left counts as an error, so an unknown bare keyword like printer-on-fire is treated as
// serious.
TEST(ReadinessWords, SeverityComesFromTheSuffixOrTheSpoolersOwnKeywords) {
    const struct {
        const char* keyword;
        Severity severity;
    } cases[] = {
        {"media-low-report", Severity::Report},
        {"marker-supply-low-warning", Severity::Warning},
        {"media-empty-error", Severity::Error},
        {"com.vendor.ribbon-flipped-warning", Severity::Warning},
        // Without a suffix: an error, as IPP has it...
        {"media-jam", Severity::Error},
        {"paused", Severity::Error},
        {"offline", Severity::Error},
        {"other", Severity::Error},
        {"printer-on-fire", Severity::Error},
        {"error", Severity::Error}, // a keyword that is a suffix alone
        // ...except what the spooler says of itself.
        {"none", Severity::Report},
        {"connecting-to-device", Severity::Report},
        {"cups-waiting-for-job-completed", Severity::Report},
        {"cups-remote-pending", Severity::Report},
        {"hold-new-jobs", Severity::Warning},
        {"cups-missing-filter-warning", Severity::Warning},
    };
    // The comparison is by severity alone; the keyword is streamed so that a failing row can be
    // told from its neighbours.
    for (const auto& c : cases)
        EXPECT_EQ(spooler::SeverityOf(c.keyword), c.severity) << c.keyword;
}

// The suffix is taken off before the lookup, which is why media-empty and media-empty-error share
// their words. The rest must match a known keyword in full: media-empty-tray-2 begins like
// media-empty but stays as spelt. A keyword without words keeps its suffix too, and "-error",
// which would leave nothing once stripped, comes back unchanged.
TEST(ReadinessWords, KnownKeywordsHaveWordsWhateverTheirSuffixUnknownOnesStayAsSpelt) {
    const struct {
        const char* keyword;
        const char* words;
        const char* brief;
    } cases[] = {
        {"media-empty-error", "the card hopper is empty", "no cards"},
        {"media-empty", "the card hopper is empty", "no cards"},
        {"media-needed-warning", "the printer needs cards loaded", "cards needed"},
        {"media-low-report", "the card hopper is running low", "cards low"},
        {"media-jam-error", "a card is jammed", "card jam"},
        {"door-open-error", "a door is open", "door open"},
        {"cover-open", "the cover is open", "cover open"},
        {"marker-supply-low-warning", "the ribbon is running low", "ribbon low"},
        {"marker-supply-empty-error", "the ribbon is used up", "ribbon out"},
        {"toner-empty-error", "the toner is used up", "toner out"},
        {"marker-waste-full-error", "the waste receptacle is full", "waste full"},
        {"marker-waste-almost-full-warning", "the waste receptacle is almost full",
         "waste almost full"},
        {"output-area-full-warning", "the output hopper is full", "output hopper full"},
        {"offline-report", "the printer is offline", "offline"},
        {"paused", "the queue is paused", "paused"},
        {"moving-to-paused", "the printer is pausing", "pausing"},
        {"shutdown", "the printer is shut down", "shut down"},
        {"other", "the printer needs attention", "needs attention"},
        {"connecting-to-device", "the spooler is connecting to the printer", "connecting"},
        // Not ours to word: kept whole, as the printer spelt it.
        {"com.vendor.laminator-hot-error", "com.vendor.laminator-hot-error",
         "com.vendor.laminator-hot-error"},
        {"media-empty-tray-2-error", "media-empty-tray-2-error", "media-empty-tray-2-error"},
        {"-error", "-error", "-error"},
    };
    for (const auto& c : cases) {
        // The same keyword has two wordings: a full phrase from WordsFor and a short one from
        // BriefFor, which is the form the printer's line in the list uses.
        EXPECT_EQ(spooler::WordsFor(c.keyword), c.words) << c.keyword;
        EXPECT_EQ(spooler::BriefFor(c.keyword), c.brief) << c.keyword;
        // ReasonOf must agree with the separate lookups, so a change to the words or severity
        // rules has to reach both. It keeps the keyword exactly as given, suffix included,
        // although the words are found without it.
        const spooler::Reason reason = spooler::ReasonOf(c.keyword);
        EXPECT_EQ(reason.keyword, c.keyword);
        EXPECT_EQ(reason.words, c.words);
        EXPECT_EQ(reason.severity, spooler::SeverityOf(c.keyword));
    }
}
