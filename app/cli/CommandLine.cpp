#include "cli/CommandLine.h"

#include "CQDXPrinter.h"
#include "cli/Interrupt.h"
#include "cli/RunReport.h"
#include "request/CardRequest.h"
#include "request/LibraryVersions.h"
#include "request/PrinterNames.h"
#include "request/QuietClose.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <map>
#include <vector>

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

int Usage(const QString& message) {
    QTextStream err(stderr);
    Utf8(err);
    err << QCoreApplication::applicationName() << ": " << message << '\n'
        << "Try '" << QCoreApplication::applicationName() << " --help'.\n";
    return kBadUsage;
}

int RunRequests(const RequestOptions& options, int total, bool json, bool summary) {
    RunReport report(json, total);
    TQDXPrinter printer;
    InterruptWatch interrupt;
    std::map<QString, int> finalLines;
    std::vector<qint64> times;
    int succeeded = 0;
    int done = 0;
    while (done < total && !interrupt.Interrupted()) {
        const int number = done + 1;
        QElapsedTimer clock;
        clock.start();
        CardRequest request(printer, [&](const QString& text) {
            if (!text.isEmpty())
                report.Status(number, text);
        });
        const RequestOutcome outcome = request.Run(options);
        const qint64 ms = clock.elapsed();
        report.Result(number, outcome, ms);
        ++done;
        ++finalLines[outcome.finalLine];
        times.push_back(ms);
        if (outcome.Succeeded())
            ++succeeded;
        report.Progress(done);
    }
    ClosePrinterQuietly(printer); // as the window does when it closes
    report.EndProgress();
    // A Ctrl-C during the last request stopped nothing.
    const bool interrupted = done < total;
    if (summary || interrupted)
        report.Summary(done, interrupted, finalLines, times, succeeded);
    if (interrupted)
        return kInterrupted;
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

int RunCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Card printer test bench. Without options it opens the window; with --printer it runs the "
        "window's request from the command line and prints each status text as it is written."));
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

    if (!parser.parse(WithoutQtOptions(arguments)))
        return Usage(parser.errorText());
    QTextStream out(stdout);
    Utf8(out);
    if (parser.isSet(help)) {
        out << parser.helpText();
        return kAllSucceeded;
    }
    if (parser.isSet(version)) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
            << '\n';
        return kAllSucceeded;
    }
    if (!parser.positionalArguments().isEmpty())
        return Usage(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    if (parser.isSet(spool))
        qputenv("QDX_SIM_SPOOL", "1"); // read by the virtual printer at each call
    if (parser.isSet(listPrinters)) {
        const QStringList names = SortedPrinterNames(SpoolerPrinterNames());
        if (names.isEmpty())
            QTextStream(stderr) << QCoreApplication::applicationName()
                                << ": the spooler lists no printers\n";
        for (const QString& name : names)
            out << name << '\n';
        return kAllSucceeded;
    }
    if (parser.isSet(versions)) {
        TQDXPrinter wrapper;
        out << VersionLabelText(ReadLibraryVersions(wrapper)) << '\n';
        return kAllSucceeded;
    }
    if (!parser.isSet(printer))
        return Usage(QStringLiteral("--printer NAME is needed to run a request"));

    RequestOptions options;
    const QStringList known = SortedPrinterNames(SpoolerPrinterNames());
    options.printer = SpoolerSpelling(known, parser.value(printer));
    if (options.printer.isEmpty()) {
        return Usage(known.isEmpty()
                         ? QStringLiteral("no printer named '%1': the spooler lists no printers")
                               .arg(parser.value(printer))
                         : QStringLiteral("no printer named '%1'; the spooler's printers are: %2")
                               .arg(parser.value(printer), known.join(QStringLiteral(", "))));
    }
    options.ticked = TickedFrom(parser.isSet(front), parser.isSet(back), parser.isSet(check));

    int total = 1;
    if (parser.isSet(repeat)) {
        bool number = false;
        total = parser.value(repeat).toInt(&number);
        if (!number || total < 1)
            return Usage(QStringLiteral("--repeat needs a whole number of at least 1, not '%1'")
                             .arg(parser.value(repeat)));
    }
    return RunRequests(options, total, parser.isSet(json),
                       parser.isSet(repeat) || parser.isSet(json));
}
