#include "cli/CommandLine.h"

#include "CQDXPrinter.h"
#include "cli/Interrupt.h"
#include "cli/PrinterList.h"
#include "cli/PrinterMessages.h"
#include "cli/RunReport.h"
#include "cli/TerminalText.h"
#include "cli/WayOut.h"
#include "request/CardRequest.h"
#include "request/LibraryVersions.h"
#include "request/PrinterNames.h"
#include "request/PrinterReadiness.h"
#include "request/QuietClose.h"
#include "request/StopWaiting.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <limits>
#include <map>
#include <vector>

#ifndef _WIN32
#include <csignal>
#endif

namespace {

// Qt's own options, which QGuiApplication and QApplication take from any program's command line
// (as -name or --name): those that take a value (-style fusion, -style=fusion), and those alone.
const QStringList kQtOptionsWithValue = {"platform",
                                         "platformpluginpath",
                                         "platformtheme",
                                         "plugin",
                                         "qwindowgeometry",
                                         "qwindowicon",
                                         "qwindowtitle",
                                         "session",
                                         "display",
                                         "geometry",
                                         "name",
                                         "title",
                                         "visual",
                                         "style",
                                         "stylesheet",
                                         "qmljsdebugger"};
const QStringList kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// --help-all: Qt's own options, which the window takes (see WithoutQtOptions).
QString QtOptionsHelp() {
    QString text = QStringLiteral("Qt's options, for the window:\n");
    for (const QString& name : kQtOptionsWithValue)
        text += QStringLiteral("  -%1 <value>\n").arg(name);
    for (const QString& name : kQtFlags)
        text += QStringLiteral("  -%1\n").arg(name);
    return text;
}

// With --json, a run that ends before any request still writes a JSON line: what ended it.
void JsonError(bool json, int exitCode, const QString& message, const QString& wayOut) {
    if (!json)
        return;
    QTextStream out(stdout);
    Utf8(out) << TerminalJson(QJsonObject{{"event", "error"},
                                          {"exitCode", exitCode},
                                          {"message", message},
                                          {"wayOut", QString(wayOut).remove(QRegularExpression(
                                                         QStringLiteral("^qdx-test-bench: ")))}})
              << '\n';
}

// Bad usage: what is wrong, then what helps (--help unless told).
int Usage(bool json, const QString& message, const QString& wayOut = {}) {
    JsonError(json, kBadUsage, message,
              wayOut.isEmpty()
                  ? QStringLiteral("Try '%1 --help'.").arg(QCoreApplication::applicationName())
                  : wayOut);
    QTextStream err(stderr);
    Utf8(err);
    // The words may hold the user's and the spooler's (a queue's name).
    err << QCoreApplication::applicationName() << ": " << TerminalText(message) << '\n';
    if (wayOut.isEmpty())
        err << "Try '" << QCoreApplication::applicationName() << " --help'.\n";
    else
        err << TerminalText(wayOut) << '\n';
    return kBadUsage;
}

int SpoolerUnreachable(bool json) {
    JsonError(json, kStepFailed, SpoolerProblem(),
              SpoolerWayOut(qEnvironmentVariable("CUPS_SERVER")));
    QTextStream err(stderr);
    Utf8(err) << QCoreApplication::applicationName() << ": " << TerminalText(SpoolerProblem())
              << '\n'
              << TerminalText(SpoolerWayOut(qEnvironmentVariable("CUPS_SERVER"))) << '\n';
    return kStepFailed;
}

// QCommandLineParser takes the next argument as an option's value whatever it is; one that is an
// option itself (--printer --front) means the value was left out.
QString MissingValue(const QCommandLineParser& parser,
                     const std::initializer_list<QCommandLineOption>& options) {
    for (const QCommandLineOption& option : options) {
        if (parser.isSet(option) && parser.value(option).startsWith(QLatin1String("--")))
            return QStringLiteral("--%1 needs a value (%2), not the option '%3'")
                .arg(option.names().first(), option.valueName(), parser.value(option));
    }
    return {};
}

// What the run wrote, or why it stopped writing.
int Written(QTextStream& out) {
    out.flush();
    if (out.status() == QTextStream::Ok)
        return kAllSucceeded;
    QTextStream err(stderr);
    Utf8(err) << QCoreApplication::applicationName() << ": cannot write standard output\n";
    return kOutputLost;
}

// What stopped the wait for a card, in the line that tells it.
QString WaitStoppedBy(const InterruptWatch& interrupt) {
    if (!interrupt.StoppedWaiting())
        return {};
    if (const char* ending = interrupt.EndedBy())
        return QString::fromLatin1(ending);
    return QStringLiteral("a second Ctrl-C");
}

int RunRequests(const RequestOptions& options, int total, bool json, bool summary,
                CardLibraries libraries) {
    RunReport report(json, total);
    FailureContext failureContext = CurrentFailureContext(libraries, options.printer);
    // JSON lines carry its words (standard error has them); every way out its job notes.
    PrinterMessages printerMessages;
    TQDXPrinter printer;
    const StopWaitingFile& stopWaiting = StopWaitingFile::Instance();
    stopWaiting.Reset(); // a run starts by waiting for its printer
    const QByteArray announcement =
        (QCoreApplication::applicationName() +
         QStringLiteral(": Ctrl-C again: no longer waiting for the printer\n"))
            .toUtf8();
    InterruptWatch interrupt(stopWaiting, announcement.constData());
    std::map<QString, int> finalLines;
    std::vector<qint64> times;
    int succeeded = 0;
    int done = 0;
    bool lastCardStopped = false;
    bool stopSaid = false; // the last card's line told what stopped its wait
    while (done < total && !interrupt.Interrupted() && !report.OutputLost()) {
        const int number = done + 1;
        QElapsedTimer clock;
        clock.start();
        CardRequest request(printer, [&](const QString& text) {
            if (!text.isEmpty())
                report.Status(number, text);
        });
        const RequestOutcome outcome = request.Run(options);
        // A stop that came after the card ended changed nothing of it.
        lastCardStopped = interrupt.StoppedWaiting() && !outcome.Succeeded();
        const qint64 ms = clock.elapsed();
        const PrinterNews news = printerMessages.TakeNew();
        report.Result(number, outcome, ms, news);
        failureContext.stoppedBy = WaitStoppedBy(interrupt);
        report.Explain(WaysOut(outcome, failureContext, news.mayStillPrint));
        stopSaid = lastCardStopped && SaysTheStop(outcome, failureContext);
        ++done;
        ++finalLines[outcome.finalLine];
        times.push_back(ms);
        if (outcome.Succeeded())
            ++succeeded;
        report.Progress(done);
    }
    ClosePrinterQuietly(printer); // as the window does when it closes
    report.EndProgress();
    // A signal that ends the run is why its output may be lost (a closed terminal hangs up and
    // fails every write after): the run ends as the signal says, not as a failed write does.
    const char* const endedBy = interrupt.EndedBy();
    if (report.OutputLost() && !endedBy) {
        QTextStream err(stderr);
        Utf8(err) << QCoreApplication::applicationName() << ": cannot write "
                  << report.OutputLossReason() << "; stopped after " << done << " of " << total
                  << (total == 1 ? " request\n" : " requests\n");
        return kOutputLost;
    }
    // A Ctrl-C during the last request stopped nothing, unless it came twice and the card failed:
    // then its wait was cut short. A signal that ends the run is told, as Ctrl-C is, by name.
    const bool interrupted = done < total || lastCardStopped;
    const QString stoppedBy = !interrupted ? QString()
                              : endedBy    ? QString::fromLatin1(endedBy)
                                           : QStringLiteral("Ctrl-C");
    // A run that asked for no summary gets one when it was stopped, unless the card's own line
    // has said so: the stop is told in one line.
    if (summary || (interrupted && !stopSaid))
        report.Summary(done, stoppedBy, finalLines, times, succeeded);
    if (report.OutputLost() && !endedBy)
        return kOutputLost;
    if (interrupted)
        return endedBy ? interrupt.EndingStatus() : kInterrupted;
    return succeeded == done ? kAllSucceeded : kStepFailed;
}

} // namespace

QStringList WithoutQtOptions(const QStringList& arguments) {
    QStringList left;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i == 0 || !argument.startsWith('-')) {
            left << argument;
            continue;
        }
        const QString option = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const QString name = option.section('=', 0, 0);
        if (kQtFlags.contains(option))
            continue;
        if (kQtOptionsWithValue.contains(name)) {
            if (!option.contains('='))
                ++i; // and its value
            continue;
        }
        left << argument;
    }
    return left;
}

bool WantsCommandLine(const QStringList& arguments) {
#ifdef _WIN32
    // The window program has no console; qdx-test-bench-cli.exe runs the command line.
    (void)arguments;
    return false;
#else
    return WithoutQtOptions(arguments).size() > 1;
#endif
}

int RunCommandLine(const QStringList& arguments, CardLibraries libraries) {
#ifndef _WIN32
    // A reader that goes away (| head) must not end the program in the middle of a card: the
    // failed write says so, and the run stops after the card in hand. libcups ignores it too.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Card printer test bench. Without options it opens the window; with --printer it runs the "
        "window's request from the command line and prints each status text as it is written.\n"
        "Exit status: 0 when no step failed, 1 when one did, 2 for bad usage, 3 when the output "
        "cannot be written (the run stops after the card in hand), 130 when Ctrl-C stopped it, 143 "
        "and 129 when SIGTERM and SIGHUP did (the card's job cancelled first)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption printer(QStringLiteral("printer"),
                                     QStringLiteral("The printer to run the request on."),
                                     QStringLiteral("NAME"));
    const QCommandLineOption front(QStringLiteral("front"), QStringLiteral("Print the front."));
    const QCommandLineOption back(QStringLiteral("back"),
                                  QStringLiteral("Print the back too (with --front)."));
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Encode the stripe, read it back and compare."));
    const QCommandLineOption repeat(
        QStringLiteral("repeat"),
        QStringLiteral("Run N requests one after another, then a summary. Ctrl-C stops after the "
                       "current card."),
        QStringLiteral("N"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Write JSON lines instead of text."));
    const QCommandLineOption listPrinters(QStringLiteral("list-printers"),
                                          QStringLiteral("List the spooler's printers."));
    const QCommandLineOption versions(QStringLiteral("versions"),
                                      QStringLiteral("Show the card libraries' versions."));
    const QCommandLineOption spool(
        QStringLiteral("spool"),
        QStringLiteral("Hand each card to the printer's CUPS queue as a PDF job, so a card printer "
                       "installed in CUPS prints it (the virtual printer's QDX_SIM_SPOOL=1, for "
                       "this run). The card's files are still written; the stripe fails there."));
    parser.addOptions({printer, front, back, check, repeat, json, listPrinters, versions, spool});

    // Known before the arguments are, so that a script's JSON lines tell bad usage too.
    const bool parsed = parser.parse(WithoutQtOptions(arguments));
    const bool wantsJson =
        parsed ? parser.isSet(json) : arguments.contains(QStringLiteral("--json"));
    if (!parsed)
        return Usage(wantsJson, parser.errorText());
    QTextStream out(stdout);
    Utf8(out);
    if (parser.isSet(help)) {
        out << parser.helpText();
        return Written(out);
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        out << parser.helpText() << '\n' << QtOptionsHelp();
        return Written(out);
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return Written(out);
    }
    if (const QString missing = MissingValue(parser, {printer, repeat}); !missing.isEmpty())
        return Usage(wantsJson, missing);
    if (!parser.positionalArguments().isEmpty())
        return Usage(
            wantsJson,
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(spool))
        qputenv("QDX_SIM_SPOOL", "1"); // read by the virtual printer at each call
    if (parser.isSet(listPrinters)) {
        if (!SpoolerProblem().isEmpty())
            return SpoolerUnreachable(wantsJson);
        // One question for every printer and its readiness; the spooler's list of names only where
        // that one brought none.
        const std::vector<spooler::Readiness>& readings = ReadPrinterReadiness();
        QStringList names;
        for (const spooler::Readiness& reading : readings)
            names << QString::fromStdString(reading.printer);
        names = SortedPrinterNames(names.isEmpty() ? SpoolerPrinterNames() : names);
        if (names.isEmpty())
            QTextStream(stderr) << QCoreApplication::applicationName()
                                << ": the spooler lists no printers\n"
                                << NoPrintersWayOut() << '\n';
        for (const QString& name : names) {
            const spooler::Readiness* reading = ReadinessOf(readings, name);
            out << (wantsJson ? TerminalJson(PrinterJson(name, reading))
                              : TerminalText(PrinterLine(name, reading)))
                << '\n';
        }
        return Written(out);
    }
    if (parser.isSet(versions)) {
        TQDXPrinter wrapper;
        out << VersionLabelText(ReadLibraryVersions(wrapper)) << '\n';
        return Written(out);
    }
    if (!parser.isSet(printer))
        return Usage(wantsJson, QStringLiteral("--printer NAME is needed to run a request"));
    int total = 1;
    if (parser.isSet(repeat)) {
        bool number = false;
        const qlonglong asked = parser.value(repeat).toLongLong(&number);
        if (!number || asked < 1 || asked > std::numeric_limits<int>::max())
            return Usage(wantsJson,
                         QStringLiteral("--repeat needs a whole number from 1 to %1, not '%2'")
                             .arg(std::numeric_limits<int>::max())
                             .arg(parser.value(repeat)));
        total = static_cast<int>(asked);
    }
    // A run that does nothing must not read as a card that passed.
    if (parser.isSet(back) && !parser.isSet(front))
        return Usage(wantsJson,
                     QStringLiteral("--back prints the back of a card with a front: add --front"));
    if (!parser.isSet(front) && !parser.isSet(check))
        return Usage(wantsJson,
                     QStringLiteral("nothing to do: add --front to print a card, --check to encode "
                                    "and verify its stripe, or both"));

    if (!ReadSpoolerListing().problem.isEmpty())
        return SpoolerUnreachable(wantsJson); // not the caller's mistake: no usage code
    RequestOptions options;
    const QStringList known = SortedPrinterNames(SpoolerPrinterNames());
    options.printer = SpoolerSpelling(known, parser.value(printer));
    if (options.printer.isEmpty() && known.isEmpty())
        return Usage(wantsJson,
                     QStringLiteral("no printer named '%1': the spooler lists no printers")
                         .arg(parser.value(printer)),
                     NoPrintersWayOut());
    if (options.printer.isEmpty())
        return Usage(wantsJson,
                     QStringLiteral("no printer named '%1'; the spooler's printers are: %2")
                         .arg(parser.value(printer), known.join(QStringLiteral(", "))),
                     NoSuchPrinterWayOut(NearPrinterName(known, parser.value(printer))));
    options.ticked = TickedFrom(parser.isSet(front), parser.isSet(back), parser.isSet(check));

    return RunRequests(options, total, parser.isSet(json),
                       parser.isSet(repeat) || parser.isSet(json), libraries);
}
