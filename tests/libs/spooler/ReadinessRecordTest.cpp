// A reading crosses from the virtual printer to the program as one line: whatever a printer says,
// the line holds no line break or tab of its own and reads back as the same reading.
#include "spooler/ReadinessRecord.h"

#include <gtest/gtest.h>

using namespace spooler;
using std::chrono::milliseconds;
using std::chrono::system_clock;

namespace {

// The cast is needed because the tick of system_clock differs between platforms and may not
// convert from milliseconds implicitly.
system_clock::time_point At(long long ms) {
    return system_clock::time_point(
        std::chrono::duration_cast<system_clock::duration>(milliseconds(ms)));
}

// Compares field by field so that a failure names the field that differs. The fatal size checks
// keep the loops inside both lists, but they leave only this helper, and the calling test goes on
// with its next reading.
void ExpectSame(const Readiness& read, const Readiness& written) {
    EXPECT_EQ(read.printer, written.printer);
    EXPECT_EQ(read.state, written.state);
    EXPECT_EQ(read.acceptingJobs, written.acceptingJobs);
    ASSERT_EQ(read.reasons.size(), written.reasons.size());
    for (size_t i = 0; i < read.reasons.size(); ++i) {
        EXPECT_EQ(read.reasons[i].keyword, written.reasons[i].keyword);
        EXPECT_EQ(read.reasons[i].severity, written.reasons[i].severity);
        EXPECT_EQ(read.reasons[i].words, written.reasons[i].words);
    }
    EXPECT_EQ(read.message, written.message);
    ASSERT_EQ(read.supplies.size(), written.supplies.size());
    for (size_t i = 0; i < read.supplies.size(); ++i) {
        const Supply& a = read.supplies[i];
        const Supply& b = written.supplies[i];
        EXPECT_EQ(std::tie(a.name, a.kind, a.colour, a.level, a.lowLevel, a.highLevel),
                  std::tie(b.name, b.kind, b.colour, b.level, b.lowLevel, b.highLevel));
    }
    EXPECT_EQ(read.source, written.source);
    EXPECT_EQ(read.recordTime, written.recordTime);
    EXPECT_EQ(read.readAt, written.readAt);
    EXPECT_EQ(read.unreachable, written.unreachable);
}

} // namespace

// Writes three readings and reads them back: one full of awkward characters, one stopped and
// unreachable, and one with hardly anything set.
TEST(ReadinessRecord, AnyReadingIsOneLineThatReadsBackTheSame) {
    Readiness card;
    card.printer = "Card_Printer";
    card.state = PrinterState::Idle;
    // The third reason holds the characters that structure a record: the comma between parts, the
    // equals sign after a key, the percent sign of an escape, and also a tab and a line break.
    card.reasons = {ReasonOf("media-empty-error"),
                    ReasonOf("marker-supply-low-warning"),
                    {"x-odd,key=word%", Severity::Report, "a\ttab, a\nbreak, 50% = half"}};
    // Mixes a line break, valid UTF-8, a terminal escape sequence, control characters and the lone
    // byte 0xAF, which is not valid UTF-8. All of it must come back byte for byte.
    card.message = "Hopper\r\nempty \xc3\xa4\x1b]0;title\a\x7f\xaf\x1f";
    // The last supply has three empty texts, so empty parts must keep their place between the
    // commas.
    card.supplies = {{"Ribbon, YMCKO", "ribbon-wax", "#000000", 8, 10, 100},
                     {"waste", "waste-ink", "none", Supply::kLevelSomeLeft, 0, 0},
                     {"", "", "", Supply::kLevelUnknown, -1, 100}};
    card.source = Source::Printer;
    // The odd 123 milliseconds would be lost if the record kept whole seconds.
    card.readAt = At(1797556766123);

    Readiness stopped;
    // The literal is split because a hex escape takes every hex digit that follows: joined, \xb3
    // and d would be read as one escape.
    stopped.printer = "\xc5\x81\xc3\xb3"
                      "d\xc5\xba_1";
    stopped.state = PrinterState::Stopped;
    stopped.acceptingJobs = false;
    // Only this reading sets a record time, so the loop covers both its presence and its absence.
    stopped.recordTime = At(1797556700000);
    stopped.readAt = At(1797556766000);
    stopped.unreachable = "cannot reach the printer: Connection refused";

    Readiness unknown;
    unknown.printer = "Q";
    unknown.readAt = At(0);

    for (const Readiness& reading : {card, stopped, unknown}) {
        SCOPED_TRACE(reading.printer);
        const std::string record = RecordOf(reading);
        EXPECT_EQ(record.find_first_of("\n\r"), std::string::npos) << record;
        for (const char c : record) // fields are parted by tabs; nothing else steers a reader
            EXPECT_TRUE(c == '\t' || (c >= 0x20 && c < 0x7f)) << record;
        const std::optional<Readiness> read = ReadingOf(record);
        ASSERT_TRUE(read) << record;
        ExpectSame(*read, reading);
    }
    // Pins the field names and their order. An empty message is still written, while unset
    // optional fields are left out.
    EXPECT_EQ(RecordOf(unknown), "printer=Q\tstate=unknown\taccepting=yes\tmessage=\tsource=spooler"
                                 "\treadAt=0")
        << "no recordTime nor unreachable when there is none";
}

// A record that cannot be read in full must give no reading at all rather than a partial one.
TEST(ReadinessRecord, TextThatIsNoRecordReadsAsNone) {
    // Has no message or source, so a record without them must still be accepted.
    const std::string good = "printer=Q\tstate=idle\taccepting=yes\treadAt=5";
    ASSERT_TRUE(ReadingOf(good));
    EXPECT_TRUE(ReadingOf(good + "\tlater=field")) << "a later writer's field is passed over";
    // Escapes with lower-case hex digits must be decoded too.
    const std::optional<Readiness> lowerCase = ReadingOf(good + "\tmessage=%c3%a4%7f");
    ASSERT_TRUE(lowerCase);
    EXPECT_EQ(lowerCase->message, "\xc3\xa4\x7f");
    // Most entries are the good record, proven readable above, with one field added, so it is the
    // addition that makes them fail.
    for (const std::string& bad : {
             std::string(),
             std::string("Card: the printer cannot print (125): jam"),
             std::string("state=idle\treadAt=5"), // no printer
             std::string("printer=\treadAt=5"),
             good + "\tstate=asleep",
             good + "\taccepting=maybe",
             good + "\tsource=elsewhere",
             good + "\treadAt=soon",
             good + "\trecordTime=12x",
             good + "\treason=media-empty-error,fatal,words",
             good + "\treason=media-empty-error,error",
             good + "\tsupply=ribbon,ribbon-wax,#000000,eight,10,100",
             good + "\tsupply=ribbon,ribbon-wax,#000000,8,10",
             good + "\tmessage=50%",
             good + "\tmessage=%G1",
             good + "\tnoequals",
         }) {
        EXPECT_FALSE(ReadingOf(bad)) << bad;
    }
}
