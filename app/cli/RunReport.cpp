#include "cli/RunReport.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdio>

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

QString Clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

const char* const kClearLine = "\r\033[K";

} // namespace

QString ProgressText(int done, int total, qint64 elapsedMs) {
    const qint64 left = done > 0 ? elapsedMs * (total - done) / done : 0;
    return QStringLiteral("%1/%2 requests, %3 elapsed, about %4 left")
        .arg(done)
        .arg(total)
        .arg(Clock(elapsedMs))
        .arg(Clock(left));
}

QJsonObject ResultObject(int request, const RequestOutcome& o, qint64 ms) {
    QJsonObject result{{"event", "result"},          {"request", request},
                       {"finalLine", o.finalLine},   {"succeeded", o.Succeeded()},
                       {"opened", o.opened},         {"stripe", StepName(o.stripe)},
                       {"print", StepName(o.print)}, {"ms", ms}};
    if (o.printerPicked && !o.opened && o.exception.isEmpty())
        result.insert("openCode", o.openCode);
    if (o.stripe == Step::Failed)
        result.insert("stripeMessage", o.stripeMessage);
    if (o.print == Step::Failed)
        result.insert("printMessage", o.printMessage);
    if (!o.exception.isEmpty())
        result.insert("exception", o.exception);
    return result;
}

QTextStream& Utf8(QTextStream& stream) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    stream.setCodec("UTF-8");
#endif
    return stream;
}

RunReport::RunReport(bool json, int total)
    : _json(json), _total(total), _out(stdout), _err(stderr),
      _progress(total > 1 && QDX_ISATTY(QDX_FILENO(stderr))),
      _linesShareIt(_progress && QDX_ISATTY(QDX_FILENO(stdout))) {
    Utf8(_out);
    Utf8(_err);
    _clock.start();
}

void RunReport::Status(int request, const QString& text) {
    if (_json)
        Line(QJsonObject{{"event", "status"}, {"request", request}, {"text", text}});
    else
        Line(text);
}

void RunReport::Result(int request, const RequestOutcome& outcome, qint64 ms) {
    if (_json)
        Line(ResultObject(request, outcome, ms));
}

void RunReport::Progress(int done) {
    if (!_progress)
        return;
    _progressText = ProgressText(done, _total, _clock.elapsed());
    DrawProgress();
}

void RunReport::DrawProgress() {
    _err << kClearLine << _progressText;
    _err.flush();
}

void RunReport::Summary(int done, bool interrupted, const std::map<QString, int>& finalLines,
                        std::vector<qint64> times, int succeeded) {
    std::sort(times.begin(), times.end());
    const qint64 shortest = times.empty() ? 0 : times.front();
    const qint64 longest = times.empty() ? 0 : times.back();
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
    Line(
        interrupted
            ? QStringLiteral("Summary: %1 of %2 requests (stopped by Ctrl-C)").arg(done).arg(_total)
            : QStringLiteral("Summary: %1 requests, %2 succeeded").arg(done).arg(succeeded));
    for (const auto& [line, count] : finalLines)
        Line(QStringLiteral("%1  %2").arg(count, 6).arg(line));
    Line(QStringLiteral("Request time: shortest %1 ms, median %2 ms, longest %3 ms")
             .arg(shortest)
             .arg(median)
             .arg(longest));
}

void RunReport::EndProgress() {
    if (_progressText.isEmpty())
        return;
    _progressText.clear();
    _err << kClearLine;
    _err.flush();
}

void RunReport::Line(const QJsonObject& object) {
    Line(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

void RunReport::Line(const QString& text) {
    const bool redraw = _linesShareIt && !_progressText.isEmpty();
    if (redraw) {
        _err << kClearLine; // the line takes the progress line's place, which moves below it
        _err.flush();
    }
    _out << text << '\n';
    _out.flush();
    if (redraw)
        DrawProgress();
}
