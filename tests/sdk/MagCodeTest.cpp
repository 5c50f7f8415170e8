/*
 * Runs the magnetic stripe job, which opens the printer, writes up to three tracks, reads them
 * back, compares them, ejects the card if asked and closes the handle. MagCode reports trouble
 * through its message while its return value stays true, so the tests look at the message and at
 * the order of library calls. Unless a test scripts the read, the fake echoes what was written and
 * the comparison succeeds. Several tests make a step fail or throw, to show that eject and close
 * still follow.
 */
#include "CQDXPrinter.h"
#include "FakeFixture.h"

#include <optional>

using namespace fakeqdx;

namespace {

// The defaults make a valid job with three different tracks, so a mix-up between tracks would not
// go unnoticed.
struct Tracks {
    std::u16string t1 = u"ABCDEFGH";
    std::u16string t2 = u"12345678";
    std::u16string t3 = u"87654321";
};

// Starts with a message that is not empty, so a successful job has to clear it. The return value
// is expected to be true even when the job fails; only the message tells the two apart.
std::u16string RunMag(const Tracks& tracks, bool eject = false) {
    TQDXPrinter printer;
    std::u16string msg = u"left over";
    EXPECT_TRUE(printer.MagCode(u"Card P", tracks.t1, tracks.t2, tracks.t3, eject, msg));
    return msg;
}

// Sets what the card appears to hold, in place of the fake's echo of the written tracks.
Response ReadsBack(const std::string& t1, const std::string& t2, const std::string& t3) {
    Response r;
    r.tracks = {t1, t2, t3};
    return r;
}

} // namespace

class MagCode : public FakeLibraries {};

TEST_F(MagCode, WritesReadsBackAndClosesWithoutEjecting) {
    EXPECT_EQ(RunMag(Tracks{}), u"");
    EXPECT_EQ(CallNames(),
              (Names{"QDXGetHandle", "QDXPRNWriteMag", "QDXPRNReadMag", "QDXCloseHandle"}));
    EXPECT_EQ(CallsTo("QDXGetHandle").at(0)["drvName"].text, "Card P");
    const auto write = CallsTo("QDXPRNWriteMag").at(0);
    // One bit for each track, 1 + 2 + 4 = 7.
    EXPECT_EQ(write["trksToWrite"].number, 7);
    EXPECT_EQ(write["trkBuf1"].text, "ABCDEFGH");
    EXPECT_EQ(write["trkBuf2"].text, "12345678");
    EXPECT_EQ(write["trkBuf3"].text, "87654321");
    const auto read = CallsTo("QDXPRNReadMag").at(0);
    EXPECT_EQ(read["trksToRead"].number, 7);
    // The wrapper offers room for 32 bytes per track, the limit that the 33-character case further
    // down goes past.
    EXPECT_EQ(read.readLengthsIn, (std::array<int32_t, 3>{32, 32, 32}));
}

// Tracks 1, 2 and 3 stand for 1, 2 and 4, so an empty second track gives 1 + 4 = 5. The read mask
// stays at 7 whatever was written, so leaving out unwritten tracks is up to the comparison.
TEST_F(MagCode, TheWriteMaskHasABitForEachNonEmptyTrack) {
    const struct {
        Tracks tracks;
        int64_t mask;
    } cases[] = {
        {{u"ABCDEFGH", u"12345678", u"87654321"}, 7},
        {{u"ABCDEFGH", u"", u"87654321"}, 5},
        {{u"", u"1", u"2"}, 6},
        {{u"A", u"", u""}, 1},
        {{u"", u"", u""}, 0},
    };
    for (const auto& c : cases) {
        fakeqdx::Reset();
        EXPECT_EQ(RunMag(c.tracks), u"");
        const auto write = CallsTo("QDXPRNWriteMag").at(0);
        EXPECT_EQ(write["trksToWrite"].number, c.mask);
        for (const char* track : {"trkBuf1", "trkBuf2", "trkBuf3"}) {
            EXPECT_NE(write[track].address, nullptr); // empty tracks are passed as "" too
        }
        EXPECT_EQ(CallsTo("QDXPRNReadMag").at(0)["trksToRead"].number, 7);
    }
}

// An open failure is reported for either sign of code, but write and read show their own message
// only for the negative one. With code 7 the job goes on to the comparison, and the unread tracks
// make it end as a mismatch. Failures of eject and close leave the message empty.
TEST_F(MagCode, FailingStepsAndTheirMessages) {
    const struct {
        const char* function;
        int32_t code;
        std::optional<Response> read; // what the read returns, when not the echo
        std::u16string msg;
    } cases[] = {
        {"QDXGetHandle", -5, {}, u"Mag Encoder Open Error: -5"},
        {"QDXGetHandle", 7, {}, u"Mag Encoder Open Error: 7"},
        {"QDXPRNWriteMag", -5, ReadsBack("ABCDEFGH", "12345678", "87654321"),
         u"Mag Encoder WriteMag Error: -5"},
        {"QDXPRNWriteMag", 7, {}, u"Mag Error: Encoded vs. Read"}, // nothing to read back
        {"QDXPRNReadMag", -5, {}, u"Mag Encoder ReadMag Error: -5"},
        {"QDXPRNReadMag", 7, ReadsBack("", "", ""), u"Mag Error: Encoded vs. Read"},
        {"QDXPRNEjectCard", -5, {}, u""},
        {"QDXCloseHandle", 7, {}, u""},
    };
    for (const auto& c : cases) {
        fakeqdx::Reset();
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.code));
        if (c.read)
            fakeqdx::Script("QDXPRNReadMag", *c.read);
        // When the read is itself the failing step, its response is scripted a second time below,
        // so the tracks have to be copied into the failure or they would be lost.
        Response failure = Fails(c.code);
        if (c.read && std::string(c.function) == "QDXPRNReadMag")
            failure.tracks = c.read->tracks;
        fakeqdx::Script(c.function, failure);
        EXPECT_EQ(RunMag(Tracks{}, true), c.msg);
        // The full sequence runs in every row, even when the open failed, so no step may return
        // early.
        EXPECT_EQ(CallNames(), (Names{"QDXGetHandle", "QDXPRNWriteMag", "QDXPRNReadMag",
                                      "QDXPRNEjectCard", "QDXCloseHandle"}));
    }
}

// Both clean-up calls take the error code in and out, and must start from the job's code rather
// than a fresh zero. A mismatch has no library code of its own and is passed on as 1.
TEST_F(MagCode, EjectAndCloseGetTheJobsErrorCode) {
    fakeqdx::Script("QDXPRNReadMag", Fails(-8));
    RunMag(Tracks{}, true);
    EXPECT_EQ(CallsTo("QDXPRNEjectCard").at(0).errOnEntry, -8);
    EXPECT_EQ(CallsTo("QDXCloseHandle").at(0).errOnEntry, -8);

    fakeqdx::Reset();
    fakeqdx::Script("QDXPRNReadMag", ReadsBack("ABCDEFGX", "12345678", "87654321"));
    EXPECT_EQ(RunMag(Tracks{}, true), u"Mag Error: Encoded vs. Read");
    EXPECT_EQ(CallsTo("QDXPRNEjectCard").at(0).errOnEntry, 1);
    EXPECT_EQ(CallsTo("QDXCloseHandle").at(0).errOnEntry, 1);
}

// Each written track is compared over the length that was written, so "ABC" read back for "AB"
// still matches. Using track 1's length for all would miss the row where track 1 has two
// characters and track 2 differs in its eighth, and an empty track 1 would then hide every
// difference.
TEST_F(MagCode, EveryWrittenTrackIsComparedOverItsOwnLength) {
    // One character more than the 32-byte read buffer holds, so the track cannot be confirmed and
    // counts as a mismatch even though the card holds it.
    const std::string long33(33, '1');
    const struct {
        const char* name;
        Tracks tracks;
        Response read;
        bool mismatch;
    } cases[] = {
        {"same", {}, ReadsBack("ABCDEFGH", "12345678", "87654321"), false},
        {"track 3 differs", {}, ReadsBack("ABCDEFGH", "12345678", "87654320"), true},
        {"short track 2", {}, ReadsBack("ABCDEFGH", "1234", "87654321"), true},
        {"track 2 differs past track 1's length",
         {u"AB", u"12345678", u"8"},
         ReadsBack("AB", "12345670", "8"),
         true},
        {"empty track 1 hides nothing", {u"", u"1234", u"5678"}, ReadsBack("", "", ""), true},
        {"empty track 1, the others match",
         {u"", u"1234", u"5678"},
         ReadsBack("", "1234", "5678"),
         false},
        {"a track the buffer cannot hold",
         {u"A", std::u16string(33, u'1'), u"2"},
         ReadsBack("A", long33, "2"),
         true},
        {"extra bytes after a matching track",
         {u"AB", u"1", u"2"},
         ReadsBack("ABC", "1", "2"),
         false},
        {"unwritten tracks are not compared", {u"AB", u"", u""}, ReadsBack("AB", "9", "9"), false},
    };
    for (const auto& c : cases) {
        fakeqdx::Reset();
        SCOPED_TRACE(c.name);
        fakeqdx::Script("QDXPRNReadMag", c.read);
        EXPECT_EQ(RunMag(c.tracks), c.mismatch ? u"Mag Error: Encoded vs. Read" : u"");
    }
}

// Unlike an error code, an exception skips the steps that remain, so the read is missing from the
// log. Eject and close still run, in that order, before the exception reaches the caller.
TEST_F(MagCode, AnExceptionPassingThroughStillEjectsAndCloses) {
    fakeqdx::Script("QDXPRNWriteMag", Throws());
    TQDXPrinter printer;
    std::u16string msg;
    EXPECT_THROW(printer.MagCode(u"P", u"A", u"1", u"2", true, msg), fakeqdx::FakeFailure);
    EXPECT_EQ(CallNames(),
              (Names{"QDXGetHandle", "QDXPRNWriteMag", "QDXPRNEjectCard", "QDXCloseHandle"}));
}

// In C++ an exception that leaves a destructor during unwinding ends the program, so clean-up has
// to catch its own. Reaching the checks after EXPECT_THROW is part of the proof.
TEST_F(MagCode, CleanUpThatThrowsNeverEndsTheProgram) {
    const struct {
        const char* what;
        std::vector<const char*> throwing;
        Names calls;
    } cases[] = {
        // An exception is already passing through: the clean-up's own is swallowed.
        {"write, eject and close throw",
         {"QDXPRNWriteMag", "QDXPRNEjectCard", "QDXCloseHandle"},
         {"QDXGetHandle", "QDXPRNWriteMag", "QDXPRNEjectCard", "QDXCloseHandle"}},
        // On the normal path the eject's exception reaches the caller, after the close.
        {"eject throws",
         {"QDXPRNEjectCard"},
         {"QDXGetHandle", "QDXPRNWriteMag", "QDXPRNReadMag", "QDXPRNEjectCard", "QDXCloseHandle"}},
        {"close throws",
         {"QDXCloseHandle"},
         {"QDXGetHandle", "QDXPRNWriteMag", "QDXPRNReadMag", "QDXPRNEjectCard", "QDXCloseHandle"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakeqdx::Reset();
        for (const char* function : c.throwing)
            fakeqdx::Script(function, Throws());
        TQDXPrinter printer;
        std::u16string msg;
        EXPECT_THROW(printer.MagCode(u"P", u"A", u"1", u"2", true, msg), fakeqdx::FakeFailure);
        // A throwing eject must not keep the handle from being closed, so the close is expected in
        // every row.
        EXPECT_EQ(CallNames(), c.calls);
    }
}

// The printer object holds one handle, shared by Open, MagCode and Close. A job started while the
// window has one open must close that handle as well as its own, or it would leak.
TEST_F(MagCode, ReplacesAndClosesAHandleTheWindowOpened) {
    TQDXPrinter printer;
    int32_t err = 0;
    const uint8_t name[] = "Card P";
    printer.Open(name, err);
    const uint32_t windowHandle = printer.GetHandle();
    std::u16string msg;
    printer.MagCode(u"Card P", u"A", u"1", u"2", false, msg);
    printer.Close(err); // the window's close: nothing left to close
    const auto closes = CallsTo("QDXCloseHandle");
    // Two closes for two opens: a third would mean that the last Close had closed the job's handle
    // again.
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0]["handle"].number, windowHandle);
    // GetHandle still returns the job's handle after it was closed, so a non-zero value does not
    // mean that the printer is open.
    EXPECT_EQ(closes[1]["handle"].number, printer.GetHandle());
}
