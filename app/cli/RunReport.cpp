/*
 * Writes a run's lines to standard output, as JSON objects or plain text, and keeps a progress
 * line on standard error. The constructor settles once which streams are terminals. Write and
 * Explain then lift a drawn progress line where their text would collide with it, write, flush,
 * and draw it again from _progressText. Result and Summary format figures that the caller has
 * collected. A failed write stays in the status of its stream, where OutputLost finds it
 * afterwards.
 */
#include "cli/RunReport.h"

#include "cli/PrinterList.h"
#include "cli/TerminalText.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX // std::max below, not the macro
#endif
#include <windows.h>
#define QDX_ISATTY _isatty
#define QDX_FILENO _fileno
#else
#include <unistd.h>
#define QDX_ISATTY isatty
#define QDX_FILENO fileno
#endif

namespace {

QString StepName(Step step) {
    switch (step) {
    case Step::NotAsked:
        return QStringLiteral("not asked");
    case Step::NotRun:
        return QStringLiteral("not run");
    case Step::Succeeded:
        return QStringLiteral("succeeded");
    case Step::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// Minutes run on past an hour: 98000 ms reads 1:38 and 3661000 ms reads 61:01. A part of a second
// is cut off, not rounded.
QString Clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// A Windows console takes escape sequences only once asked to (Windows 10 and later); a classic
// one would show "<-[K" instead.
bool TerminalTakesEscapeSequences() {
#ifdef _WIN32
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // This fails when the handle is not a console's; ClearProgress then falls back to spaces.
    if (!GetConsoleMode(console, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    return true;
#endif
}

QString Describe(const char* stream, const QTextStream& text) {
    const QString reason = text.device() ? text.device()->errorString() : QString();
    return reason.isEmpty() ? QString::fromLatin1(stream)
                            : QStringLiteral("%1 (%2)").arg(QLatin1String(stream), reason);
}

// A request hands over one card, so one job: the last told.
QJsonObject JobsObject(const QList<SpooledJob>& jobs) {
    // last() needs a job in the list; ResultObject checks for an empty list before each call.
    return QJsonObject{{"queue", jobs.last().queue}, {"job", jobs.last().job}};
}

} // namespace

QString ClearLineText(bool escapeSequences, int drawnWidth) {
    if (escapeSequences)
        return QStringLiteral("\r\033[K");
    // The second carriage return brings the cursor back to the first column, where the next text
    // has to start.
    return QLatin1Char('\r') + QString(drawnWidth, QLatin1Char(' ')) + QLatin1Char('\r');
}

QString ProgressText(int done, int total, qint64 elapsedMs) {
    // With 3 of 10 done after 42000 ms, 42000 * 7 / 3 gives 98000 ms. Multiplying first loses less
    // to whole-number division, and the test keeps a done of 0 from dividing by zero.
    const qint64 left = done > 0 ? elapsedMs * (total - done) / done : 0;
    return QStringLiteral("%1/%2 requests, %3 elapsed, about %4 left")
        .arg(done)
        .arg(total)
        .arg(Clock(elapsedMs))
        .arg(Clock(left));
}

QJsonObject ResultObject(int request, const RequestOutcome& o, qint64 ms, const PrinterNews& news) {
    QJsonObject result{{"event", "result"},          {"request", request},
                       {"finalLine", o.finalLine},   {"succeeded", o.Succeeded()},
                       {"opened", o.opened},         {"stripe", StepName(o.stripe)},
                       {"print", StepName(o.print)}, {"ms", ms}};
    // The open code tells something only when the open check itself failed. Without a printer,
    // after an exception or after a refusal, opened can be false for another reason.
    if (o.printerPicked && !o.opened && o.exception.isEmpty() && o.refused.isEmpty())
        result.insert("openCode", o.openCode);
    if (!o.refused.isEmpty())
        result.insert("refused", o.refused);
    if (o.stripe == Step::Failed)
        result.insert("stripeMessage", o.stripeMessage);
    if (o.print == Step::Failed)
        result.insert("printMessage", o.printMessage);
    if (!o.exception.isEmpty())
        result.insert("exception", o.exception);
    if (!news.messages.isEmpty())
        result.insert("printerMessages", QJsonArray::fromStringList(news.messages));
    if (!news.cardFolders.isEmpty())
        result.insert("cardFolder", news.cardFolders.last()); // a request lets out one card at most
    if (!news.mayStillPrint.isEmpty())
        result.insert("mayStillPrint", JobsObject(news.mayStillPrint));
    if (!news.cameOutTwice.isEmpty())
        result.insert("cameOutTwice", JobsObject(news.cameOutTwice));
    if (news.reading)
        result.insert("readiness",
                      PrinterJson(QString::fromStdString(news.reading->printer), &*news.reading));
    return result;
}

RequestTimes SummaryTimes(std::vector<qint64> times) {
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    // The even case adds half the difference instead of halving a sum, which could overflow. The
    // sorted times 10, 20, 31 and 40 give 20 + 11 / 2 = 25.
    const qint64 median = times.size() % 2 == 1
                              ? times[middle]
                              : times[middle - 1] + (times[middle] - times[middle - 1]) / 2;
    return {times.front(), median, times.back()};
}

QTextStream& Utf8(QTextStream& stream) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-8");
#endif
    return stream;
}

// _linesShareIt reads _progress, so _progress must stay declared before it: members are
// initialised in the order of their declaration.
RunReport::RunReport(bool json, int total)
    : _json(json), _total(total), _out(stdout), _err(stderr),
      _progress(total > 1 && QDX_ISATTY(QDX_FILENO(stderr))),
      _linesShareIt(_progress && QDX_ISATTY(QDX_FILENO(stdout))) {
    Utf8(_out);
    Utf8(_err);
    // On Windows this may switch the console's mode, so it is asked only when a progress line can
    // be drawn.
    if (_progress)
        _escapeSequences = TerminalTakesEscapeSequences();
    _clock.start();
}

void RunReport::Status(int request, const QString& text) {
    if (_json)
        Line(QJsonObject{{"event", "status"}, {"request", request}, {"text", text}});
    else
        Line(text);
}

// Plain mode writes nothing for a single result; its final lines come counted in Summary.
void RunReport::Result(int request, const RequestOutcome& outcome, qint64 ms,
                       const PrinterNews& news) {
    if (_json)
        Line(ResultObject(request, outcome, ms, news));
}

void RunReport::Explain(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    // Unlike Write, this needs no look at standard output: the progress line and these lines share
    // one stream.
    const bool redraw = !_progressText.isEmpty();
    if (redraw)
        ClearProgress();
    for (const QString& line : lines)
        _err << TerminalText(line) << '\n';
    _err.flush();
    if (redraw)
        DrawProgress();
}

void RunReport::Progress(int done) {
    if (!_progress)
        return;
    // The text is kept so that Write and Explain can put the same line back; its times stand still
    // until the next call.
    _progressText = ProgressText(done, _total, _clock.elapsed());
    DrawProgress();
}

void RunReport::DrawProgress() {
    ClearProgress();
    _err << _progressText;
    _err.flush();
    // The width only grows, so the spaces ClearProgress writes cover whichever text was drawn
    // last.
    _drawnWidth = std::max(_drawnWidth, static_cast<int>(_progressText.size()));
}

void RunReport::ClearProgress() {
    // Not flushed here: DrawProgress sends the erasing and the new text out together, while Write
    // has to flush before it turns to the other stream.
    _err << ClearLineText(_escapeSequences, _drawnWidth);
}

void RunReport::Summary(int done, const QString& stoppedBy,
                        const std::map<QString, int>& finalLines, std::vector<qint64> times,
                        int succeeded) {
    const bool interrupted = !stoppedBy.isEmpty();
    const RequestTimes summary = SummaryTimes(std::move(times));
    if (_json) {
        QJsonObject lines;
        for (const auto& [line, count] : finalLines)
            lines.insert(line, count);
        QJsonObject object{{"event", "summary"},
                           {"requests", done},
                           {"planned", _total},
                           {"succeeded", succeeded},
                           {"interrupted", interrupted},
                           {"finalLines", lines},
                           {"shortestMs", summary.shortest},
                           {"medianMs", summary.median},
                           {"longestMs", summary.longest}};
        if (interrupted)
            object.insert("stoppedBy", stoppedBy);
        Line(object);
        return;
    }
    Line(interrupted
             ? QStringLiteral("Summary: %1 of %2 requests (stopped by %3)")
                   .arg(done)
                   .arg(_total)
                   .arg(stoppedBy)
             : QStringLiteral("Summary: %1 requests, %2 succeeded").arg(done).arg(succeeded));
    // The map hands the lines over sorted by their text, not by count. Counts are padded to six
    // places so that the texts line up.
    for (const auto& [line, count] : finalLines)
        Line(QStringLiteral("%1  %2").arg(count, 6).arg(line));
    Line(QStringLiteral("Request time: shortest %1 ms, median %2 ms, longest %3 ms")
             .arg(summary.shortest)
             .arg(summary.median)
             .arg(summary.longest));
}

void RunReport::EndProgress() {
    if (_progressText.isEmpty())
        return;
    // Emptied first, so that a line written later does not draw the progress line again.
    _progressText.clear();
    ClearProgress();
    _err.flush();
}

bool RunReport::OutputLost() const {
    // A QTextStream keeps its first error until it is reset, so one look also finds a failure in
    // an earlier line. The flush after each write matters here: a line still in the buffer has not
    // failed yet.
    return _out.status() != QTextStream::Ok || _err.status() != QTextStream::Ok;
}

QString RunReport::OutputLossReason() const {
    // Standard output is named when both failed. Ask only after OutputLost returned true, as this
    // names standard error even when neither stream failed.
    return _out.status() != QTextStream::Ok ? Describe("standard output", _out)
                                            : Describe("standard error", _err);
}

void RunReport::Line(const QJsonObject& object) {
    Write(TerminalJson(object));
}

void RunReport::Line(const QString& text) {
    Write(TerminalText(text));
}

void RunReport::Write(const QString& line) {
    const bool redraw = _linesShareIt && !_progressText.isEmpty();
    if (redraw) {
        ClearProgress(); // the line takes the progress line's place, which moves below it
        _err.flush();
    }
    _out << line << '\n';
    // Flushed before the redraw: the two streams have separate buffers, and the progress line must
    // land below this one.
    _out.flush();
    if (redraw)
        DrawProgress();
}
