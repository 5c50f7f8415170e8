// One operator request without a window: which library calls run, every status text in order, the
// final line and the outcome.
#include "request/CardRequest.h"
#include "CQDXPrinter.h"
#include "FakeScripts.h"
#include "QtPrinting.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

using namespace fakeqdx;

namespace {

// Goes into a request as it stands; the sample-data test finds the same "Card A" as drvName in
// both QDXGetHandle and QDXGDIInitGraphics.
const QString kPicked = QStringLiteral("Card A");
// A null QString, which is also empty: the request then ends with "No Printer Selected" and makes
// no library call.
const QString kNothing;
constexpr Ticked Front = Ticked::Front;
constexpr Ticked Back = Ticked::Back;
constexpr Ticked Check = Ticked::Check;
constexpr Ticked None = Ticked::None;

// A read that returns the same three tracks, in the same order, as PassesTheFixedSampleData finds
// in trkBuf1 to trkBuf3. With the write scripted to fail with 3 and this read, the request reports
// "WriteMag Error: 3"; with the write failing alone it reports "Encoded vs. Read" instead.
Response ReadsWhatWasMeantToBeWritten() {
    Response r;
    r.tracks = {"ABCDEFGH", "12345678", "87654321"};
    return r;
}

// Runs requests against the recording fakes. The wrapper and the status list outlive a single Run,
// so a handle left open and texts already written carry over to the next one until Fresh is
// called.
class Request : public ::testing::Test {
protected:
    // The fakes' scripts and call log are shared by the whole program, so what an earlier test
    // left there has to go before this one runs.
    void SetUp() override { fakeqdx::Reset(); }

    // Builds a new CardRequest for each call but hands it the fixture's one wrapper, so two calls
    // in a row act like two requests from the same window. Every status text is appended to
    // statuses, which is not cleared here.
    RequestOutcome Run(const QString& printer, Ticked ticked) {
        CardRequest request(*wrapper, [this](const QString& text) { statuses << text; });
        return request.Run({printer, ticked});
    }
    // A new printer wrapper, as a newly started window holds, and an empty call log (the old
    // wrapper closes the handle it still holds before the log starts).
    void Fresh() {
        // The assignment destroys the old wrapper, and a handle it still holds is closed at that
        // moment. Done after Reset, that QDXCloseHandle would stand first in the next case's call
        // names.
        wrapper = std::make_unique<TQDXPrinter>();
        // Drops the scripted responses along with the log, so a test must call Script after Fresh,
        // not before it.
        fakeqdx::Reset();
        statuses.clear();
    }

    // Created with the fixture, before SetUp runs.
    std::unique_ptr<TQDXPrinter> wrapper = std::make_unique<TQDXPrinter>();
    QStringList statuses;
};

} // namespace

// Each row is a complete request on a new wrapper. When both steps leave something to say, the
// final line is the stripe's message, then "; ", then the print step's line.
TEST_F(Request, FinalLinesCallsAndOutcomes) {
    const struct {
        const char* what;
        QString printer;
        Ticked ticked;
        // Functions to script before the run; with an empty list the fakes answer as libraries
        // that work.
        std::vector<std::pair<const char*, Response>> script;
        // The full call sequence, compared as a whole, so an extra, missing or reordered call
        // fails the row. Back adds no calls without Front, and Check uses kMagEject alone but
        // kMagNoEject when a front is to be printed afterwards.
        Names calls;
        QString finalLine;
        // NotAsked means the boxes did not call for the step; NotRun means the request ended
        // before it. With only Front ticked and an open that reports 5, stripe is NotAsked and
        // print is NotRun. Back alone leaves print NotAsked, since printing needs Front. A refused
        // name or an unpicked printer gives NotRun for both.
        Step stripe, print;
        // False as soon as one step is Failed or NotRun. NotAsked does not count against it, so a
        // request with nothing ticked succeeds once the printer has opened, and a stripe mismatch
        // fails the request even though the card was printed.
        bool succeeded;
    } cases[] = {
        {"nothing picked",
         kNothing,
         Front | Back | Check,
         {},
         {},
         "No Printer Selected",
         Step::NotRun,
         Step::NotRun,
         false},
        {"open fails",
         kPicked,
         Front | Back | Check,
         {{"QDXGetHandle", Fails(-3)}},
         kOpen,
         "Mag Encoder Open Error: -3",
         Step::NotRun,
         Step::NotRun,
         false},
        {"open reports a code",
         kPicked,
         Front,
         {{"QDXGetHandle", Reports(5)}},
         kOpen,
         "Mag Encoder Open Error: 5",
         Step::NotAsked,
         Step::NotRun,
         false},
        {"nothing ticked",
         kPicked,
         None,
         {},
         kOpen,
         "Front must be checked for printing",
         Step::NotAsked,
         Step::NotAsked,
         true},
        {"back alone",
         kPicked,
         Back,
         {},
         kOpen,
         "Front must be checked for printing",
         Step::NotAsked,
         Step::NotAsked,
         true},
        {"check alone ejects",
         kPicked,
         Check,
         {},
         Join({kOpen, kMagEject}),
         "Front must be checked for printing",
         Step::Succeeded,
         Step::NotAsked,
         true},
        {"front",
         kPicked,
         Front,
         {},
         Join({kOpen, kFront}),
         "Printing Successfully completed",
         Step::NotAsked,
         Step::Succeeded,
         true},
        {"front and back",
         kPicked,
         Front | Back,
         {},
         Join({kOpen, kBoth}),
         "Printing Successfully completed",
         Step::NotAsked,
         Step::Succeeded,
         true},
        {"check and front keep the card in",
         kPicked,
         Front | Check,
         {},
         Join({kOpen, kMagNoEject, kFront}),
         "Printing Successfully completed",
         Step::Succeeded,
         Step::Succeeded,
         true},
        {"all three",
         kPicked,
         Front | Back | Check,
         {},
         Join({kOpen, kMagNoEject, kBoth}),
         "Printing Successfully completed",
         Step::Succeeded,
         Step::Succeeded,
         true},
        {"print job fails",
         kPicked,
         Front,
         {{"QDXGDIDrawImageRect", Fails(204)}},
         Join({kOpen, kFront}),
         "Printing DrawImage Error: 204",
         Step::NotAsked,
         Step::Failed,
         false},
        {"both sides, the back fails",
         kPicked,
         Front | Back,
         {{"QDXGDIClearGraphics", Fails(-2)}},
         Join({kOpen, kBoth}),
         "Printing ClearGraphics Error: -2",
         Step::NotAsked,
         Step::Failed,
         false},
        {"stripe mismatch",
         kPicked,
         Front | Back | Check,
         {{"QDXPRNWriteMag", Fails(3)}},
         Join({kOpen, kMagNoEject, kBoth}),
         "Mag Error: Encoded vs. Read; Printing Successfully completed",
         Step::Failed,
         Step::Succeeded,
         false},
        {"stripe write fails, read matches, no front",
         kPicked,
         Check,
         {{"QDXPRNWriteMag", Fails(3)}, {"QDXPRNReadMag", ReadsWhatWasMeantToBeWritten()}},
         Join({kOpen, kMagEject}),
         "Mag Encoder WriteMag Error: 3; Front must be checked for printing",
         Step::Failed,
         Step::NotAsked,
         false},
        // The byte rule would hand the libraries Aódz_1: another printer's name.
        {"a name beyond Latin-1 is refused before any call",
         QStringLiteral(u"\u0141\u00f3d\u017a_1"),
         Front | Back | Check,
         {},
         {},
         QStringLiteral(u"Printer name has characters the card libraries cannot take: "
                        u"\u0141\u00f3d\u017a_1"),
         Step::NotRun,
         Step::NotRun,
         false},
        {"a Latin-1 name goes as it is",
         QStringLiteral(u"Ty\u00f6piste_3"),
         Front,
         {},
         Join({kOpen, kFront}),
         "Printing Successfully completed",
         Step::NotAsked,
         Step::Succeeded,
         true},
        {"stripe and print both fail",
         kPicked,
         Front | Check,
         {{"QDXPRNReadMag", Fails(-9)}, {"QDXGDIPrintGraphics", Fails(8)}},
         Join({kOpen, kMagNoEject, kFront}),
         "Mag Encoder ReadMag Error: -9; Printing PrintGraphics Error: 8",
         Step::Failed,
         Step::Failed,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the scripting loop, because it also clears the scripts.
        Fresh();
        for (const auto& [function, response] : c.script)
            fakeqdx::Script(function, response);
        const RequestOutcome outcome = Run(c.printer, c.ticked);
        EXPECT_EQ(outcome.finalLine, c.finalLine);
        // The outcome's final line must also be the last text written to the status line,
        // including for requests that end before any library call.
        EXPECT_EQ(statuses.last(), c.finalLine);
        EXPECT_EQ(CallNames(), c.calls);
        EXPECT_EQ(outcome.stripe, c.stripe);
        EXPECT_EQ(outcome.print, c.print);
        EXPECT_EQ(outcome.Succeeded(), c.succeeded);
        // Library error codes such as -3 or 204 are reported through the messages and steps; this
        // field stays empty unless something was thrown.
        EXPECT_TRUE(outcome.exception.isEmpty());
    }
}

// Compares the whole list, so the leading empty text and the trailing space in "Printing Front &
// back " are part of what is checked.
TEST_F(Request, StatusTextsInTheOrderTheyAreWritten) {
    const struct {
        Ticked ticked;
        QStringList statuses;
    } cases[] = {
        {Front | Back | Check,
         {"", "Got handle to driver", "Magnetic Encoding : No Errors", "Printing Front & back ",
          "Printing Successfully completed"}},
        {Front,
         {"", "Got handle to driver", "Printing front only", "Printing Successfully completed"}},
        {Check,
         {"", "Got handle to driver", "Magnetic Encoding : No Errors",
          "Front must be checked for printing"}},
    };
    for (const auto& c : cases) {
        Fresh();
        Run(kPicked, c.ticked);
        EXPECT_EQ(statuses, c.statuses);
    }
    // A failed stripe job's message is joined to the print step's line at the end.
    Fresh();
    // The stripe's error is not written when it happens: after "Got handle to driver" comes
    // "Printing front only". It appears only in the fifth and last text, in front of the print
    // line that was already written on its own as the fourth.
    fakeqdx::Script("QDXPRNReadMag", Fails(-9));
    Run(kPicked, Front | Check);
    EXPECT_EQ(statuses,
              (QStringList{"", "Got handle to driver", "Printing front only",
                           "Printing Successfully completed",
                           "Mag Encoder ReadMag Error: -9; Printing Successfully completed"}));
}

// Checks the fields behind the final line: the open code as the library gave it, and the two
// steps' messages kept apart, without the "; " that joins them.
TEST_F(Request, OutcomeCarriesTheOpenCodeAndTheMessages) {
    fakeqdx::Script("QDXGetHandle", Fails(-3));
    RequestOutcome outcome = Run(kPicked, Front);
    EXPECT_TRUE(outcome.printerPicked);
    EXPECT_FALSE(outcome.opened);
    EXPECT_EQ(outcome.openCode, -3);

    // Without this the QDXGetHandle script would still be in force and the second request would
    // stop at the open.
    Fresh();
    fakeqdx::Script("QDXPRNWriteMag", Fails(3));
    fakeqdx::Script("QDXGDIDrawLine", Fails(12));
    outcome = Run(kPicked, Front | Check);
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(outcome.stripeMessage, "Mag Error: Encoded vs. Read");
    EXPECT_EQ(outcome.printMessage, "Printing DrawLine Error: 12");
}

TEST_F(Request, PassesTheFixedSampleData) {
    Run(kPicked, Front | Back | Check);
    EXPECT_EQ(CallsTo("QDXGetHandle").at(0)["drvName"].text, "Card A");
    // The error variable already holds -1, not 0, when the open call is entered.
    EXPECT_EQ(CallsTo("QDXGetHandle").at(0).errOnEntry, -1);
    const auto write = CallsTo("QDXPRNWriteMag").at(0);
    EXPECT_EQ(write["trksToWrite"].number, 7);
    EXPECT_EQ(write["trkBuf1"].text, "ABCDEFGH");
    EXPECT_EQ(write["trkBuf2"].text, "12345678");
    EXPECT_EQ(write["trkBuf3"].text, "87654321");
    const auto texts = CallsTo("QDXGDIDrawText");
    // The front's text is drawn first and the back's second, so the index tells the sides apart.
    EXPECT_EQ(texts.at(0)["text"].text, "Front Side Text");
    EXPECT_EQ(texts.at(1)["text"].text, "Back Side Text");
    EXPECT_EQ(CallsTo("QDXGDIInitGraphics").at(0)["drvName"].text, "Card A");
    // The program's folder joined with the platform's separator (a backslash on Windows).
    EXPECT_EQ(QString::fromStdString(CallsTo("QDXGDIDrawImageRect").at(0)["path"].text),
              QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/Pelko.bmp"));
}

TEST_F(Request, APictureFolderTheLibrariesCannotBeHandedIsRefusedBeforeAnyCall) {
    // These three letters lie above U+00FF and have no Latin-1 byte, whereas the U+00F6 in the
    // next folder fits in one, 0xF6.
    const std::u16string beyondLatin1 = u"/home/\u0416\u0443\u043a/bench";
    const std::u16string latin1 = u"/opt/Ty\u00f6";
    // Stands in for the fixture's Run because the folder has to be set between building the
    // request and running it; the wrapper and the status list are the same.
    const auto run = [this](Ticked ticked, const std::u16string& folder) {
        CardRequest request(*wrapper, [this](const QString& text) { statuses << text; });
        request.SetPictureFolder(folder);
        return request.Run({kPicked, ticked});
    };
    RequestOutcome outcome = run(Front | Check, beyondLatin1);
#ifdef _WIN32
    (void)outcome; // Windows hands over the folder's short name, where the volume has one
#else
    EXPECT_EQ(outcome.finalLine,
              QStringLiteral(u"Picture folder has characters the card libraries cannot take: "
                             u"/home/\u0416\u0443\u043a/bench"));
    EXPECT_EQ(outcome.refused, outcome.finalLine);
    EXPECT_FALSE(outcome.Succeeded());
    // Check is ticked too, so this also shows that the refusal comes before the stripe job and not
    // just before the picture is drawn.
    EXPECT_EQ(CallNames(), Names{}) << "nothing reaches the libraries";
#endif

    // Without a front the picture is never read: the stripe is checked as usual.
    Fresh();
    outcome = run(Check, beyondLatin1);
    EXPECT_EQ(outcome.finalLine, "Front must be checked for printing");
    EXPECT_EQ(CallNames(), Join({kOpen, kMagEject}));

    // A Latin-1 folder reaches the library byte for byte.
    Fresh();
    outcome = run(Front, latin1);
    EXPECT_EQ(outcome.finalLine, "Printing Successfully completed");
    const std::string path = CallsTo("QDXGDIDrawImageRect").at(0)["path"].text;
#ifdef _WIN32
    // Only the separator added before the file name is a backslash; the folder's own slashes stay
    // as given. The hex escape ends at the separator, which is not a hex digit.
    EXPECT_EQ(path, "/opt/Ty\xf6\\Pelko.bmp");
#else
    EXPECT_EQ(path, "/opt/Ty\xf6/Pelko.bmp");
#endif
}

// A throwing library call must not escape from Run: it ends the request, the later steps are
// skipped, and the job that was under way still makes its closing call.
TEST_F(Request, AnExceptionEndsTheRequestAfterTheJobsClosedWhatTheyOpened) {
    const struct {
        const char* throwing;
        Ticked ticked;
        // Includes the clean-up after the throw. When QDXPRNReadMag throws, QDXCloseHandle still
        // follows and no graphics call is made although Front is ticked; when QDXGDIDrawBarCode
        // throws, QDXGDICloseGraphics follows and the back is never started.
        Names calls;
        // The stripe job closes the open check's handle before getting its own and closes that one
        // as well, so nothing remains. A print job without a stripe leaves the first handle with
        // the wrapper.
        bool openCheckHandleLeftOpen; // as after every request that reached the print step
    } cases[] = {
        {"QDXGetHandle", Front, kOpen, false},
        {"QDXPRNReadMag", Check | Front,
         Join({kOpen,
               {"QDXCloseHandle", "QDXGetHandle", "QDXPRNWriteMag", "QDXPRNReadMag",
                "QDXCloseHandle"}}),
         false},
        {"QDXGDIDrawBarCode", Front | Back,
         Join({kOpen,
               {"QDXGDIInitGraphics", "QDXGDIDrawText", "QDXGDIDrawLine", "QDXGDIDrawImageRect",
                "QDXGDIDrawBarCode", "QDXGDICloseGraphics"}}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.throwing);
        Fresh();
        fakeqdx::Script(c.throwing, Throws());
        const RequestOutcome outcome = Run(kPicked, c.ticked);
        // Only the prefix is fixed; the rest depends on the exception.
        EXPECT_TRUE(outcome.finalLine.startsWith("Request failed: "))
            << outcome.finalLine.toStdString();
        EXPECT_FALSE(outcome.exception.isEmpty());
        EXPECT_FALSE(outcome.Succeeded());
        EXPECT_EQ(CallNames(), c.calls);
        // The wrapper is fit for the next request, and closes what the last one left open.
        fakeqdx::Reset();
        // Uses Run without Fresh on purpose: the point is to reuse the wrapper that went through
        // the exception.
        EXPECT_EQ(Run(kPicked, Front).finalLine, "Printing Successfully completed");
        // A handle still held shows up as a QDXCloseHandle ahead of the new open; otherwise the
        // request begins with QDXGetHandle.
        EXPECT_EQ(CallNames().front(),
                  c.openCheckHandleLeftOpen ? "QDXCloseHandle" : "QDXGetHandle");
    }
}
