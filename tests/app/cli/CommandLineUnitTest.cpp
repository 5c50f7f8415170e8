// The command line's decisions on their own: which arguments are the program's, the progress line's
// estimate, the summary's times, and which keys a request's JSON result carries.
#include "QtPrinting.h"
#include "cli/CommandLine.h"
#include "cli/PrinterList.h"
#include "cli/PrinterMessages.h"
#include "cli/RunReport.h"
#include "cli/TerminalText.h"
#include "request/PrinterNames.h"
#include "spooler/ReadinessRecord.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Both functions take the whole argument list, the program's name first. Qt's own options go
// together with their values: "-style fusion --printer Card --front" leaves "--printer Card
// --front". An unknown option or a stray word is not Qt's, so it still selects the command line
// and reaches its parser.
TEST(CommandLineArguments, OnlyTheProgramsOwnOptionsSelectTheCommandLine) {
    const struct {
        QStringList arguments; // after the program's name
        bool commandLine;
        QStringList programs; // what the command line's parser is handed
    } cases[] = {
        {{}, false, {}},
        {{"-style", "fusion"}, false, {}},
        {{"--style=fusion", "-platform", "offscreen", "-reverse"}, false, {}},
        {{"-session", "1234_abc", "-display", ":1", "-qwindowgeometry", "100x100"}, false, {}},
        {{"--printer", "Card"}, true, {"--printer", "Card"}},
        {{"-style", "fusion", "--printer", "Card", "--front"},
         true,
         {"--printer", "Card", "--front"}},
        {{"--frobnicate"}, true, {"--frobnicate"}},
        {{"-h"}, true, {"-h"}},
        {{"extra"}, true, {"extra"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The name is put in front here and in the expectation below, so the rows hold only what a
        // user types, and the stripping must keep the first element.
        const QStringList arguments = QStringList{"qdx-test-bench"} + c.arguments;
#ifdef _WIN32
        // The window program never takes the command line there: the console program does.
        EXPECT_FALSE(WantsCommandLine(arguments));
#else
        EXPECT_EQ(WantsCommandLine(arguments), c.commandLine);
#endif
        // This is checked on both platforms: Qt's options are stripped the same way even where the
        // program never takes the command line.
        EXPECT_EQ(WithoutQtOptions(arguments), QStringList{"qdx-test-bench"} + c.programs);
    }
}

// The estimate is the elapsed time over the requests done, times those to come. Two of 300 in 1500
// ms is 750 ms each, and 298 more take 223500 ms, shown as 3:43 with the half second dropped. With
// none done there is no rate to go by, and the line says 0:00 left instead of dividing by zero.
TEST(CommandLineProgress, TimeLeftIsTheTimePerRequestTimesTheRequestsToCome) {
    const struct {
        int done;
        int total;
        qint64 elapsedMs;
        QString text;
    } cases[] = {
        {1, 4, 30000, "1/4 requests, 0:30 elapsed, about 1:30 left"},
        {3, 4, 90000, "3/4 requests, 1:30 elapsed, about 0:30 left"},
        {2, 300, 1500, "2/300 requests, 0:01 elapsed, about 3:43 left"},
        {4, 4, 125000, "4/4 requests, 2:05 elapsed, about 0:00 left"},
        {0, 4, 500, "0/4 requests, 0:00 elapsed, about 0:00 left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressText(c.done, c.total, c.elapsedMs), c.text);
}

// The flag says whether the console understands escape sequences; the number is the width to blank
// where it does not.
TEST(CommandLineProgress, AConsoleWithoutEscapeSequencesGetsTheLineBlankedWithSpaces) {
    // Back to the line's start, then erase to its end. The erase reaches however far the text
    // went, so the 40 leaves no trace in the result.
    EXPECT_EQ(ClearLineText(true, 40), "\r\033[K");
    // A classic Windows console would show the escape as "<-[K": the widest text drawn is covered.
    EXPECT_EQ(ClearLineText(false, 5), "\r     \r");
    // With nothing drawn yet there are no spaces to write, only the two returns, which leave the
    // cursor where it was.
    EXPECT_EQ(ClearLineText(false, 0), "\r\r");
}

// The times come in the order the requests ended, so the median needs them sorted first: 40, 10,
// 30, 20 becomes 10, 20, 30, 40, and the middle pair gives (20 + 30) / 2 = 25. The division is a
// whole-number one, so 5 and 6 give 5. An empty list must give zeros, as it has no middle to read.
TEST(CommandLineSummary, TimesAreTheShortestMedianAndLongestWhateverTheOrder) {
    const struct {
        const char* what;
        std::vector<qint64> times; // in the order the requests ended
        RequestTimes summary;
    } cases[] = {
        {"none", {}, {0, 0, 0}},
        {"one", {42}, {42, 42, 42}},
        {"odd, the middle one not in the middle", {7, 3, 9}, {3, 7, 9}},
        {"even: the mean of the two middle ones", {40, 10, 30, 20}, {10, 25, 40}},
        {"two, slowest first", {30, 10}, {10, 20, 30}},
        {"a half millisecond is dropped", {6, 5}, {5, 5, 6}},
        {"repeated times", {8, 2, 8, 2, 8, 2}, {2, 5, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RequestTimes summary = SummaryTimes(c.times);
        EXPECT_EQ(summary.shortest, c.summary.shortest);
        EXPECT_EQ(summary.median, c.summary.median);
        EXPECT_EQ(summary.longest, c.summary.longest);
    }
}

// Each row lists the exact keys its result may carry, so a surplus key fails the test as a missing
// one does. Scripts can then take the presence of a message key as the sign that its step failed.
TEST(CommandLineJson, AResultCarriesEachMessageOnlyWhenItsStepFailed) {
    // The base for the outcomes below: they copy it and change only what their case is about. Its
    // open code of 0 must not appear in the result.
    RequestOutcome opened;
    opened.printerPicked = true;
    opened.opened = true;
    opened.openCode = 0;

    // Here opened keeps its default, and the negative code must come through with its sign.
    RequestOutcome openFailed;
    openFailed.printerPicked = true;
    openFailed.openCode = -4;

    // The copy keeps the successful open, so the stripe is the one step that failed, and the print
    // message is there to show that text alone adds no key.
    RequestOutcome stripeFailed = opened;
    stripeFailed.stripe = Step::Failed;
    stripeFailed.stripeMessage = "Mag Error: Encoded vs. Read";
    stripeFailed.print = Step::Succeeded;
    stripeFailed.printMessage = "left over"; // never shown: the print step succeeded

    // The mirror of the case above: now the stripe's text is the one left over, and only
    // printMessage may appear.
    RequestOutcome printFailed = opened;
    printFailed.stripe = Step::Succeeded;
    printFailed.stripeMessage = "left over";
    printFailed.print = Step::Failed;
    printFailed.printMessage = "Printing DrawLine Error: 9";

    // The request is not open, yet its open code is still 0. The result must carry the exception
    // and no openCode, so a printer that is not open is not by itself a failed open check.
    RequestOutcome threw = opened;
    threw.opened = false;
    threw.exception = "std::bad_alloc";

    RequestOutcome refused;
    refused.printerPicked = true;
    refused.refused =
        "Printer name has characters the card libraries cannot take: \u0141\u00f3d\u017a_1";

    // A failed open check that also has a reading of the printer. The reading travels in the news
    // and not in the outcome, so the row below hands over both.
    RequestOutcome cannotPrint = openFailed;
    cannotPrint.openCode = 125;
    spooler::Readiness hopperEmpty;
    hopperEmpty.printer = "Card_Printer";
    hopperEmpty.state = spooler::PrinterState::Idle;
    hopperEmpty.reasons = {spooler::ReasonOf("media-empty-error")};
    hopperEmpty.supplies = {{"ribbon", "ribbon-wax", "#000000", 8, 10, 100}};
    hopperEmpty.source = spooler::Source::Printer;

    // These two values go into the rows' news and are compared again with the result further down,
    // so both places must use the same objects.
    const QStringList told = {"Card: card 1, job 7 stopped (120): The printer is not responding."};
    const QString folder = "/cards/Card/20261215T130102Z-4242-1-5f0c9a3e27d1";
    // The news comes last and has a default, so a row without any can leave it out. Its parts go
    // by position: messages, card folders, jobs that may still print, cards that came out twice,
    // and the reading.
    const struct {
        const char* what;
        RequestOutcome outcome;
        QStringList keys; // besides the ones every result has
        PrinterNews news = {};
    } cases[] = {
        {"all passed", opened, {}},
        {"the printer told the operator",
         printFailed,
         {"printMessage", "printerMessages"},
         {told, {}, {}, {}}},
        {"the printer said where the card went", opened, {"cardFolder"}, {{}, {folder}, {}, {}}},
        {"a job whose cancel was not confirmed",
         printFailed,
         {"printMessage", "mayStillPrint"},
         {{}, {}, {{"Held", 8}}, {}}},
        {"a card that came out twice", opened, {"cameOutTwice"}, {{}, {}, {}, {{"Held", 9}}}},
        {"the open check read the printer",
         cannotPrint,
         {"openCode", "readiness"},
         {{}, {}, {}, {}, hopperEmpty}},
        {"the open check failed", openFailed, {"openCode"}},
        {"the stripe failed", stripeFailed, {"stripeMessage"}},
        {"the print failed", printFailed, {"printMessage"}},
        {"an exception", threw, {"exception"}},
        {"refused before any call", refused, {"refused"}},
        {"no printer", RequestOutcome{}, {}},
    };
    // These eight are there whatever happened, so a script can read them without asking first. The
    // row with no printer picked expects these and nothing else.
    const QStringList always = {"event",  "request", "finalLine", "succeeded",
                                "opened", "stripe",  "print",     "ms"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject result = ResultObject(3, c.outcome, 12, c.news);
        QStringList expected = always + c.keys;
        // List comparison minds the order, so both sides are sorted and the check is about which
        // keys there are, not where they stand.
        expected.sort();
        QStringList keys = result.keys();
        keys.sort();
        EXPECT_EQ(keys, expected);
        // The values are looked at only in rows that expect the key. A missing key reads as 0 or
        // an empty string, which would only muddle the failure already reported above.
        if (c.keys.contains("openCode")) {
            EXPECT_EQ(result.value("openCode").toInt(), c.outcome.openCode);
        }
        if (c.keys.contains("readiness")) { // as --list-printers --json writes a printer
            EXPECT_EQ(result.value("readiness").toObject(),
                      PrinterJson("Card_Printer", &hopperEmpty));
            // The comparison above would also hold if both sides left the reasons out, so one
            // keyword is read from the JSON itself.
            EXPECT_EQ(result.value("readiness")["reasons"][0]["keyword"], "media-empty-error");
        }
        if (c.keys.contains("stripeMessage")) {
            EXPECT_EQ(result.value("stripeMessage").toString(), "Mag Error: Encoded vs. Read");
        }
        if (c.keys.contains("printMessage")) {
            EXPECT_EQ(result.value("printMessage").toString(), "Printing DrawLine Error: 9");
        }
        if (c.keys.contains("printerMessages")) {
            EXPECT_EQ(result.value("printerMessages").toVariant().toStringList(), told);
        }
        if (c.keys.contains("cardFolder")) {
            EXPECT_EQ(result.value("cardFolder").toString(), folder);
        }
        // The news holds a list of jobs, while the result has a single object for the one job:
        // queue "Held" and job 8 become the queue and job fields. The key cameOutTwice has the
        // same shape.
        if (c.keys.contains("mayStillPrint")) {
            EXPECT_EQ(result.value("mayStillPrint").toObject(),
                      (QJsonObject{{"queue", "Held"}, {"job", 8}}));
        }
        if (c.keys.contains("cameOutTwice")) {
            EXPECT_EQ(result.value("cameOutTwice").toObject(),
                      (QJsonObject{{"queue", "Held"}, {"job", 9}}));
        }
        // No step of this outcome is set to failed, so the test makes sure that a refusal alone
        // keeps the request from counting as succeeded.
        if (c.keys.contains("refused")) {
            EXPECT_EQ(result.value("refused").toString(), c.outcome.refused);
            EXPECT_FALSE(result.value("succeeded").toBool());
        }
    }
}

// Both steps get the same state in an otherwise fresh outcome, so the word depends on the step
// alone. Scripts read these words, and changing one breaks them.
TEST(CommandLineJson, EachStepSaysWhetherItWasAskedForRanAndHowItWent) {
    const struct {
        Step step;
        const char* value;
    } cases[] = {
        {Step::NotAsked, "not asked"},
        {Step::NotRun, "not run"},
        {Step::Succeeded, "succeeded"},
        {Step::Failed, "failed"},
    };
    for (const auto& c : cases) {
        RequestOutcome outcome;
        outcome.stripe = c.step;
        outcome.print = c.step;
        const QJsonObject result = ResultObject(1, outcome, 0);
        EXPECT_EQ(result.value("stripe").toString(), c.value);
        EXPECT_EQ(result.value("print").toString(), c.value);
    }
}

// The lines are written in pieces to show that a line is handed out only once its newline has
// come. The half "Card: sec" stays behind at one call and comes out whole, as "Card: second
// (120)", at the next.
TEST(PrinterMessagesTest, EachRequestGetsTheWholeLinesWrittenMeanwhile) {
    // With the variable unset, the object picks a file of its own and points the variable at it,
    // so it must be cleared before the object is made and read only after.
    qunsetenv("QDX_SIM_MESSAGES");
    PrinterMessages messages;
    const QString path = qEnvironmentVariable("QDX_SIM_MESSAGES");
    ASSERT_FALSE(path.isEmpty()) << "the virtual printer is pointed at a file of the run's own";
    // The file is opened and closed at each call, so the bytes have left QFile's buffer before
    // TakeNew looks for them.
    const auto append = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    };
    EXPECT_EQ(messages.TakeNew().messages, QStringList()) << "nothing told yet";
    append("Card: first (118): aborted\nCard: sec");
    EXPECT_EQ(messages.TakeNew().messages, QStringList{"Card: first (118): aborted"});
    append(QStringLiteral("ond (120)\n\u0141\u00f3d\u017a_1: third\n").toUtf8());
    EXPECT_EQ(messages.TakeNew().messages,
              (QStringList{"Card: second (120)", "\u0141\u00f3d\u017a_1: third"}));
    // What was taken once is not handed out again, so an idle request gets no other request's
    // messages.
    EXPECT_EQ(messages.TakeNew().messages, QStringList());

    // The environment belongs to the whole test process; a path left here would look like a
    // caller's setting to the next test.
    qunsetenv("QDX_SIM_MESSAGES");
}

// Two benches given one messages file: each takes only what its own printer told, and the shared
// file still gets every line, whole, after what it held.
TEST(PrinterMessagesTest, BenchesSharingAMessagesFileEachReadOnlyTheirOwnLines) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString shared = folder.filePath("shared.txt");
    {
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("before the runs\n");
    }
    // Each bench is a process of its own: each finds the caller's setting when it starts.
    qputenv("QDX_SIM_MESSAGES", QFile::encodeName(shared));
    // Held by pointer so that it can be destroyed in the middle of the test, while the second
    // bench is still running.
    auto first = std::make_unique<PrinterMessages>();
    const QString firstsOwn = qEnvironmentVariable("QDX_SIM_MESSAGES");
    // Making the first bench pointed the variable at that bench's own file. Without putting the
    // shared path back, the second would take the first's file for the caller's.
    qputenv("QDX_SIM_MESSAGES", QFile::encodeName(shared));
    PrinterMessages second;
    const QString secondsOwn = qEnvironmentVariable("QDX_SIM_MESSAGES");
    // The rest makes sense only with three different files, so the test stops here if two of them
    // are the same.
    ASSERT_NE(firstsOwn, shared);
    ASSERT_NE(secondsOwn, shared);
    ASSERT_NE(firstsOwn, secondsOwn);
    const auto append = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    };
    append(firstsOwn, "first: card 1\ncard-folder\t/cards/first/1\n");
    // The last piece has no newline, so it may show up neither in the second bench's messages nor
    // in the shared file.
    append(secondsOwn, "second: card 1\ncard-folder\t/cards/second/1\nsecond: half");
    // The order of these two calls sets the order in the shared file, since each one passes on the
    // lines it takes: the first bench's two lines, then the second's two.
    const PrinterNews firstNews = first->TakeNew();
    const PrinterNews secondNews = second.TakeNew();
    EXPECT_EQ(firstNews.messages, QStringList{"first: card 1"});
    EXPECT_EQ(firstNews.cardFolders, QStringList{"/cards/first/1"});
    EXPECT_EQ(secondNews.messages, QStringList{"second: card 1"});
    EXPECT_EQ(secondNews.cardFolders, QStringList{"/cards/second/1"});
    append(firstsOwn, "first: at the close\n");
    first.reset(); // what came after the last request is relayed too
    // Read while the second bench still lives, so the expected text ends with the first bench's
    // closing line and has nothing of the half line.
    QFile file(shared);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "before the runs\n"
                              "first: card 1\ncard-folder\t/cards/first/1\n"
                              "second: card 1\ncard-folder\t/cards/second/1\n"
                              "first: at the close\n");
    qunsetenv("QDX_SIM_MESSAGES");
}

// Only the word followed by a tab marks a folder; with a colon the line is an ordinary message.
// The path is percent-encoded, so a newline in it cannot split the line: %0A becomes a line break,
// %C3%A4 the two UTF-8 bytes of one letter, and %25 a plain percent sign.
TEST(PrinterMessagesTest, TheCardsFolderIsToldApartFromTheMessagesAndDecoded) {
    qunsetenv("QDX_SIM_MESSAGES");
    PrinterMessages messages;
    QFile file(qEnvironmentVariable("QDX_SIM_MESSAGES"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Card: card 1, job 7 aborted (118): jam\n"
               "card-folder\t/cards/50%25 off/Card/1\n"
               "card-folder: /not/a/folder\n"
               "card-folder\t/cards/a%0Ab/%C3%A4\n");
    // Closing writes out QFile's buffer; before that, TakeNew might find nothing.
    file.close();
    const PrinterNews news = messages.TakeNew();
    EXPECT_EQ(news.messages, (QStringList{"Card: card 1, job 7 aborted (118): jam",
                                          "card-folder: /not/a/folder"}));
    EXPECT_EQ(news.cardFolders,
              (QStringList{"/cards/50% off/Card/1", QStringLiteral(u"/cards/a\nb/\u00e4")}));
    qunsetenv("QDX_SIM_MESSAGES");
}

// The open check's reading reaches the request's result: the first one the request told is the one
// taken at its start; a line that is no reading is dropped, never shown as the printer's words.
TEST(PrinterMessagesTest, TheReadingAtTheRequestsStartIsToldApartFromTheMessages) {
    qunsetenv("QDX_SIM_MESSAGES");
    PrinterMessages messages;
    spooler::Readiness first;
    first.printer = "Card_Printer";
    first.reasons = {spooler::ReasonOf("cover-open")};
    // The two readings differ only in their reasons, so an empty list of reasons tells the later
    // one from the first.
    spooler::Readiness later = first;
    later.reasons.clear();
    QFile file(qEnvironmentVariable("QDX_SIM_MESSAGES"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    // One batch holds a good reading, a message, a reading with a state that does not parse, and a
    // second good reading. Only the message may come out as a message, and only the first reading
    // as the reading.
    file.write("readiness\t" + QByteArray::fromStdString(spooler::RecordOf(first)) +
               "\nCard_Printer: the printer cannot print (125): the cover is open (cover-open)\n"
               "readiness\tprinter=Card_Printer\tstate=asleep\n"
               "readiness\t" +
               QByteArray::fromStdString(spooler::RecordOf(later)) + "\n");
    // The file stays open for the second batch, so the buffer is flushed by hand here.
    file.flush();
    const PrinterNews news = messages.TakeNew();
    EXPECT_EQ(news.messages,
              QStringList{"Card_Printer: the printer cannot print (125): the cover is open "
                          "(cover-open)"});
    ASSERT_TRUE(news.reading);
    EXPECT_EQ(news.reading->printer, "Card_Printer");
    ASSERT_EQ(news.reading->reasons.size(), 1u);
    EXPECT_EQ(news.reading->reasons[0].keyword, "cover-open");
    // The same record that was passed over in the first batch now counts: "first" means first
    // since the last TakeNew, not first in the file. A call with no new reading gives none and
    // does not repeat the old one.
    file.write("readiness\t" + QByteArray::fromStdString(spooler::RecordOf(later)) + "\n");
    file.close();
    const PrinterNews next = messages.TakeNew();
    ASSERT_TRUE(next.reading) << "the next request's own";
    EXPECT_TRUE(next.reading->reasons.empty());
    EXPECT_FALSE(messages.TakeNew().reading);
    qunsetenv("QDX_SIM_MESSAGES");
}

// Whatever the spooler's words hold, a line the command line writes steers no terminal: text is
// marked as the virtual printer marks it, and JSON escapes what a terminal could take for a control
// while the words stay whole for the script that reads them.
TEST(TerminalTextTest, OutsideWordsNeverReachTheTerminalAsControls) {
    using spooler::Charset;
    // Four characters matter here: U+009B, which some terminals take for the start of a control
    // sequence, the escape character, the delete character, and a harmless accented letter that
    // only a UTF-8 terminal can be given as it is.
    const QString words = QStringLiteral(u"Evil\u009b2J \u00db\u001b[31m\u007f");
    const struct {
        Charset charset;
        QString text;
        QString json;
    } cases[] = {
        {Charset::Utf8, QStringLiteral(u"Evil?2J \u00db?[31m?"),
         QStringLiteral(u"{\"text\":\"Evil\\u009b2J \u00db\\u001b[31m\\u007f\"}")},
        {Charset::OneBytePerCharacter, QStringLiteral("Evil?2J ??[31m?"),
         QStringLiteral("{\"text\":\"Evil\\u009b2J \\u00db\\u001b[31m\\u007f\"}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.charset));
        EXPECT_EQ(TerminalText(words, c.charset), c.text);
        const QString json = TerminalJson(QJsonObject{{"text", words}}, c.charset);
        EXPECT_EQ(json, c.json);
        // Parsing the JSON must give the very words back, so escaping may change how a character
        // is written but may not replace it, as the plain text does with its question marks.
        EXPECT_EQ(QJsonDocument::fromJson(json.toUtf8()).object().value("text").toString(), words)
            << "the words, lost by none of it";
    }
    // Beyond the basic plane a letter is two escapes, as JSON writes it.
    EXPECT_EQ(TerminalJson(QJsonObject{{"t", QStringLiteral(u"\U0001F5A8")}},
                           Charset::OneBytePerCharacter),
              "{\"t\":\"\\ud83d\\udda8\"}");
}

// Which listed printer a --printer name means: the exact spelling first (a spooler may list names
// that differ only in case), any case otherwise; and for a misspelled one, the near name to offer.
TEST(PrinterNameMatching, TheExactSpellingWinsAndANearNameIsOffered) {
    // All three names are the same but for case, so only an exact comparison can tell them apart.
    // Stopping at the first match in any case would give "card_a" for "CARD_A".
    const QStringList pair = {"card_a", "Card_A", "CARD_A"};
    const struct {
        QString given;
        QString spelling;
    } spellings[] = {
        {"Card_A", "Card_A"}, {"CARD_A", "CARD_A"},
        {"card_a", "card_a"}, {"cArD_a", "card_a"}, // none exact: the first listed
        {"Card_B", ""},       {"", ""},
    };
    for (const auto& c : spellings)
        EXPECT_EQ(SpoolerSpelling(pair, c.given), c.spelling) << c.given.toStdString();

    // A near name is found by counting changed, missing or added letters, with case ignored.
    // "beta_queue" is one change from "zeta_queue", while "Virtual_Card" lacks eight letters of
    // the full name and gets no offer. An empty answer means that there is nothing to suggest.
    const QStringList names = {"Alpha_Queue", "Virtual_Card_Printer", "zeta_queue"};
    const struct {
        QString given;
        QString near;
    } nears[] = {
        {"Virtual_Card_Priner", "Virtual_Card_Printer"},  // a letter left out
        {"virtual-card-printer", "Virtual_Card_Printer"}, // two changed, case aside
        {"Virtual_Card", ""},                             // too far
        {"zeta_queu3", "zeta_queue"},
        {"beta_queue", "zeta_queue"}, // one changed: nearer than Alpha_Queue
        {"Nothing_Like_It", ""},
    };
    for (const auto& c : nears)
        EXPECT_EQ(NearPrinterName(names, c.given), c.near) << c.given.toStdString();
}
