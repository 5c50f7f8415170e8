// Where a command-line run's lines go: plain lines or JSON lines on standard output, and on a
// terminal a progress line on standard error that stays the last line.
#ifndef RUN_REPORT_H
#define RUN_REPORT_H

#include "request/CardRequest.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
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

// A request's result as a JSON object: the open code only when the open check failed, each step's
// message only when that step failed, the exception only when one broke the request off.
QJsonObject ResultObject(int request, const RequestOutcome& outcome, qint64 ms);

class RunReport {
public:
    RunReport(bool json, int total);

    void Status(int request, const QString& text);
    void Result(int request, const RequestOutcome& outcome, qint64 ms);
    // After each request: the progress line, on a terminal.
    void Progress(int done);
    void Summary(int done, bool interrupted, const std::map<QString, int>& finalLines,
                 std::vector<qint64> times, int succeeded);
    // Clears the progress line before the program ends.
    void EndProgress();

private:
    void Line(const QJsonObject& object);
    void Line(const QString& text);
    void DrawProgress();

    bool _json;
    int _total;
    QTextStream _out;
    QTextStream _err;
    bool _progress;        // standard error is a terminal and there is more than one request
    bool _linesShareIt;    // standard output is a terminal too: a line first clears the progress
    QString _progressText; // what the progress line shows; empty until the first request ends
    QElapsedTimer _clock;
};

#endif
