// Where a command-line run's lines go: plain lines or JSON lines on standard output, and on a
// terminal a progress line on standard error that stays the last line.
#ifndef RUN_REPORT_H
#define RUN_REPORT_H

#include "cli/PrinterMessages.h"
#include "request/CardRequest.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <map>
#include <vector>

// Makes the stream write UTF-8, as every line of the command line is on every platform, as Qt 6
// writes (and as JSON must be): Qt 5 would write Windows' ANSI code page, with "?" for what it
// cannot hold, where Linux gets UTF-8.
QTextStream& Utf8(QTextStream& stream);

// "3/10 requests, 0:42 elapsed, about 1:38 left": the time left is the time so far per request
// done, times the requests still to come.
QString ProgressText(int done, int total, qint64 elapsedMs);

// What takes the progress line back to an empty line: the terminal's erase sequence, or, where the
// console takes no escape sequences (a classic Windows console), spaces over the widest text drawn.
QString ClearLineText(bool escapeSequences, int drawnWidth);

// A request's result as a JSON object: the open code only when the open check failed, each step's
// message only when that step failed, the exception only when one broke the request off, what the
// libraries could not be handed only when the request was refused for it, what the printer told
// the operator meanwhile only when it told anything, the card's folder only when the printer said
// where it wrote the card, and the printer's readiness only when the open check read it.
QJsonObject ResultObject(int request, const RequestOutcome& outcome, qint64 ms,
                         const PrinterNews& news = {});

// The summary's request times. The median of an even number of times is the mean of the two middle
// ones, rounded down to the millisecond.
struct RequestTimes {
    qint64 shortest = 0;
    qint64 median = 0;
    qint64 longest = 0;
};

// The times in the order the requests ended (any order); all 0 when there are none.
RequestTimes SummaryTimes(std::vector<qint64> times);

class RunReport {
public:
    RunReport(bool json, int total);

    void Status(int request, const QString& text);
    void Result(int request, const RequestOutcome& outcome, qint64 ms, const PrinterNews& news);
    // Lines for the person at the bench, on standard error (below the progress line's place).
    void Explain(const QStringList& lines);
    // After each request: the progress line, on a terminal.
    void Progress(int done);
    // stoppedBy: what stopped the run ("Ctrl-C", "SIGTERM"), empty when nothing did.
    void Summary(int done, const QString& stoppedBy, const std::map<QString, int>& finalLines,
                 std::vector<qint64> times, int succeeded);
    // Clears the progress line before the program ends.
    void EndProgress();
    // Whether a line could not be written (a reader that went away, a full disk): the run stops
    // after the card in hand, as nobody learns what the next ones did.
    bool OutputLost() const;
    // Why, for standard error: which stream, and the system's reason.
    QString OutputLossReason() const;

private:
    void Line(const QJsonObject& object);
    void Line(const QString& text);
    void Write(const QString& line); // a line made safe already
    void DrawProgress();
    void ClearProgress();

    bool _json;
    int _total;
    QTextStream _out;
    QTextStream _err;
    bool _progress;        // standard error is a terminal and there is more than one request
    bool _linesShareIt;    // standard output is a terminal too: a line first clears the progress
    QString _progressText; // what the progress line shows; empty until the first request ends
    bool _escapeSequences = true; // the terminal erases a line on "\033[K"
    int _drawnWidth = 0;          // the widest progress text drawn so far
    QElapsedTimer _clock;
};

#endif
