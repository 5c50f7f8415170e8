/*
 * Parses the arguments, then either answers an informational option or runs card requests one
 * after another, and returns the exit code. RunCommandLine checks the options and the printer's
 * name before RunRequests starts. RunRequests hands every status text and outcome to Report, which
 * keeps the run's output and its progress line apart. Ctrl-C only sets a flag, which the request
 * loop reads between cards.
 */
#include "CommandLine.h"

#include "CQDXPrinter.h"
#include "CardRequest.h"
#include "LibraryVersions.h"
#include "PrinterNames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define QDX_ISATTY _isatty
#define QDX_FILENO _fileno
#else
#include <unistd.h>
#define QDX_ISATTY isatty
#define QDX_FILENO fileno
#endif

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// Does nothing but set the flag, since little else is allowed in a signal handler; the request in
// hand runs on to its end.
extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
}

QString StepName(Step step) {
    switch (step) {
    case Step::NotAsked:
        return QStringLiteral("not asked");
    case Step::Succeeded:
        return QStringLiteral("succeeded");
    case Step::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// The command line writes UTF-8 on every platform, as Qt 6 does (and as JSON must be): Qt 5 would
// write Windows' ANSI code page, with "?" for what it cannot hold, where Linux gets UTF-8.
QTextStream& Utf8(QTextStream& stream) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-8");
#endif
    return stream;
}

// Minutes are not carried into hours and part seconds are cut: 3725900 ms is 3725 s, shown as
// "62:05".
QString Clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Where the run's lines go: plain lines or JSON lines on standard output, and on a terminal a
// progress line on standard error that the other lines never overwrite.
class Report {
public:
    // Progress needs more than one request and a terminal on standard error, so a redirected log
    // gets no escape sequences.
    Report(bool json, int total)
        : _json(json), _total(total), _out(stdout), _err(stderr),
          _progress(total > 1 && QDX_ISATTY(QDX_FILENO(stderr))) {
        Utf8(_out);
        Utf8(_err);
        _clock.start();
    }

    void Status(int request, const QString& text) {
        if (_json)
            Line(QJsonObject{{"event", "status"}, {"request", request}, {"text", text}});
        else
            Line(text);
    }

    void Result(int request, const RequestOutcome& o, qint64 ms) {
        // Text mode writes nothing here; there the outcome shows only in the status lines and the
        // summary's counts.
        if (!_json)
            return;
        QJsonObject result{{"event", "result"},          {"request", request},
                           {"finalLine", o.finalLine},   {"succeeded", o.Succeeded()},
                           {"opened", o.opened},         {"stripe", StepName(o.stripe)},
                           {"print", StepName(o.print)}, {"ms", ms}};
        // The keys added from here on are optional. openCode appears only when a printer was
        // picked, did not open and no exception text was recorded, so a reader must not expect it
        // in each result.
        if (o.printerPicked && !o.opened && o.exception.isEmpty())
            result.insert("openCode", o.openCode);
        if (o.stripe == Step::Failed)
            result.insert("stripeMessage", o.stripeMessage);
        if (o.print == Step::Failed)
            result.insert("printMessage", o.printMessage);
        if (!o.exception.isEmpty())
            result.insert("exception", o.exception);
        Line(result);
    }

    void Progress(int done) {
        if (!_progress)
            return;
        const qint64 elapsed = _clock.elapsed();
        // Average time per finished request, times the requests left: 3 of 10 done after 60000 ms
        // gives 60000 * 7 / 3 = 140000 ms, shown as "2:20". The test for zero avoids a division by
        // it.
        const qint64 left = done > 0 ? elapsed * (_total - done) / done : 0;
        // "\r" goes back to the line's start and "\033[K" erases what was there; with no newline,
        // the next call overwrites this text.
        _err << QStringLiteral("\r\033[K%1/%2 requests, %3 elapsed, about %4 left")
                    .arg(done)
                    .arg(_total)
                    .arg(Clock(elapsed))
                    .arg(Clock(left));
        _err.flush();
        _progressShown = true;
    }

    void Summary(int done, bool interrupted, const std::map<QString, int>& finalLines,
                 std::vector<qint64> times, int succeeded) {
        // times is a copy, so sorting it leaves the caller's order alone. It is empty when Ctrl-C
        // came before the first request, and the three figures are then 0.
        std::sort(times.begin(), times.end());
        const qint64 shortest = times.empty() ? 0 : times.front();
        const qint64 longest = times.empty() ? 0 : times.back();
        // With an even count this takes the upper of the two middle values: for 10, 20, 30 and 40
        // ms, index 2 gives 30.
        const qint64 median = times.empty() ? 0 : times[times.size() / 2];
        if (_json) {
            QJsonObject lines;
            for (const auto& [line, count] : finalLines)
                lines.insert(line, count);
            Line(QJsonObject{{"event", "summary"},
                             {"requests", done},
                             {"planned", _total},
                             {"succeeded", succeeded},
                             {"interrupted", interrupted},
                             {"finalLines", lines},
                             {"shortestMs", shortest},
                             {"medianMs", median},
                             {"longestMs", longest}});
            return;
        }
        // The text line for a stopped run leaves out the number that succeeded; the JSON summary
        // carries it in both cases.
        Line(interrupted
                 ? QStringLiteral("Summary: %1 of %2 requests (stopped by Ctrl-C)")
                       .arg(done)
                       .arg(_total)
                 : QStringLiteral("Summary: %1 requests, %2 succeeded").arg(done).arg(succeeded));
        for (const auto& [line, count] : finalLines)
            Line(QStringLiteral("%1  %2").arg(count, 6).arg(line));
        Line(QStringLiteral("Request time: shortest %1 ms, median %2 ms, longest %3 ms")
                 .arg(shortest)
                 .arg(median)
                 .arg(longest));
    }

    void EndProgress() {
        if (_progressShown) {
            // _progressShown stays set, so a later Line erases once more, which changes nothing on
            // an empty line.
            _err << "\r\033[K";
            _err.flush();
        }
    }

private:
    void Line(const QJsonObject& object) {
        // The compact form holds no line breaks, so each object stays on one line and can be read
        // line by line.
        Line(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    void Line(const QString& text) {
        // Both streams may share one terminal. The erase must be flushed before the text goes out,
        // or the text would land behind the progress line, which returns at the next Progress
        // call.
        if (_progressShown) {
            _err << "\r\033[K";
            _err.flush();
        }
        _out << text << '\n';
        // Flushed for each line, so that a program reading through a pipe gets it while the run
        // goes on.
        _out.flush();
    }

    bool _json;
    int _total;
    QTextStream _out;
    QTextStream _err;
    bool _progress;
    bool _progressShown = false;
    QElapsedTimer _clock;
};

// Returns the exit code as well as writing the message, so a caller can end with "return
// Usage(...)".
int Usage(const QString& message) {
    QTextStream err(stderr);
    Utf8(err);
    err << QCoreApplication::applicationName() << ": " << message << '\n'
        << "Try '" << QCoreApplication::applicationName() << " --help'.\n";
    return kBadUsage;
}

int RunRequests(const RequestOptions& options, int total, bool json, bool summary) {
    Report report(json, total);
    // One printer object serves all the requests and is closed once, after the loop.
    TQDXPrinter printer;
    // Cleared before the handler is installed, so that an earlier stop cannot end this run.
    g_interrupted = 0;
    std::signal(SIGINT, OnInterrupt);
    std::map<QString, int> finalLines;
    std::vector<qint64> times;
    int succeeded = 0;
    int done = 0;
    while (done < total && !g_interrupted) {
        const int number = done + 1;
        QElapsedTimer clock;
        clock.start();
        CardRequest request(printer, [&](const QString& text) {
            // An empty status text would come out as a blank line or an empty event.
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
    // As the window does when it closes.
    int32_t errValue = 0;
    // A failed close changes neither the summary nor the exit code: errValue is not read, and an
    // exception is dropped.
    try {
        printer.Close(errValue);
    } catch (...) {
    }
    std::signal(SIGINT, SIG_DFL);
    report.EndProgress();
    const bool interrupted = g_interrupted != 0;
    if (summary || interrupted)
        report.Summary(done, interrupted, finalLines, times, succeeded);
    if (interrupted)
        return kInterrupted;
    // Without an interrupt the loop ends only at done == total, so this compares against all the
    // requests asked for.
    return succeeded == done ? kAllSucceeded : kStepFailed;
}

} // namespace

bool WantsCommandLine(int argc) {
#ifdef _WIN32
    // The window program has no console; qdx-test-bench-cli.exe runs the command line.
    (void)argc;
    return false;
#else
    // The first argument is the program's own name, so a count of 1 means that no options were
    // given.
    return argc > 1;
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
    parser.addOptions({printer, front, back, check, repeat, json, listPrinters, versions});

    // parse() only reports an error, where process() would print it and exit by itself. That is
    // why help and version are also answered by hand below.
    if (!parser.parse(arguments))
        return Usage(parser.errorText());
    QTextStream out(stdout);
    Utf8(out);
    // Help and version come before the check for stray arguments, so "--help extra" still shows
    // the help.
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
    if (parser.isSet(listPrinters)) {
        for (const QString& name : SortedPrinterNames(SpoolerPrinterNames()))
            out << name << '\n';
        return kAllSucceeded;
    }
    if (parser.isSet(versions)) {
        TQDXPrinter wrapper;
        out << VersionLabelText(ReadLibraryVersions(wrapper)) << '\n';
        return kAllSucceeded;
    }
    // The options that only show information have returned by now; whatever is left is a run and
    // needs a printer.
    if (!parser.isSet(printer))
        return Usage(QStringLiteral("--printer NAME is needed to run a request"));

    RequestOptions options;
    options.printer = parser.value(printer);
    const QStringList known = SortedPrinterNames(SpoolerPrinterNames());
    // The match is exact and case-sensitive: "office" is refused when the spooler lists "Office".
    if (!known.contains(options.printer)) {
        return Usage(known.isEmpty()
                         ? QStringLiteral("no printer named '%1': the spooler lists no printers")
                               .arg(options.printer)
                         : QStringLiteral("no printer named '%1'; the spooler's printers are: %2")
                               .arg(options.printer, known.join(QStringLiteral(", "))));
    }
    options.ticked = TickedFrom(parser.isSet(front), parser.isSet(back), parser.isSet(check));

    int total = 1;
    if (parser.isSet(repeat)) {
        bool number = false;
        // toInt also fails on a number too large for int, so "3000000000" is refused just as "abc"
        // and "0" are.
        total = parser.value(repeat).toInt(&number);
        if (!number || total < 1)
            return Usage(QStringLiteral("--repeat needs a whole number of at least 1, not '%1'")
                             .arg(parser.value(repeat)));
    }
    // JSON output ends with a summary even for a single request; text output has one only with
    // --repeat or after Ctrl-C.
    return RunRequests(options, total, parser.isSet(json),
                       parser.isSet(repeat) || parser.isSet(json));
}
