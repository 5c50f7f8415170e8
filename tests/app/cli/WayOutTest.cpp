// What the command line says after each failure: the code's meaning and the usual way out, as the
// virtual printer's table gives it, and only what is known when the codes are the maker's.
#include "cli/WayOut.h"
#include "QtPrinting.h"

#include <gtest/gtest.h>

namespace {

// The base context for the virtual printer. The last two texts stay empty, meaning no failure
// asked for and no stop of the program's own; tests that need either set the field by name on
// their copy.
FailureContext Virtual(bool spooled = false) {
    return {CardLibraries::VirtualPrinter,
            QStringLiteral("Card_A"),
            spooled,
            QStringLiteral("/opt/bench"),
            QString(),
            QString()};
}

// The setting is given as the user would write it in QDX_SIM_FAIL, so the tests also cover how its
// entries are taken apart. The printer is not spooled here.
FailureContext Injected(const char* setting) {
    FailureContext context = Virtual();
    context.injected = QString::fromUtf8(setting);
    return context;
}

// The printer and folder are the same as in the virtual context, so a different line for the same
// code comes from whose libraries are in use.
FailureContext Makers() {
    return {CardLibraries::Makers,
            QStringLiteral("Card_A"),
            false,
            QStringLiteral("/opt/bench"),
            QString(),
            QString()};
}

// Both steps are marked as not run, so the open code is the only thing left to explain.
RequestOutcome OpenFailed(int code) {
    RequestOutcome outcome;
    outcome.printerPicked = true;
    outcome.openCode = code;
    outcome.stripe = Step::NotRun;
    outcome.print = Step::NotRun;
    return outcome;
}

// An empty message means that the step did not fail, but the two steps differ: the stripe was then
// not asked for, while the print succeeded. Two empty messages therefore make a card that went
// through.
RequestOutcome StepsFailed(const QString& stripeMessage, const QString& printMessage) {
    RequestOutcome outcome;
    outcome.printerPicked = true;
    outcome.opened = true;
    outcome.stripe = stripeMessage.isEmpty() ? Step::NotAsked : Step::Failed;
    outcome.stripeMessage = stripeMessage;
    outcome.print = printMessage.isEmpty() ? Step::Succeeded : Step::Failed;
    outcome.printMessage = printMessage;
    return outcome;
}

} // namespace

// A step's code is read from the end of its message: "Printing PrintGraphics Error: 113" gives
// 113, and a minus sign belongs to the code. A stripe that reads back differently has no code in
// its message, and on a spooled printer it is explained as 116. For QDX_SIM_FAIL the whole number
// must match: an entry with 1120 does not account for 112, while "-3@2" does account for -3.
TEST(WayOut, EachFailureGetsOneLineWithItsMeaningAndWayOut) {
    // The lines are written out in full, one for each failed step, so any change of wording has to
    // be made here too. An empty list means that there is nothing to say.
    const struct {
        const char* what;
        RequestOutcome outcome;
        FailureContext context;
        QStringList lines;
    } cases[] = {
        {"a stopped queue",
         OpenFailed(112),
         Virtual(true),
         {"qdx-test-bench: code 112: the queue Card_A is stopped; cupsenable Card_A starts it "
          "(lpstat -p Card_A says why it stopped)"}},
        {"a queue that rejects jobs, at the print",
         StepsFailed({}, "Printing PrintGraphics Error: 113"),
         Virtual(true),
         {"qdx-test-bench: code 113: the queue Card_A rejects jobs; cupsaccept Card_A lets it "
          "take them"}},
        {"the job ended unseen",
         StepsFailed({}, "Printing CloseGraphics Error: 122"),
         Virtual(true),
         {"qdx-test-bench: code 122: the card's job ended unseen: the scheduler no longer knows "
          "it and nothing told how it ended, so it may or may not have printed; look at the "
          "printer and at lpstat -W completed -o Card_A"}},
        {"the picture is missing",
         StepsFailed({}, "Printing DrawImage Error: 204"),
         Virtual(),
         {"qdx-test-bench: code 204: the sample picture is missing, unreadable or too large; put "
          "Pelko.bmp back beside the program, in /opt/bench"}},
        {"a code the table does not hold",
         OpenFailed(-4),
         Virtual(),
         {"qdx-test-bench: code -4 is not one of the virtual printer's own; QDX_SIM_FAIL can make "
          "a call fail with any code"}},
        {"the stripe and the print, in the order of the status line",
         StepsFailed("Mag Encoder WriteMag Error: 302", "Printing DrawLine Error: 203"),
         Virtual(),
         {"qdx-test-bench: code 302: a track is longer than its maximum; a fault in the program: "
          "please report it",
          "qdx-test-bench: code 203: a size, thickness or coordinate out of range; a fault in the "
          "program: please report it"}},
        {"a stripe that reads back otherwise",
         StepsFailed("Mag Error: Encoded vs. Read", {}),
         Virtual(),
         {"qdx-test-bench: the stripe read back differs from what was written; on the virtual "
          "printer QDX_SIM_STRIPE makes a track read back corrupt or blank"}},
        {"a spooled printer's stripe: each stripe call failed with 116 before the compare",
         StepsFailed("Mag Error: Encoded vs. Read", {}),
         Virtual(true),
         {"qdx-test-bench: code 116: a spooled printer's magnetic stripe cannot be reached "
          "through CUPS; check the stripe without --spool (QDX_SIM_SPOOL unset), or on the "
          "printer with the maker's libraries"}},
        {"the maker's open check: the code is theirs",
         OpenFailed(112),
         Makers(),
         {"qdx-test-bench: code 112 came from the maker's QDXPrinter library at the open check; "
          "what it means is the maker's to say (the printer's documentation); check that the "
          "printer is switched on, connected and ready, and its driver installed"}},
        {"the maker's picture",
         StepsFailed("Mag Encoder ReadMag Error: 7", "Printing DrawImage Error: 204"),
         Makers(),
         {"qdx-test-bench: code 7 came from the maker's QDXPrinter library at ReadMag; what it "
          "means is the maker's to say (the printer's documentation)",
          "qdx-test-bench: code 204 came from the maker's QDXGraphics library at DrawImage; what "
          "it means is the maker's to say (the printer's documentation); the picture it was "
          "handed is Pelko.bmp in /opt/bench"}},
        {"the maker's stripe that reads back otherwise",
         StepsFailed("Mag Error: Encoded vs. Read", {}),
         Makers(),
         {"qdx-test-bench: the stripe read back differs from what was written, and the maker's "
          "library reported no error; try another card, and check the encoder"}},
        // A card step's negative code is that code: never the code without its sign, and never
        // taken for a step without a code (on a spooled printer that would read as 116).
        {"a step's negative code the table does not hold",
         StepsFailed({}, "Printing DrawImage Error: -204"),
         Virtual(),
         {"qdx-test-bench: code -204 is not one of the virtual printer's own; QDX_SIM_FAIL can "
          "make a call fail with any code"}},
        {"a spooled printer's stripe step with a negative code",
         StepsFailed("Mag Encoder WriteMag Error: -116", {}),
         Virtual(true),
         {"qdx-test-bench: code -116 is not one of the virtual printer's own; QDX_SIM_FAIL can "
          "make a call fail with any code"}},
        {"the maker's negative code at a card step",
         StepsFailed("Mag Encoder WriteMag Error: -3", "Printing PrintGraphics Error: -1"),
         Makers(),
         {"qdx-test-bench: code -3 came from the maker's QDXPrinter library at WriteMag; what it "
          "means is the maker's to say (the printer's documentation)",
          "qdx-test-bench: code -1 came from the maker's QDXGraphics library at PrintGraphics; "
          "what it means is the maker's to say (the printer's documentation)"}},
        // A failure the user's setting asked for names the setting, not the usual cause.
        {"a failure QDX_SIM_FAIL asked for",
         StepsFailed({}, "Printing DrawImage Error: 204"),
         Injected("QDXGDIDrawImageRect=204"),
         {"qdx-test-bench: code 204 was asked for by the setting QDX_SIM_FAIL "
          "(QDXGDIDrawImageRect=204): the virtual printer failed the call on purpose; take that "
          "entry out of QDX_SIM_FAIL, or unset it"}},
        {"a negative code asked for on the n-th call, among others",
         StepsFailed("Mag Encoder WriteMag Error: -3", {}),
         Injected("QDXGDIDrawImageRect=204; QDXPRNWriteMag=-3@2"),
         {"qdx-test-bench: code -3 was asked for by the setting QDX_SIM_FAIL "
          "(QDXPRNWriteMag=-3@2): the virtual printer failed the call on purpose; take that "
          "entry out of QDX_SIM_FAIL, or unset it"}},
        {"a code the setting did not ask for keeps its own way out",
         OpenFailed(112),
         Injected("QDXGDIDrawImageRect=204;QDXOpenPrinter=1120"),
         {"qdx-test-bench: code 112: the queue Card_A is stopped; cupsenable Card_A starts it "
          "(lpstat -p Card_A says why it stopped)"}},
        {"nothing failed", StepsFailed({}, {}), Virtual(), {}},
        {"nothing picked", RequestOutcome{}, Virtual(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole lists also checks the number of lines and their order, the stripe's
        // before the print's.
        EXPECT_EQ(WaysOut(c.outcome, c.context), c.lines);
    }
}

// The four ranges make 38 codes. A new code in the table is not covered until its range is widened
// here.
TEST(WayOut, EveryCodeOfTheVirtualPrintersTableIsExplainedWithTheQueueFilledIn) {
    std::vector<int> codes;
    for (int code = 100; code <= 107; ++code)
        codes.push_back(code);
    for (int code = 110; code <= 126; ++code)
        codes.push_back(code);
    for (int code = 200; code <= 208; ++code)
        codes.push_back(code);
    for (int code = 300; code <= 303; ++code)
        codes.push_back(code);
    // A spooled context, so the lines that name a queue have the printer's name to fill in.
    FailureContext context = Virtual(true);
    // A name holding "%2" shows whether the text is filled in one go. With one QString::arg call
    // after another, the name put in first would have its own "%2" replaced by the next value.
    context.printer = QStringLiteral("it's %2"); // quoted for the shell, and filled in once
    // Keeps each line's text after the code, to catch two codes that share one explanation.
    QStringList seen;
    for (const int code : codes) {
        SCOPED_TRACE(code);
        // Every code is handed in as a failed open check, even those that other rows put at a card
        // step, so the loop needs no step message for each.
        const QStringList lines = WaysOut(OpenFailed(code), context);
        // The checks below read the first line, so the test has to stop if there is none.
        ASSERT_EQ(lines.size(), 1);
        // The prefix holds the code and would make any two lines differ. It is cut off before the
        // texts are compared.
        const QString prefix = QStringLiteral("qdx-test-bench: code %1: ").arg(code);
        EXPECT_TRUE(lines[0].startsWith(prefix)) << lines[0].toStdString();
        // Only the missing picture's line has a reason to name the program's folder, as that is
        // where the file has to go.
        EXPECT_FALSE(lines[0].contains("/opt/bench") && code != 204) << lines[0].toStdString();
        // The bare name would open a quote in the shell that nothing closes. The quoted form
        // breaks the name up at its apostrophe, so these four characters cannot stand together in
        // a right line.
        EXPECT_FALSE(lines[0].contains("it's")) << "the queue's name as a shell takes it";
        EXPECT_FALSE(seen.contains(lines[0].mid(prefix.size()))) << "each code its own meaning";
        seen << lines[0].mid(prefix.size());
    }
    // The quote is closed, an escaped apostrophe added and the quote opened again: it's %2 becomes
    // 'it'\''s %2'. The %2 is still there, so the name was not filled in twice.
    EXPECT_TRUE(WaysOut(OpenFailed(112), context)[0].contains("cupsenable 'it'\\''s %2'"));
}

// A job given up on whose cancel the scheduler never confirmed is never said to be cancelled: its
// line names the job that may still print, and how to remove it.
TEST(WayOut, AJobWhoseCancelWasNotConfirmedIsSaidToMayStillPrint) {
    // The job's queue is deliberately not the context's Card_A: the line must take the queue from
    // the job, while the code's own advice goes on naming the printer.
    const QList<SpooledJob> held = {{QStringLiteral("Held"), 8}};
    // Only the middle part of each line is given; the code in front and the sentence about the job
    // are the same for all four and are added in the loop.
    const struct {
        int code;
        QString meaning;
    } cases[] = {
        {124, "the operator stopped waiting for the spooled card"},
        {121, "the card's job was not done within QDX_SIM_JOB_SECONDS (120 s unless set); look at "
              "the printer (lpstat -l -p Card_A)"},
        {120, "the card's job stopped, or waited in a stopped queue; cupsenable Card_A starts the "
              "queue"},
        {110, "the CUPS scheduler did not answer; check that it runs (lpstat -r) and that "
              "CUPS_SERVER, when set, names it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // All four codes are put at CloseGraphics, so the rows differ in nothing but the code.
        const RequestOutcome outcome =
            StepsFailed({}, QStringLiteral("Printing CloseGraphics Error: %1").arg(c.code));
        const QStringList lines = WaysOut(outcome, Virtual(true), held);
        // The command to remove the job joins queue and number, the way CUPS names a job: queue
        // Held and job 8 give Held-8.
        EXPECT_EQ(lines,
                  QStringList{"qdx-test-bench: code " + QString::number(c.code) + ": " + c.meaning +
                              "; its job 8 on queue Held may still print: the scheduler "
                              "never confirmed its cancel (cancel Held-8 removes it)"});
        // The same failure without the list of unconfirmed jobs must say that the job is
        // cancelled, so the list alone makes the difference. Code 110 is left out, since a
        // scheduler that did not answer cannot have confirmed anything. Asking for value(0) gives
        // an empty text on an empty list, so a missing line fails the check and does not crash it.
        EXPECT_TRUE(WaysOut(outcome, Virtual(true)).value(0).contains("cancelled") || c.code == 110)
            << "confirmed, the same code says the job is cancelled";
    }
}

// The program's own stop (a second Ctrl-C, a signal) while the card waited is told in one line:
// that the wait was stopped, by what, and what became of the card's job; at the open check as
// after the hand-over. A stop file of a script's, or another code, is told as before.
TEST(WayOut, TheProgramsOwnStopIsToldInOneLine) {
    const QList<SpooledJob> held = {{QStringLiteral("Held"), 8}};
    // Code 124 is a wait that was stopped. Both tables below use this outcome, so what changes the
    // answer there is the context.
    const RequestOutcome waited =
        StepsFailed({}, QStringLiteral("Printing CloseGraphics Error: 124"));
    // The text in stoppedBy becomes the subject of the sentence, so it is written the way it
    // should read: "SIGTERM stopped the wait" or "a second Ctrl-C stopped the wait".
    const struct {
        const char* what;
        RequestOutcome outcome;
        QString stoppedBy;
        QList<SpooledJob> mayStillPrint;
        QString line;
    } cases[] = {
        {"a second Ctrl-C, the job cancelled",
         waited,
         "a second Ctrl-C",
         {},
         "qdx-test-bench: code 124: a second Ctrl-C stopped the wait for the spooled card, and its "
         "job is cancelled"},
        {"SIGTERM, the job cancelled",
         waited,
         "SIGTERM",
         {},
         "qdx-test-bench: code 124: SIGTERM stopped the wait for the spooled card, and its job is "
         "cancelled"},
        {"SIGHUP, the cancel never confirmed", waited, "SIGHUP", held,
         "qdx-test-bench: code 124: SIGHUP stopped the wait for the spooled card; its job 8 on "
         "queue Held may still print: the scheduler never confirmed its cancel (cancel Held-8 "
         "removes it)"},
        {"the console closed, at the open check",
         OpenFailed(124),
         "CTRL_CLOSE_EVENT",
         {},
         "qdx-test-bench: code 124: CTRL_CLOSE_EVENT stopped the wait for the spooled card, and "
         "its job is cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new context for each row, so that no row sees the stop set by the one before.
        FailureContext context = Virtual(true);
        context.stoppedBy = c.stoppedBy;
        EXPECT_EQ(WaysOut(c.outcome, context, c.mayStillPrint), QStringList{c.line});
        // SaysTheStop has to agree with the line just compared: a caller that asks it relies on
        // the stop being told there.
        EXPECT_TRUE(SaysTheStop(c.outcome, context));
    }

    // Each row misses one condition for telling the stop: nobody named as its cause, a code other
    // than 124, the maker's libraries, a 124 that QDX_SIM_FAIL asked for, or no failure at all.
    const struct {
        const char* what;
        RequestOutcome outcome;
        FailureContext context;
        QString stoppedBy;
    } untold[] = {
        {"a stop file of a script's", waited, Virtual(true), {}},
        {"another code", StepsFailed({}, QStringLiteral("Printing CloseGraphics Error: 121")),
         Virtual(true), "SIGTERM"},
        {"the maker's libraries", waited, Makers(), "SIGTERM"},
        {"a stop code asked for by QDX_SIM_FAIL", waited, Injected("CloseGraphics=124"), "SIGTERM"},
        {"a card that printed", StepsFailed({}, {}), Virtual(true), "SIGTERM"},
    };
    for (const auto& c : untold) {
        SCOPED_TRACE(c.what);
        // The row is constant, so its context is copied before the stop is added.
        FailureContext context = c.context;
        context.stoppedBy = c.stoppedBy;
        EXPECT_FALSE(SaysTheStop(c.outcome, context));
        // The lines are joined so that the phrase is looked for in all of them, and an empty list
        // passes as well. The usual line for 124 says "stopped waiting", which does not match.
        EXPECT_FALSE(WaysOut(c.outcome, context).join('\n').contains("stopped the wait"));
    }
    // With no cause set, code 124 keeps its usual line, which speaks of the operator and still
    // says what became of the job.
    EXPECT_EQ(WaysOut(waited, Virtual(true)),
              QStringList{"qdx-test-bench: code 124: the operator stopped waiting for the spooled "
                          "card, and its job is cancelled"});
}

// A refused request has no code to look up, so the start of the refusal decides the advice: a
// printer's name leads to renaming the queue, a picture folder to installing elsewhere.
TEST(WayOut, WhatWasRefusedOrBrokeTheRequestOffSaysWhatHelps) {
    RequestOutcome name;
    name.printerPicked = true;
    name.refused = "Printer name has characters the card libraries cannot take: x";
    // A copy, so that only the refusal's text differs from the case before. The context below
    // differs too, which shows that the maker's libraries get this advice as well.
    RequestOutcome folder = name;
    folder.refused = "Picture folder has characters the card libraries cannot take: y";
    // An exception leaves neither a refusal nor a code. Its text is repeated in the line so that a
    // report can quote it.
    RequestOutcome threw;
    threw.printerPicked = true;
    threw.exception = "std::bad_alloc";
    EXPECT_EQ(WaysOut(name, Virtual()),
              QStringList{"qdx-test-bench: the card libraries take one byte per character "
                          "(Latin-1); give the queue a name in those characters"});
    EXPECT_EQ(WaysOut(folder, Makers()),
              QStringList{"qdx-test-bench: the card libraries take one byte per character "
                          "(Latin-1); install the program in a folder whose path has only those "
                          "characters"});
    EXPECT_EQ(WaysOut(threw, Virtual()),
              QStringList{"qdx-test-bench: the request broke off (std::bad_alloc) after what it "
                          "had opened was closed; the next request starts afresh, and if it "
                          "repeats, please report it"});
}

TEST(WayOut, ASpoolerOutOfReachAndAMissingPrinterSayHowToGetOne) {
    // An empty argument means that CUPS_SERVER is not set, so the advice is to start a scheduler.
    // There is no named one to blame.
    EXPECT_EQ(SpoolerWayOut({}),
              "qdx-test-bench: no CUPS scheduler answers; start the system's (systemctl start "
              "cups), or in the source tree a private one: scripts/spooler start DIR "
              "Virtual_Card_Printer, then export CUPS_SERVER=DIR/sock");
    // Here the setting itself may be the trouble, so the line repeats its value and offers
    // unsetting it as the other way out.
    EXPECT_EQ(SpoolerWayOut("/tmp/cups/sock"),
              "qdx-test-bench: CUPS_SERVER=/tmp/cups/sock names a scheduler that does not "
              "answer; start that one, or unset CUPS_SERVER for the system's own");
    // Only the command is checked, so the words around it may change without breaking the test.
    EXPECT_TRUE(NoPrintersWayOut().contains("lpadmin -p NAME -E -v DEVICE-URI"));
    // Among the spooler's printers, scripts/run (which only adds its own) would help nobody.
    EXPECT_EQ(NoSuchPrinterWayOut({}),
              "qdx-test-bench: give one of those names to --printer (--list-printers lists them), "
              "or make a queue (lpadmin -p NAME -E -v DEVICE-URI)");
    // The near name appears twice and is written differently: plain in the question, and quoted in
    // the option, which is meant to be pasted into a shell where the space would otherwise split
    // it.
    EXPECT_EQ(NoSuchPrinterWayOut("my queue"),
              "qdx-test-bench: did you mean my queue? (--printer 'my queue')");
    // Names of letters, digits, underscores, hyphens and dots stay as they are, so the usual
    // commands remain easy to read. A space, an apostrophe or a dollar sign brings in the single
    // quotes, within which a shell expands nothing. The empty word must become a pair of quotes,
    // or the argument would vanish from the command.
    const struct {
        QString word;
        QString shell;
    } words[] = {
        {"Card_A", "Card_A"},   {"Line-3.b", "Line-3.b"}, {"my queue", "'my queue'"},
        {"it's", "'it'\\''s'"}, {"$HOME", "'$HOME'"},     {"", "''"},
    };
    for (const auto& w : words)
        EXPECT_EQ(ShellWord(w.word), w.shell);
}
