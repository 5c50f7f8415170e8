// The program's command line, run as a process on the virtual printer, with the printer list from
// a private CUPS scheduler.
#include "QtPrinting.h"
#include "SimTestSupport.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

// One of the suite's three queues, and also the name of the folder below the output folder where
// Cards() looks for finished cards.
const QString kPrinter = QStringLiteral("Virtual_Card_Printer");

// What a finished run left behind. The exit code stays -1 for a program that did not end by
// itself, a value that no test expects.
struct Ran {
    int exitCode = -1;
    QStringList out; // standard output's lines
    QString err;
};

// Runs the program as a separate process against one private scheduler shared by the suite. Each
// test has its own output folder and its own settings, so cards and faults do not carry over from
// one test to the next, while the state of the queues does.
class CommandLine : public ::testing::Test {
protected:
    // Starting a scheduler once is enough for the suite. GoogleTest makes a new fixture object for
    // each test, so the scheduler and its folder are held in static pointers. The folder comes
    // first because the scheduler's files lie in it.
    static void SetUpTestSuite() {
        spoolerDir = new TempDir;
        spooler = new PrivateScheduler(spoolerDir->path() / "cups",
                                       {"Virtual_Card_Printer", "zeta_queue", "Alpha_Queue"});
    }
    // A scheduler that did not start fails every test (GoogleTest would only skip them).
    void SetUp() override {
        ASSERT_TRUE(spooler->started()) << "the private scheduler did not start";
    }
    static void TearDownTestSuite() {
        // The scheduler goes before the folder that holds its files and its socket.
        delete spooler;
        delete spoolerDir;
    }

    // Starts the program without waiting for its end, for tests that send signals or read while it
    // runs. The environment is built in layers: the caller's own, then the suite's scheduler and
    // output folder, then the test's settings. These come last, so a test can replace even
    // CUPS_SERVER.
    void Start(QProcess& process, const QStringList& arguments,
               const QString& program = QStringLiteral(QDX_PROGRAM)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER",
                   QString::fromStdString((spoolerDir->path() / "cups/sock").string()));
        env.insert("QDX_SIM_OUTPUT", QString::fromStdString(out.path().string()));
        // Faults, delays and spooling set in the shell that runs the tests would change the
        // results, so they are removed before the test's own settings are added.
        env.remove("QDX_SIM_FAIL");
        env.remove("QDX_SIM_DELAY_MS");
        env.remove("QDX_SIM_SPOOL");
        for (const auto& [name, value] : settings)
            env.insert(name, value);
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        // A failed ASSERT leaves this helper but not the test that called it; the checks in the
        // test then fail on their own.
        ASSERT_TRUE(process.waitForStarted());
    }

    // Runs the program to its end and returns what it wrote. The limit of 120 seconds turns a
    // program that hangs into a failed test, and the QProcess destructor then ends it.
    Ran Program(const QStringList& arguments,
                const QString& program = QStringLiteral(QDX_PROGRAM)) {
        QProcess process;
        Start(process, arguments, program);
        EXPECT_TRUE(process.waitForFinished(120000));
        return Finished(process);
    }

    // Collects what has not been read from the process yet; a test that read part of the output
    // while it ran must put that part in front itself. Blank lines are dropped, so the expected
    // lists hold lines with text.
    static Ran Finished(QProcess& process) {
        Ran run;
        // QProcess gives a meaningful exit code after a normal exit only, so a crash or a killing
        // signal becomes -1.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out =
            QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Looks in the folder of kPrinter alone. A card that went to a printer of another name is not
    // counted.
    std::vector<fs::path> Cards() const { return CardFolders(out.path() / kPrinter.toStdString()); }

    static TempDir* spoolerDir;
    static PrivateScheduler* spooler;
    TempDir out;
    // Added to the environment at each start until a test assigns a new list, so runs in the same
    // test share them unless they are replaced or cleared.
    std::vector<std::pair<QString, QString>> settings;
};

TempDir* CommandLine::spoolerDir = nullptr;
PrivateScheduler* CommandLine::spooler = nullptr;

} // namespace

// The plain good case, with the four lines compared in full, including the blank at the end of the
// third. Both sides and the stripe must be found in the same card folder.
TEST_F(CommandLine, AFullRequestPrintsEachStepAndTheCardComesOut) {
    const Ran run = Program({"--printer", kPrinter, "--front", "--back", "--check"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (QStringList{"Got handle to driver", "Magnetic Encoding : No Errors",
                                    "Printing Front & back ", "Printing Successfully completed"}));
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_TRUE(LoadPng(cards[0] / "front.png"));
    EXPECT_TRUE(LoadPng(cards[0] / "back.png"));
    EXPECT_TRUE(fs::exists(cards[0] / "stripe.txt"));
}

// The exit status follows the steps that ran. The last row sets a fault on the picture but asks
// for the stripe alone, so the fault is not met and the run ends 0, although its final line says
// that Front must be checked.
TEST_F(CommandLine, AFailingStepEndsWithTheWindowsTextAndExitStatusOne) {
    const struct {
        const char* fault;
        QStringList arguments;
        QString finalLine;
        int exitCode;
    } cases[] = {
        {"QDXGDIDrawImageRect=204", {"--front"}, "Printing DrawImage Error: 204", 1},
        {"QDXGetHandle=-4", {"--front", "--check"}, "Mag Encoder Open Error: -4", 1},
        {"QDXPRNWriteMag=9",
         {"--check"},
         "Mag Error: Encoded vs. Read; Front must be checked for printing",
         1},
        {"QDXGDIDrawImageRect=204", {"--check"}, "Front must be checked for printing", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        settings = {{"QDX_SIM_FAIL", c.fault}};
        const Ran run = Program(QStringList{"--printer", kPrinter} + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        ASSERT_FALSE(run.out.isEmpty());
        EXPECT_EQ(run.out.last(), c.finalLine);
    }
}

// Wrong usage ends 2, with the reason on standard error and nothing on standard output, so a
// script that reads the output does not take a message for a result.
TEST_F(CommandLine, BadUsageSaysWhatIsWrong) {
    // The limits of --repeat are tried from both sides: 0 is below the range, 2147483648 is one
    // more than the largest 32-bit signed number, and the value of twenty nines does not fit in 64
    // bits either. The message must show the text as it was typed, not a number that wrapped
    // round.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"--frnt"}, "Unknown option 'frnt'"},
        {{"--front", "--check"}, "--printer NAME is needed"},
        {{"--printer", "No_Such_Queue", "--front"},
         "no printer named 'No_Such_Queue'; the spooler's printers are: Alpha_Queue, "
         "Virtual_Card_Printer, zeta_queue"},
        {{"--printer", kPrinter, "--repeat", "0"}, "--repeat needs a whole number"},
        {{"--printer", kPrinter, "--repeat", "2147483648"},
         "--repeat needs a whole number from 1 to 2147483647, not '2147483648'"},
        {{"--printer", kPrinter, "--repeat", "99999999999999999999"},
         "--repeat needs a whole number from 1 to 2147483647, not '99999999999999999999'"},
        {{"--printer", "Virtual_Card_Priner", "--front"},
         "zeta_queue\nqdx-test-bench: did you mean Virtual_Card_Printer? (--printer "
         "Virtual_Card_Printer)\n"},
        {{"--printer", kPrinter, "extra"}, "unexpected argument 'extra'"},
        // An option's value left out: the next option is not taken for it.
        {{"--printer", "--front"}, "--printer needs a value (NAME), not the option '--front'"},
        {{"--front", "--printer", "--check"},
         "--printer needs a value (NAME), not the option '--check'"},
        {{"--printer", kPrinter, "--front", "--repeat", "--json"},
         "--repeat needs a value (N), not the option '--json'"},
        // A run that would do nothing must not exit as a card that passed.
        {{"--printer", kPrinter}, "nothing to do: add --front to print a card, --check"},
        {{"--printer", kPrinter, "--repeat", "3"}, "nothing to do: add --front"},
        {{"--printer", kPrinter, "--back"},
         "--back prints the back of a card with a front: add --front"},
        {{"--printer", kPrinter, "--back", "--check"},
         "--back prints the back of a card with a front"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Ran run = Program(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Checked once after all the rows: none of them may have made a card before the mistake was
    // found.
    EXPECT_TRUE(Cards().empty());
}

// The printers are expected in sorted order, not in the order the suite made them, where
// Virtual_Card_Printer comes first.
TEST_F(CommandLine, ListsVersionsHelpAndPrinters) {
    Ran run = Program({"--list-printers"});
    EXPECT_EQ(run.exitCode, 0);
    // Each name with its readiness as the scheduler records it (these queues have no IPP printer
    // to ask, and no job ever told them of one).
    EXPECT_EQ(run.out,
              (QStringList{"Alpha_Queue  idle", "Virtual_Card_Printer  idle", "zeta_queue  idle"}));
    run = Program({"--versions"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringList{"Graphics: 1.0.0; Printer: 1.0.0; "});
    run = Program({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // Just the start of the line is compared, so a new version number does not break the test.
    EXPECT_TRUE(run.out.value(0).startsWith("qdx-test-bench ")) << run.out.value(0).toStdString();
    run = Program({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.join('\n').contains("--repeat <N>"));
    EXPECT_TRUE(run.out.join('\n').contains("--spool"));
    EXPECT_TRUE(run.out.join('\n').contains("--help-all"));
    EXPECT_TRUE(run.out.join('\n').contains("3 when the output cannot be written"));
    // What --help offers works: the same help, and Qt's options for the window.
    const QStringList help = run.out;
    run = Program({"--help-all"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The longer help must begin with the short one, line for line; Qt's own options may follow it
    // but not change it.
    EXPECT_EQ(run.out.mid(0, help.size()), help);
    EXPECT_TRUE(run.out.contains("  -style <value>")) << run.out.join('\n').toStdString();
    EXPECT_TRUE(run.out.contains("  -reverse"));
}

// A program learns that its output is gone when a write fails. It must then finish the card it is
// working on, start no other and end 3, the status that --help promises.
TEST_F(CommandLine, OutputThatCannotBeWrittenStopsTheRunAfterTheCardInHand) {
    // The kernel device /dev/full refuses each write with "No space left on device", which gives a
    // full disk without filling one. The number of cards is 1 where requests ran and 0 for the
    // list and the help, which print nothing on a card.
    const struct {
        const char* what;
        QString pipeline; // "$0" "$@" is the program with the arguments below
        QStringList arguments;
        QString message;
        size_t cards;
    } cases[] = {
        {"a reader that leaves after one line",
         "\"$0\" \"$@\" | head -1 >/dev/null",
         {"--printer", kPrinter, "--front", "--check", "--repeat", "20"},
         "cannot write standard output (Broken pipe); stopped after 1 of 20 requests",
         1},
        {"a full disk",
         "\"$0\" \"$@\" >/dev/full",
         {"--printer", kPrinter, "--front", "--json", "--repeat", "3"},
         "cannot write standard output (No space left on device); stopped after 1 of 3 requests",
         1},
        {"the printer list",
         "\"$0\" \"$@\" >/dev/full",
         {"--list-printers"},
         "cannot write standard output",
         0},
        {"the help", "\"$0\" \"$@\" >/dev/full", {"--help"}, "cannot write standard output", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share the test's output folder, so the cards of the row before are removed to
        // make the count below this row's own.
        fs::remove_all(out.path() / kPrinter.toStdString());
        // Slow enough that the reader is gone long before a second card could start.
        settings = {{"QDX_SIM_DELAY_MS", "100"}};
        // After -c and the script, bash takes the next argument as $0 and the rest as $@, so the
        // program and its arguments need no quoting of their own. Without pipefail the pipeline
        // would end with the status of head, and the program's 3 would be lost.
        const Ran run = Program(
            QStringList{"-c", "set -o pipefail; " + c.pipeline, QStringLiteral(QDX_PROGRAM)} +
                c.arguments,
            QStringLiteral("/bin/bash"));
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        const auto cards = Cards();
        ASSERT_EQ(cards.size(), c.cards);
        for (const auto& card : cards) {
            EXPECT_TRUE(LoadPng(card / "front.png")) << "the card in hand is finished";
            // A stripe file is required where the row asked for --check; the row with the full
            // disk prints without it.
            EXPECT_TRUE(fs::exists(card / "stripe.txt") || !c.arguments.contains("--check"));
        }
    }
}

// A spooled run cannot reach the stripe, so it ends 1 although the card was printed. The second
// run leaves out --spool and must go to the folder as before, which shows that the option does not
// outlast its run.
TEST_F(CommandLine, SpoolHandsTheCardToTheQueueForThatRunOnly) {
    Ran run = Program({"--printer", kPrinter, "--front", "--back", "--check", "--spool"});
    ASSERT_FALSE(run.out.isEmpty());
    EXPECT_EQ(run.out.last(), "Mag Error: Encoded vs. Read; Printing Successfully completed");
    EXPECT_EQ(run.exitCode, 1) << "the stripe could not be encoded";
    auto cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    const std::string record = ReadTextFile(cards[0] / "spool.txt");
    const size_t job = record.find("job=");
    ASSERT_NE(job, std::string::npos) << record;
    // CUPS names a job's first document by the letter d, the job number in at least five digits
    // and -001. A record with job=7 gives d00007-001: the 4 skips "job=", and stoi stops at the
    // first character that is not a digit.
    char document[32];
    std::snprintf(document, sizeof document, "d%05d-001", std::stoi(record.substr(job + 4)));
    EXPECT_TRUE(fs::exists(spoolerDir->path() / "cups/spool" / document));

    run = Program({"--printer", kPrinter, "--front"});
    EXPECT_EQ(run.exitCode, 0);
    cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    // Two truth values added up: exactly one of the two cards may have a spool record, whichever
    // of them is listed first.
    EXPECT_EQ(fs::exists(cards[0] / "spool.txt") + fs::exists(cards[1] / "spool.txt"), 1);
}

// A failure is told in two parts, the status line and then a line that explains the code and says
// what to do. The test checks the wording, that there is one such line, and that it comes directly
// after the status.
TEST_F(CommandLine, EachFailureIsFollowedByItsMeaningAndWayOutOnStandardError) {
    // Both queues belong to the suite's scheduler and stay changed after this test. The test that
    // expects them to be idle is defined earlier, and GoogleTest runs tests in that order by
    // default; the tests below print on Virtual_Card_Printer or on schedulers of their own.
    ASSERT_TRUE(spooler->Run("cupsdisable", "zeta_queue"));
    ASSERT_TRUE(spooler->Run("cupsreject", "Alpha_Queue"));
    const struct {
        const char* what;
        QStringList arguments;
        QString fault;
        QString wayOut;
        QString before; // the final status line, the system's own text as it always was
    } cases[] = {
        {"a stopped queue",
         {"--printer", "zeta_queue", "--front", "--spool"},
         {},
         "qdx-test-bench: code 112: the queue zeta_queue is stopped; cupsenable zeta_queue "
         "starts it",
         "Mag Encoder Open Error: 112"},
        {"a queue that rejects jobs",
         {"--printer", "Alpha_Queue", "--front", "--spool"},
         {},
         "qdx-test-bench: code 113: the queue Alpha_Queue rejects jobs; cupsaccept Alpha_Queue",
         "Mag Encoder Open Error: 113"},
        {"the stripe of a spooled printer",
         {"--printer", kPrinter, "--check", "--spool"},
         {},
         "qdx-test-bench: code 116: a spooled printer's magnetic stripe cannot be reached",
         "Mag Error: Encoded vs. Read; Front must be checked for printing"},
        // A failure the setting asked for names the setting, not the picture.
        {"the picture, failed on purpose",
         {"--printer", kPrinter, "--front"},
         "QDXGDIDrawImageRect=204",
         "qdx-test-bench: code 204 was asked for by the setting QDX_SIM_FAIL "
         "(QDXGDIDrawImageRect=204): the virtual printer failed the call on purpose",
         "Printing DrawImage Error: 204"},
        {"a code of no table, failed on purpose",
         {"--printer", kPrinter, "--front", "--json"},
         "QDXGetHandle=-4",
         "qdx-test-bench: code -4 was asked for by the setting QDX_SIM_FAIL (QDXGetHandle=-4)",
         "Mag Encoder Open Error: -4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings = {{"QDX_SIM_FAIL", c.fault}};
        // Both streams in one, to see the order a terminal shows.
        const Ran run = Program(
            QStringList{"-c", "exec \"$0\" \"$@\" 2>&1", QStringLiteral(QDX_PROGRAM)} + c.arguments,
            QStringLiteral("/bin/bash"));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.filter(QStringLiteral("qdx-test-bench: ")).size(), 1)
            << "one line for one failure";
        const auto wayOut = std::find_if(run.out.begin(), run.out.end(), [&](const QString& line) {
            return line.startsWith(c.wayOut);
        });
        ASSERT_NE(wayOut, run.out.end()) << run.out.join('\n').toStdString();
        // The line before the explanation is read next, so the explanation must not be the first
        // line.
        ASSERT_NE(wayOut, run.out.begin());
        // Right after the final status line, or the JSON result that carries it.
        const QString previous = *(wayOut - 1);
        // Text that is not JSON parses to an empty object. An empty result therefore means a plain
        // status line, compared as it stands, while a row with --json is compared by its
        // finalLine.
        const QJsonObject result = QJsonDocument::fromJson(previous.toUtf8()).object();
        EXPECT_EQ(result.isEmpty() ? previous : result.value("finalLine").toString(), c.before);
        EXPECT_TRUE(result.isEmpty() || result.value("event").toString() == "result");
    }
}

// Two words are kept apart here: a step is "not run" when it was asked for but the request ended
// before it, and "not asked" when its option was not given. Facts that do not exist, such as the
// folder of a card that was not made, are left out of the object instead of being written empty.
TEST_F(CommandLine, JsonSaysWhichStepsNeverRanAndWhereTheCardWent) {
    settings = {{"QDX_SIM_OFFLINE", kPrinter}};
    Ran run = Program({"--printer", kPrinter, "--front", "--check", "--json"});
    EXPECT_EQ(run.exitCode, 1);
    // The last line is the summary, so the result of the single request is the one before it. With
    // too few lines, value() gives an empty string and the checks below fail without a crash.
    QJsonObject result =
        QJsonDocument::fromJson(run.out.value(run.out.size() - 2).toUtf8()).object();
    EXPECT_EQ(result.value("event").toString(), "result");
    EXPECT_EQ(result.value("openCode").toInt(), 102);
    EXPECT_EQ(result.value("stripe").toString(), "not run");
    EXPECT_EQ(result.value("print").toString(), "not run");
    EXPECT_FALSE(result.contains("cardFolder")) << "no card left the printer";
    EXPECT_FALSE(result.contains("readiness")) << "no open check read the printer";

    for (const bool spooled : {false, true}) {
        SCOPED_TRACE(spooled ? "spooled" : "to the folder");
        fs::remove_all(out.path() / kPrinter.toStdString());
        settings = {{"QDX_SIM_SPOOL", spooled ? "1" : "0"}};
        run = Program({"--printer", kPrinter, "--front", "--json", "--repeat", "2"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList told;
        for (const QString& line : run.out) {
            result = QJsonDocument::fromJson(line.toUtf8()).object();
            if (result.value("event").toString() == "result") {
                EXPECT_EQ(result.value("stripe").toString(), "not asked");
                told << result.value("cardFolder").toString();
                // What the spooled printer's open check read at the request's start.
                const QJsonObject reading = result.value("readiness").toObject();
                // The readiness comes from the open check of a spooled printer, so it must be
                // there with spooling and be missing without it.
                EXPECT_EQ(result.contains("readiness"), spooled);
                if (spooled) {
                    EXPECT_EQ(reading.value("printer").toString(), kPrinter);
                    EXPECT_EQ(reading.value("state").toString(), "idle");
                    EXPECT_EQ(reading.value("source").toString(), "spooler");
                    EXPECT_TRUE(reading.contains("readAt"));
                }
            }
        }
        QStringList written;
        for (const fs::path& card : Cards())
            written << QString::fromStdString(card.string());
        written.sort(); // card ids sort by the time they were made
        // The folders are told in the order of the requests and the written ones are sorted by
        // age, so equal lists mean that the first request named the first card and the second
        // request the second. Naming the latest folder twice would fail here.
        EXPECT_EQ(told, written) << "each request names its own card's folder";
    }
}

TEST_F(CommandLine, RepeatSummarisesTheFinalLinesAndTimes) {
    // The part after the @ picks the second call. A request draws one line, so of three requests
    // the second one fails.
    settings = {{"QDX_SIM_FAIL", "QDXGDIDrawLine=9@2"}};
    const Ran run = Program({"--printer", kPrinter, "--front", "--repeat", "3"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_GE(run.out.size(), 4);
    // The summary ends the output: one line with the totals, one for each different final line
    // with its count, and one with the times. Here there are two different final lines, which
    // makes four.
    const QStringList summary = run.out.mid(run.out.size() - 4);
    EXPECT_EQ(summary[0], "Summary: 3 requests, 2 succeeded");
    EXPECT_EQ(summary[1], "     1  Printing DrawLine Error: 9");
    EXPECT_EQ(summary[2], "     2  Printing Successfully completed");
    EXPECT_TRUE(summary[3].startsWith("Request time: shortest ")) << summary[3].toStdString();
    // The failed request still gives a card, because a failing drawing call does not stop the
    // print job.
    EXPECT_EQ(Cards().size(), 3u);
}

// Each line must be a complete JSON document by itself, so that a reader can take the output line
// by line. The fault hits the second of two requests, which gives one success and one counted
// error.
TEST_F(CommandLine, JsonLinesAllParse) {
    settings = {{"QDX_SIM_FAIL", "QDXGDIDrawLine=9@2"}};
    const Ran run =
        Program({"--printer", kPrinter, "--front", "--check", "--repeat", "2", "--json"});
    EXPECT_EQ(run.exitCode, 1);
    QStringList events;
    QJsonObject summary;
    for (const QString& line : run.out) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        ASSERT_TRUE(document.isObject());
        events << document.object().value("event").toString();
        if (events.last() == "summary")
            summary = document.object();
    }
    EXPECT_EQ(events.count("status"), 8); // open, stripe, print step and its line, twice
    EXPECT_EQ(events.count("result"), 2);
    EXPECT_EQ(events.last(), "summary");
    EXPECT_EQ(summary.value("requests").toInt(), 2);
    EXPECT_EQ(summary.value("succeeded").toInt(), 1);
    EXPECT_EQ(summary.value("finalLines").toObject().value("Printing DrawLine Error: 9").toInt(),
              1);
}

// A second Ctrl-C also tells the virtual printer to stop waiting for a print scheduler (with a
// QDX_SIM_STOP_WAITING file of the program's own): the card in hand ends as its printer lets it,
// and the run ends 130. SIGTERM and SIGHUP stop the wait at once and end the run 143 and 129. A
// stop that changed nothing of the last card (it printed) changes nothing of the run's end. A
// file the operator's setting names is watched, never made or removed; the program's own
// temporary folders go on every way out.
TEST_F(CommandLine, CtrlCAndEndingSignalsStopOnlyBetweenCardsAndOnlyWhenCardsWereLeft) {
    // The exit status of a stopped run is 128 plus the signal's number, as shells report it:
    // SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129. A run
    // whose last card was already in hand lost nothing and ends 0. The repeat count of 50 is far
    // more than gets done before the signal, so cards are left over.
    const struct {
        const char* what;
        int repeat;
        int interruptDuringCard;
        int signal;
        int interrupts;
        bool startedWithSigintIgnored; // as a shell starts a program in the background
        int exitCode;
        QString summary;
        size_t cards;
    } cases[] = {
        {"in the middle of a run", 50, 2, SIGINT, 1, false, 130,
         "Summary: 2 of 50 requests (stopped by Ctrl-C)", 2},
        {"during the last request", 2, 2, SIGINT, 1, false, 0, "Summary: 2 requests, 2 succeeded",
         2},
        {"twice in the middle of a run, and a third time", 50, 2, SIGINT, 3, false, 130,
         "Summary: 2 of 50 requests (stopped by Ctrl-C)", 2},
        {"twice during the last request, which printed", 2, 2, SIGINT, 2, false, 0,
         "Summary: 2 requests, 2 succeeded", 2},
        {"SIGINT ignored at start", 3, 1, SIGINT, 2, true, 0, "Summary: 3 requests, 3 succeeded",
         3},
        {"SIGTERM in the middle of a run", 50, 2, SIGTERM, 1, false, 143,
         "Summary: 2 of 50 requests (stopped by SIGTERM)", 2},
        {"SIGHUP in the middle of a run", 50, 1, SIGHUP, 1, false, 129,
         "Summary: 1 of 50 requests (stopped by SIGHUP)", 1},
    };
    TempDir stopping;
    // Stands for a file of the operator. Its text is compared after each run, since the program
    // may watch the file but not write, empty or remove it.
    const fs::path stopWaiting = stopping.path() / "precious";
    std::ofstream(stopWaiting.string()) << "the operator's own\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out.path() / kPrinter.toStdString()); // the cards of this case alone
        // A temporary folder for this row alone, handed over as TMPDIR, so that anything the
        // program leaves behind can be seen at the end.
        TempDir temporary;
        settings = {{"QDX_SIM_DELAY_MS", "100"},
                    {"QDX_SIM_STOP_WAITING", QString::fromStdString(stopWaiting.string())},
                    {"TMPDIR", QString::fromStdString(temporary.path().string())}};
        const QStringList arguments = {"--printer", kPrinter,   "--front",
                                       "--back",    "--repeat", QString::number(c.repeat)};
        QProcess process;
        // A signal that is ignored stays ignored across exec, so the program starts as a
        // background job of a shell would. Because of the exec it also keeps the process number of
        // the shell, and the signals sent below reach the program itself.
        if (c.startedWithSigintIgnored) {
            Start(
                process,
                QStringList{"-c", "trap '' INT; exec \"$0\" \"$@\"", QStringLiteral(QDX_PROGRAM)} +
                    arguments,
                QStringLiteral("/bin/sh"));
        } else {
            Start(process, arguments);
        }
        QByteArray seen;
        // Waits until the chosen card has begun. The output arrives in pieces that may end within
        // a line, so the count is taken over all that was read so far. If nothing comes for 30
        // seconds the loop ends and the check below fails.
        while (seen.count("Printing Front & back ") < c.interruptDuringCard &&
               process.waitForReadyRead(30000))
            seen += process.readAllStandardOutput();
        // The count must match exactly: if the line of a further card had already arrived, the
        // signal would hit a later card than the row says.
        ASSERT_EQ(seen.count("Printing Front & back "), c.interruptDuringCard);
        for (int i = 0; i < c.interrupts; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(
                    50)); // a signal sent while one is pending would be lost
            ::kill(static_cast<pid_t>(process.processId()), c.signal);
        }
        ASSERT_TRUE(process.waitForFinished(60000));
        Ran run = Finished(process);
        // Finished() returns just the output that was still unread, so the part read while waiting
        // goes in front of it.
        run.out = QString::fromUtf8(seen).split('\n', Qt::SkipEmptyParts) + run.out;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.summary)) << run.out.join('\n').toStdString();
        // The notice belongs to a second Ctrl-C that the program listens to. One SIGINT, another
        // signal or an ignored SIGINT must not bring it, and a third Ctrl-C must not repeat it.
        const bool stoppedWaiting =
            c.signal == SIGINT && c.interrupts >= 2 && !c.startedWithSigintIgnored;
        EXPECT_EQ(ReadTextFile(stopWaiting), "the operator's own\n");
        EXPECT_EQ(run.err.count(QStringLiteral("Ctrl-C again: no longer waiting for the printer")),
                  stoppedWaiting ? 1 : 0)
            << run.err.toStdString();
        EXPECT_TRUE(fs::is_empty(temporary.path())) << "the program's temporary folders are gone";
        const auto cards = Cards();
        ASSERT_EQ(cards.size(), c.cards);
        for (const auto& card : cards) {
            EXPECT_TRUE(LoadPng(card / "front.png"));
            EXPECT_TRUE(LoadPng(card / "back.png"));
        }
    }
}

// The terminal a run was started from closes in the middle of it: its hang-up ends the run 129,
// though nothing more can be written there.
TEST_F(CommandLine, ATerminalClosedDuringARunEndsIt129) {
    settings = {{"QDX_SIM_DELAY_MS", "100"}};
    // pty.fork gives the program a new terminal as its controlling one, and closing the other end
    // makes the kernel send it a hang-up. The script waits for the first card's line before it
    // closes. Python's waitstatus_to_exitcode gives -1 for a process killed by SIGHUP, so the
    // printed 129 shows that the program handled the signal and ended by itself.
    const char* const onTerminal = R"(
import os, pty, select, sys
pid, terminal = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
seen = b""
while b"Printing Front & back " not in seen:
    if not select.select([terminal], [], [], 30)[0]:
        sys.exit("no card began")
    seen += os.read(terminal, 4096)
os.close(terminal)
print(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
)";
    // Python hands the arguments after the script on as sys.argv[1:], so the first of them is the
    // program to run.
    const Ran run = Program({"-c", onTerminal, QStringLiteral(QDX_PROGRAM), "--printer", kPrinter,
                             "--front", "--back", "--repeat", "50"},
                            QStringLiteral("python3"));
    // This is the exit status of the Python script, which is 1 when no card began; the program's
    // own status is the line that the script printed.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringList{"129"}) << run.err.toStdString();
}

// The console program must give the same lines and status as the other one. Without arguments it
// reports wrong usage.
TEST_F(CommandLine, TheConsoleProgramRunsTheSameCommandLine) {
    const Ran run =
        Program({"--printer", kPrinter, "--front"}, QStringLiteral(QDX_CONSOLE_PROGRAM));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (QStringList{"Got handle to driver", "Printing front only",
                                    "Printing Successfully completed"}));
    EXPECT_EQ(Program({}, QStringLiteral(QDX_CONSOLE_PROGRAM)).exitCode, 2) << "no --printer";
}

TEST_F(CommandLine, ACloseThatThrowsAtTheEndStillEndsTheRunAsItsRequestsDid) {
    // The close at the end of a run is quiet: a close that throws is tried once, and the run still
    // ends with its summary and the exit status of its requests, in both programs.
    TempDir notes;
    const fs::path closes = notes.path() / "closes";
    QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    // AddressSanitizer refuses to start when another library is loaded before its runtime, which
    // is what LD_PRELOAD does here. The option is added behind those already set, and a build
    // without the sanitizer ignores the variable.
    sanitizer += QStringLiteral(":verify_asan_link_order=0"); // the throwing close comes first
    // The preloaded library defines QDXCloseHandle too, and the dynamic linker finds that one
    // first. It writes one line for each call to the file named here, and then throws.
    settings = {{"LD_PRELOAD", QStringLiteral(QDX_CLOSE_THAT_THROWS)},
                {"QDX_TEST_CLOSE_LOG", QString::fromStdString(closes.string())},
                {"ASAN_OPTIONS", sanitizer}};
    for (const char* program : {QDX_PROGRAM, QDX_CONSOLE_PROGRAM}) {
        SCOPED_TRACE(program);
        // The notes are added to the end of the file, so it is removed first to count the calls of
        // this program alone.
        fs::remove(closes);
        const Ran run =
            Program({"--printer", kPrinter, "--front", "--json"}, QString::fromUtf8(program));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::string tried = ReadTextFile(closes);
        EXPECT_EQ(std::count(tried.begin(), tried.end(), '\n'), 1) << "the close was tried once";
        ASSERT_FALSE(run.out.isEmpty());
        const QJsonObject summary = QJsonDocument::fromJson(run.out.last().toUtf8()).object();
        EXPECT_EQ(summary.value("event").toString(), "summary") << run.out.last().toStdString();
        EXPECT_EQ(summary.value("succeeded").toInt(), 1);
    }
    // One card from each of the two programs: the failing close comes after the card is finished
    // and takes nothing away from it.
    EXPECT_EQ(Cards().size(), 2u);
}

TEST_F(CommandLine, QtsOwnOptionsOpenTheWindowAndTheProgramsRunTheCommandLine) {
    // Qt's options alone: the window, which stays until it is closed.
    QProcess window;
    // Killed below: a runtime folder of its own would be left behind.
    const TempDir runtime;
    // Mode 0700, as a runtime folder must belong to its user alone.
    fs::permissions(runtime.path(), fs::perms::owner_all);
    settings = {{"XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string())}};
    // The offscreen platform lets the window open on a machine without a display.
    Start(window, {"-style", "fusion", "-platform", "offscreen"});
    settings.clear();
    // Running into the limit of three seconds is the good result: a command-line run without a
    // printer would have ended by then. The state is checked as well because waitForFinished()
    // also returns false for a process that is no longer running.
    EXPECT_FALSE(window.waitForFinished(3000)) << window.readAllStandardError().toStdString();
    EXPECT_EQ(window.state(), QProcess::Running);
    window.kill();
    window.waitForFinished();

    // With the program's own options, Qt's are left to Qt and the command line runs.
    Ran run = Program({"-style", "fusion", "--printer", kPrinter, "--front"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.value(run.out.size() - 1), "Printing Successfully completed");
    run = Program({"-style", "fusion", "--frobnicate"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("Unknown option 'frobnicate'")) << run.err.toStdString();
}

TEST_F(CommandLine, PrinterNamesAreMatchedWithoutRegardToCase) {
    const Ran run = Program({"--printer", "VIRTUAL_card_printer", "--front"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Cards() looks in the folder with the spooler's spelling, so a card filed under the name as
    // typed would not be found.
    EXPECT_EQ(Cards().size(), 1u) << "the card goes to the queue as the spooler spells it";
}

TEST_F(CommandLine, WhatTheLibrariesCannotBeHandedIsRefusedBeforeAnyCall) {
    // One byte per character would turn Łódź_1 into Aódz_1, a queue of its own here.
    const QString beyondLatin1 = QStringLiteral(u"\u0141\u00f3d\u017a_1");
    TempDir spool;
    // Cut to one byte, U+0141 becomes 0x41, the letter A, and U+017A becomes 0x7A, the letter z,
    // while the ó fits as it is. The second queue has exactly that shortened name, so a careless
    // conversion would print on a real but wrong printer. Its literal is split because the d after
    // \xb3 would be read as another hexadecimal digit.
    const PrivateScheduler scheduler{spool.path() / "cups",
                                     {beyondLatin1.toStdString(), "A\xc3\xb3"
                                                                  "dz_1"}};
    ASSERT_TRUE(scheduler.started());
    settings = {{"CUPS_SERVER", QString::fromStdString(scheduler.socket())},
                {"QDX_SIM_SPOOL", "1"}};
    Ran run = Program({"--printer", beyondLatin1, "--front", "--check"});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringList{"Printer name has characters the card libraries cannot take: " +
                                   beyondLatin1});
    // No card and no job: the name was refused before the stripe or the print job could begin.
    EXPECT_TRUE(fs::is_empty(out.path())) << "no card, on no printer";
    EXPECT_EQ(scheduler.JobCount(), 0u);

    // The program in a folder beyond Latin-1: the picture's path could not be handed over.
    settings.clear();
    // The folder lies inside the output folder, so it may be made only after the check above that
    // the output folder is empty. Its three letters are Cyrillic and have no place in Latin-1.
    const fs::path folder = out.path() / u8"\u0416\u0443\u043a";
    fs::create_directories(folder);
    // The picture's path is built from the program's own folder, so a copy started from here has a
    // path that cannot be handed over. Just a run that prints needs it, and the stripe run below
    // works from the same folder.
    fs::copy_file(QDX_PROGRAM, folder / "qdx-test-bench");
    const QString program = QString::fromStdString((folder / "qdx-test-bench").string());
    run = Program({"--printer", kPrinter, "--front"}, program);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_EQ(run.out,
              QStringList{"Picture folder has characters the card libraries cannot take: " +
                          QString::fromStdString(folder.string())});
    EXPECT_TRUE(Cards().empty());
    // The stripe needs no picture.
    run = Program({"--printer", kPrinter, "--check"}, program);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.value(run.out.size() - 1), "Front must be checked for printing");
}

// A spooler that answers with no printers is a valid result: the run ends 0 with an empty list,
// and the advice goes to standard error. A spooler that cannot be reached is an error and ends 1.
TEST_F(CommandLine, ASpoolerWithoutPrintersOrOutOfReachSaysSo) {
    TempDir spool;
    const PrivateScheduler empty{spool.path() / "cups", {}};
    ASSERT_TRUE(empty.started());
    settings = {{"CUPS_SERVER", QString::fromStdString(empty.socket())}};
    Ran run = Program({"--list-printers"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err, "qdx-test-bench: the spooler lists no printers\n"
                       "qdx-test-bench: requests run on the spooler's printers; make a queue "
                       "(lpadmin -p NAME -E -v DEVICE-URI), or in the source tree run "
                       "scripts/run, which starts a private scheduler with Virtual_Card_Printer\n");

    // A scheduler that is down, and one that takes the connection and never answers: neither is
    // the caller's mistake, neither holds the program up for long, and each is said as it is.
    const QString down = QString::fromStdString((spool.path() / "no-sock").string());
    const QString mute = QString::fromStdString((spool.path() / "mute-sock").string());
    // A socket that listens but is not accepted from: the kernel completes the connection by
    // itself, so the program can connect and then waits for an answer until its own limit of 5
    // seconds.
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path field of a socket address has a small fixed size; snprintf keeps within it and ends
    // the text with a zero byte.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", mute.toLocal8Bit().constData());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 16), 0); // connections wait in the backlog, never answered
    const struct {
        QString server;
        QStringList arguments;
        QString reason;
    } cases[] = {
        {down, {"--list-printers"}, ": No such file or directory"},
        {down, {"--printer", kPrinter, "--front"}, ": No such file or directory"},
        {"127.0.0.1:9", {"--list-printers"}, ": Connection refused"}, // what happened, in words
        {mute, {"--list-printers"}, ": no answer within 5 s"},
        {mute, {"--printer", kPrinter, "--front"}, ": no answer within 5 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.server + " " + c.arguments.join(' ')).toStdString());
        settings = {{"CUPS_SERVER", c.server}};
        run = Program(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        // The start names the server and the reason, and the end gives the advice. Both are
        // compared, so a message with the right reason but the wrong server in its advice fails
        // too.
        EXPECT_TRUE(run.err.startsWith(
            "qdx-test-bench: cannot reach the print spooler (CUPS_SERVER=" + c.server + ")" +
            c.reason))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("\nqdx-test-bench: CUPS_SERVER=" + c.server +
                                     " names a scheduler that does not answer; start that one, "
                                     "or unset CUPS_SERVER for the system's own\n"))
            << run.err.toStdString();
    }
    // Closed after the loop, as the rows with the mute server need the socket to go on listening.
    close(listening);
    EXPECT_TRUE(Cards().empty());
}

namespace {

// Runs the program with standard error on a pseudo-terminal, and standard output there too or in a
// file; returns what the terminal received.
std::string OnTerminal(const QStringList& arguments, const std::vector<std::string>& environment,
                       const fs::path& standardOutput) {
    // The arguments are copied before the fork, so that the child has the strings at hand and just
    // points to them.
    std::vector<std::string> args = {QDX_PROGRAM};
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    int master = -1;
    // The child gets the new terminal as its standard input, output and error and sees 0 here; the
    // parent gets the other end in master.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // putenv keeps the pointer it is given instead of a copy, so the strings must live until
        // execv; the caller's vector does. The rest of the environment is inherited, which is why
        // callers blank the settings they do not want.
        for (const std::string& setting : environment)
            putenv(const_cast<char*>(setting.c_str()));
        // An empty path leaves standard output on the terminal. Otherwise descriptor 1 alone is
        // moved to the file, and standard error, with the progress line, stays on the terminal.
        if (!standardOutput.empty()) {
            const int file = open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 1);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached when execv failed. _exit ends the child at once, without running the test
        // program's exit handlers or writing its buffered output a second time.
        _exit(127);
    }
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO: the program closed the terminal
    }
    close(master);
    int status = 0;
    // Collects the ended child so that it does not stay as a zombie; its status is not used.
    waitpid(pid, &status, 0);
    return received;
}

} // namespace

TEST_F(CommandLine, OnATerminalTheProgressLineStaysTheLastLine) {
    const std::vector<std::string> environment = {
        "CUPS_SERVER=" + (spoolerDir->path() / "cups/sock").string(),
        "QDX_SIM_OUTPUT=" + out.path().string(), "QDX_SIM_FAIL=", "QDX_SIM_DELAY_MS="};
    const QStringList arguments = {"--printer", kPrinter, "--front", "--repeat", "3"};
    // Carriage return and "erase to the end of the line": the bytes that take the progress line
    // away before something else is written in its place.
    const std::string clear = "\r\033[K";

    // Lines and progress on one terminal: after every line of the second and third request the
    // progress line is drawn again below it.
    std::string terminal = OnTerminal(arguments, environment, {});
    for (const char* line : {"Got handle to driver", "Printing front only"}) {
        size_t at = terminal.find(line);
        at = terminal.find(line, at + 1); // the second request's
        ASSERT_NE(at, std::string::npos) << terminal;
        const size_t end = terminal.find('\n', at);
        // The 13 is the length of "1/3 requests,". The text directly after the line's end must be
        // the clearing bytes and then the progress line, still at 1 because the second request is
        // in progress.
        EXPECT_EQ(terminal.compare(end + 1, clear.size() + 13, clear + "1/3 requests,"), 0)
            << line << " in " << terminal;
    }

    // Lines to a file: the progress line is never cleared between requests, only at the end.
    TempDir logs;
    terminal = OnTerminal(arguments, environment, logs.path() / "run.log");
    for (const char* progress : {"1/3 requests", "2/3 requests", "3/3 requests"})
        EXPECT_NE(terminal.find(progress), std::string::npos) << terminal;
    // A clear followed by 1, 2 or 3 is the progress line being redrawn and is not counted. What
    // remains is a clear with nothing drawn after it, allowed once, when the run ends. A clear at
    // the very end of the text counts too, since comparing there finds no digit.
    size_t clears = 0;
    for (size_t at = terminal.find(clear); at != std::string::npos;
         at = terminal.find(clear, at + 1)) {
        if (terminal.compare(at + clear.size(), 1, "1") != 0 &&
            terminal.compare(at + clear.size(), 1, "2") != 0 &&
            terminal.compare(at + clear.size(), 1, "3") != 0)
            ++clears;
    }
    EXPECT_EQ(clears, 1u) << terminal;

    // A failure's way out, on the terminal with the progress line, takes that line's place, and the
    // progress line is drawn again below it.
    std::vector<std::string> offline = environment;
    offline.push_back("QDX_SIM_OFFLINE=" + kPrinter.toStdString());
    terminal = OnTerminal(arguments, offline, logs.path() / "offline.log");
    const std::string wayOut = "qdx-test-bench: code 102: ";
    size_t at = terminal.find(wayOut);
    at = terminal.find(wayOut, at + 1); // the second request's
    ASSERT_NE(at, std::string::npos) << terminal;
    // Keeps the subtraction in the next check from going below zero, as these positions are
    // unsigned.
    ASSERT_GE(at, clear.size());
    EXPECT_EQ(terminal.compare(at - clear.size(), clear.size(), clear), 0) << terminal;
    const size_t end = terminal.find('\n', at);
    EXPECT_EQ(terminal.compare(end + 1, clear.size() + 13, clear + "1/3 requests,"), 0) << terminal;
}

// A queue's name and an administrator's reason are the spooler's words: none of their bytes
// steers the terminal, in the printer list, the "no printer named" line, a way out or the virtual
// printer's line; in a locale of one byte per character (where UTF-8's bytes 0x80 to 0x9F are
// controls) nothing beyond ASCII reaches it at all.
TEST_F(CommandLine, TheSpoolersWordsNeverSteerTheTerminal) {
    // The bytes C2 9B are the character U+009B, which a terminal may take for the start of a
    // control sequence, so that with 2J it would clear the screen. C3 9B is the letter Û, harmless
    // in UTF-8, but its second byte is the same control in a locale of one byte per character. The
    // literal is split so that the 2 is not read as part of the escape.
    const std::string evil = "Evil\xc2\x9b"
                             "2J_\xc3\x9b";
    TempDir spool;
    const PrivateScheduler scheduler{spool.path() / "cups", {evil}};
    ASSERT_TRUE(scheduler.started());
    // The reason carries the same letter followed by 2J, and a real escape sequence for red text,
    // so this way into the messages is tried as well as the name.
    ASSERT_TRUE(scheduler.Run("cupsdisable", evil,
                              "maintenance \xc3\x9b"
                              "2J\x1b[31m"));
    const QString name = QString::fromStdString(evil);
    const struct {
        QStringList arguments;
        int exitCode;
        QString shown; // in a UTF-8 locale
    } cases[] = {
        {{"--list-printers"}, 0, QStringLiteral(u"Evil?2J_\u00db")},
        {{"--printer", "Evil", "--front"}, 2, QStringLiteral(u"printers are: Evil?2J_\u00db")},
        {{"--printer", name, "--front", "--spool"},
         1,
         QStringLiteral(u"code 112: the queue 'Evil?2J_\u00db' is stopped")},
    };
    // Tells whether a text holds a character that could act on a terminal: escape, delete or the
    // controls up to 0x9F. In a one-byte locale anything from 0x80 up counts. A raw byte that is
    // not valid UTF-8 was decoded to the replacement character U+FFFD, so it is caught there too.
    const auto steers = [](const QString& text, bool oneByte) {
        return std::any_of(text.begin(), text.end(), [&](QChar c) {
            const char16_t u = c.unicode();
            return u == 0x1b || (u >= 0x7f && u <= 0x9f) || (oneByte && u >= 0x80);
        });
    };
    for (const auto& c : cases) {
        for (const char* locale : {"C.UTF-8", "nl_NL.ISO-8859-1"}) {
            const bool oneByte = locale != std::string("C.UTF-8");
            SCOPED_TRACE(c.arguments.join(' ').toStdString() + " in " + locale);
            // An empty LC_ALL counts as not set, so that LANG can choose the locale even when the
            // caller's shell has LC_ALL set.
            settings = {{"CUPS_SERVER", QString::fromStdString(scheduler.socket())},
                        {"LANG", locale},
                        {"LC_ALL", ""}};
            const Ran run = Program(c.arguments);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
            const QString all = run.out.join('\n') + '\n' + run.err;
            EXPECT_FALSE(steers(all, oneByte)) << all.toStdString();
            if (!oneByte)
                EXPECT_TRUE(all.contains(c.shown)) << all.toStdString();
            else
                EXPECT_TRUE(all.contains(QString(c.shown).replace(QChar(0xdb), '?')))
                    << all.toStdString();
        }
    }
}

// With --json, a run that ends before any request still writes one JSON line, what ended it, so a
// script's .jsonl is never empty; standard error tells it as always.
TEST_F(CommandLine, JsonTellsARunThatEndedBeforeAnyRequest) {
    // The rows end before a request for different reasons: an unknown option, nothing to do, an
    // unknown printer and a spooler out of reach. The first three are wrong usage and end 2, the
    // last one ends 1.
    const struct {
        QStringList arguments;
        QString server; // empty: the suite's scheduler
        int exitCode;
        QString message;
    } cases[] = {
        {{"--json", "--frnt"}, {}, 2, "Unknown option 'frnt'."},
        {{"--json", "--printer", kPrinter}, {}, 2, "nothing to do: add --front"},
        {{"--json", "--printer", "Virtual_Card_Priner", "--front"}, {}, 2, "no printer named"},
        {{"--json", "--printer", kPrinter, "--front"},
         "127.0.0.1:9",
         1,
         "cannot reach the print spooler (CUPS_SERVER=127.0.0.1:9)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        if (!c.server.isEmpty())
            settings = {{"CUPS_SERVER", c.server}};
        const Ran run = Program(c.arguments);
        // Cleared straight after the run, so that a row without a server of its own uses the
        // suite's scheduler.
        settings.clear();
        EXPECT_EQ(run.exitCode, c.exitCode);
        ASSERT_EQ(run.out.size(), 1) << run.out.join('\n').toStdString();
        const QJsonObject error = QJsonDocument::fromJson(run.out[0].toUtf8()).object();
        EXPECT_EQ(error.value("event").toString(), "error");
        EXPECT_EQ(error.value("exitCode").toInt(), c.exitCode);
        // The JSON message must begin with the text itself, while on standard error the program's
        // name stands before it, so there the text is searched for within the line. The way out in
        // the JSON must not carry that name either.
        EXPECT_TRUE(error.value("message").toString().startsWith(c.message))
            << run.out[0].toStdString();
        EXPECT_FALSE(error.value("wayOut").toString().isEmpty());
        EXPECT_FALSE(error.value("wayOut").toString().startsWith("qdx-test-bench: "));
        EXPECT_TRUE(run.err.contains(c.message)) << "standard error tells it as always";
    }
    EXPECT_TRUE(Cards().empty());
}
