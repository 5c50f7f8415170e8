// The program's command line, run as a process on the virtual printer, with the printer list from
// a private CUPS scheduler.
#include "QtPrinting.h"
#include "SimTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace simtest;
namespace fs = std::filesystem;

namespace {

const QString kPrinter = QStringLiteral("Virtual_Card_Printer");

struct Ran {
    int exitCode = -1;
    QStringList out; // standard output's lines
    QString err;
};

class CommandLine : public ::testing::Test {
protected:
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
        delete spooler;
        delete spoolerDir;
    }

    void Start(QProcess& process, const QStringList& arguments,
               const QString& program = QStringLiteral(QDX_PROGRAM)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER",
                   QString::fromStdString((spoolerDir->path() / "cups/sock").string()));
        env.insert("QDX_SIM_OUTPUT", QString::fromStdString(out.path().string()));
        env.remove("QDX_SIM_FAIL");
        env.remove("QDX_SIM_DELAY_MS");
        env.remove("QDX_SIM_SPOOL");
        for (const auto& [name, value] : settings)
            env.insert(name, value);
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    Ran Program(const QStringList& arguments,
                const QString& program = QStringLiteral(QDX_PROGRAM)) {
        QProcess process;
        Start(process, arguments, program);
        EXPECT_TRUE(process.waitForFinished(120000));
        return Finished(process);
    }

    static Ran Finished(QProcess& process) {
        Ran run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out =
            QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    std::vector<fs::path> Cards() const { return CardFolders(out.path() / kPrinter.toStdString()); }

    static TempDir* spoolerDir;
    static PrivateScheduler* spooler;
    TempDir out;
    std::vector<std::pair<QString, QString>> settings;
};

TempDir* CommandLine::spoolerDir = nullptr;
PrivateScheduler* CommandLine::spooler = nullptr;

} // namespace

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

TEST_F(CommandLine, BadUsageSaysWhatIsWrong) {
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
        {{"--printer", kPrinter, "extra"}, "unexpected argument 'extra'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Ran run = Program(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_TRUE(Cards().empty());
}

TEST_F(CommandLine, ListsVersionsHelpAndPrinters) {
    Ran run = Program({"--list-printers"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, (QStringList{"Alpha_Queue", "Virtual_Card_Printer", "zeta_queue"}));
    run = Program({"--versions"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringList{"Graphics: 1.0.0; Printer: 1.0.0; "});
    run = Program({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.value(0).startsWith("qdx-test-bench ")) << run.out.value(0).toStdString();
    run = Program({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.join('\n').contains("--repeat <N>"));
    EXPECT_TRUE(run.out.join('\n').contains("--spool"));
}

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
    char document[32];
    std::snprintf(document, sizeof document, "d%05d-001", std::stoi(record.substr(job + 4)));
    EXPECT_TRUE(fs::exists(spoolerDir->path() / "cups/spool" / document));

    run = Program({"--printer", kPrinter, "--front"});
    EXPECT_EQ(run.exitCode, 0);
    cards = Cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(fs::exists(cards[0] / "spool.txt") + fs::exists(cards[1] / "spool.txt"), 1);
}

TEST_F(CommandLine, RepeatSummarisesTheFinalLinesAndTimes) {
    settings = {{"QDX_SIM_FAIL", "QDXGDIDrawLine=9@2"}};
    const Ran run = Program({"--printer", kPrinter, "--front", "--repeat", "3"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_GE(run.out.size(), 4);
    const QStringList summary = run.out.mid(run.out.size() - 4);
    EXPECT_EQ(summary[0], "Summary: 3 requests, 2 succeeded");
    EXPECT_EQ(summary[1], "     1  Printing DrawLine Error: 9");
    EXPECT_EQ(summary[2], "     2  Printing Successfully completed");
    EXPECT_TRUE(summary[3].startsWith("Request time: shortest ")) << summary[3].toStdString();
    EXPECT_EQ(Cards().size(), 3u);
}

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

TEST_F(CommandLine, CtrlCStopsOnlyBetweenCardsAndOnlyWhenCardsWereLeft) {
    const struct {
        const char* what;
        int repeat;
        int interruptDuringCard;
        bool startedWithSigintIgnored; // as a shell starts a program in the background
        int exitCode;
        QString summary;
        size_t cards;
    } cases[] = {
        {"in the middle of a run", 50, 2, false, 130,
         "Summary: 2 of 50 requests (stopped by Ctrl-C)", 2},
        {"during the last request", 2, 2, false, 0, "Summary: 2 requests, 2 succeeded", 2},
        {"SIGINT ignored at start", 3, 1, true, 0, "Summary: 3 requests, 3 succeeded", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out.path() / kPrinter.toStdString()); // the cards of this case alone
        settings = {{"QDX_SIM_DELAY_MS", "100"}};
        const QStringList arguments = {"--printer", kPrinter,   "--front",
                                       "--back",    "--repeat", QString::number(c.repeat)};
        QProcess process;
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
        while (seen.count("Printing Front & back ") < c.interruptDuringCard &&
               process.waitForReadyRead(30000))
            seen += process.readAllStandardOutput();
        ASSERT_EQ(seen.count("Printing Front & back "), c.interruptDuringCard);
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(60000));
        Ran run = Finished(process);
        run.out = QString::fromUtf8(seen).split('\n', Qt::SkipEmptyParts) + run.out;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.summary)) << run.out.join('\n').toStdString();
        const auto cards = Cards();
        ASSERT_EQ(cards.size(), c.cards);
        for (const auto& card : cards) {
            EXPECT_TRUE(LoadPng(card / "front.png"));
            EXPECT_TRUE(LoadPng(card / "back.png"));
        }
    }
}

TEST_F(CommandLine, TheConsoleProgramRunsTheSameCommandLine) {
    const Ran run =
        Program({"--printer", kPrinter, "--front"}, QStringLiteral(QDX_CONSOLE_PROGRAM));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (QStringList{"Got handle to driver", "Printing front only",
                                    "Printing Successfully completed"}));
    EXPECT_EQ(Program({}, QStringLiteral(QDX_CONSOLE_PROGRAM)).exitCode, 2) << "no --printer";
}

TEST_F(CommandLine, QtsOwnOptionsOpenTheWindowAndTheProgramsRunTheCommandLine) {
    // Qt's options alone: the window, which stays until it is closed.
    QProcess window;
    Start(window, {"-style", "fusion", "-platform", "offscreen"});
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
    EXPECT_EQ(Cards().size(), 1u) << "the card goes to the queue as the spooler spells it";
}

TEST_F(CommandLine, NoSpoolerListsNoPrintersAndSaysSo) {
    TempDir nowhere;
    settings = {{"CUPS_SERVER", QString::fromStdString((nowhere.path() / "no-sock").string())}};
    const Ran run = Program({"--list-printers"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err, "qdx-test-bench: the spooler lists no printers\n");
}

namespace {

// Runs the program with standard error on a pseudo-terminal, and standard output there too or in a
// file; returns what the terminal received.
std::string OnTerminal(const QStringList& arguments, const std::vector<std::string>& environment,
                       const fs::path& standardOutput) {
    std::vector<std::string> args = {QDX_PROGRAM};
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        for (const std::string& setting : environment)
            putenv(const_cast<char*>(setting.c_str()));
        if (!standardOutput.empty()) {
            const int file = open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, 1);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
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
    waitpid(pid, &status, 0);
    return received;
}

} // namespace

TEST_F(CommandLine, OnATerminalTheProgressLineStaysTheLastLine) {
    const std::vector<std::string> environment = {
        "CUPS_SERVER=" + (spoolerDir->path() / "cups/sock").string(),
        "QDX_SIM_OUTPUT=" + out.path().string(), "QDX_SIM_FAIL=", "QDX_SIM_DELAY_MS="};
    const QStringList arguments = {"--printer", kPrinter, "--front", "--repeat", "3"};
    const std::string clear = "\r\033[K";

    // Lines and progress on one terminal: after every line of the second and third request the
    // progress line is drawn again below it.
    std::string terminal = OnTerminal(arguments, environment, {});
    for (const char* line : {"Got handle to driver", "Printing front only"}) {
        size_t at = terminal.find(line);
        at = terminal.find(line, at + 1); // the second request's
        ASSERT_NE(at, std::string::npos) << terminal;
        const size_t end = terminal.find('\n', at);
        EXPECT_EQ(terminal.compare(end + 1, clear.size() + 13, clear + "1/3 requests,"), 0)
            << line << " in " << terminal;
    }

    // Lines to a file: the progress line is never cleared between requests, only at the end.
    TempDir logs;
    terminal = OnTerminal(arguments, environment, logs.path() / "run.log");
    for (const char* progress : {"1/3 requests", "2/3 requests", "3/3 requests"})
        EXPECT_NE(terminal.find(progress), std::string::npos) << terminal;
    size_t clears = 0;
    for (size_t at = terminal.find(clear); at != std::string::npos;
         at = terminal.find(clear, at + 1)) {
        if (terminal.compare(at + clear.size(), 1, "1") != 0 &&
            terminal.compare(at + clear.size(), 1, "2") != 0 &&
            terminal.compare(at + clear.size(), 1, "3") != 0)
            ++clears;
    }
    EXPECT_EQ(clears, 1u) << terminal;
}
