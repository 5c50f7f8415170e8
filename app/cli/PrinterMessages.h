// What the virtual card printer tells the operator (a spooled job's end in the scheduler's words, a
// stripe the spooler cannot reach), where each card it let out was written and what its open check
// read of a spooled printer, collected request by request for the JSON lines. The virtual printer
// writes its words to standard error and both to the file QDX_SIM_MESSAGES names; the maker's
// libraries write nothing there, and nothing is added.
#ifndef PRINTER_MESSAGES_H
#define PRINTER_MESSAGES_H

#include "spooler/Readiness.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

// A spooled card's job, as the scheduler numbers it.
struct SpooledJob {
    QString queue;
    int job = 0;
};

// What the printer told during one request.
struct PrinterNews {
    QStringList messages;            // its words for the operator, a line each
    QStringList cardFolders;         // the folder of each card that left it, in the order they left
    QList<SpooledJob> mayStillPrint; // jobs given up on whose cancel was never confirmed
    QList<SpooledJob> cameOutTwice;  // jobs whose card the printer printed twice
    // What the first open check read of a spooled printer: the reading at the request's start.
    std::optional<spooler::Readiness> reading = std::nullopt;
};

class PrinterMessages {
public:
    // Points QDX_SIM_MESSAGES at a private file for this run. A file the caller named (which other
    // benches may share) still gets every line, relayed whole after each request: the run reads
    // only its own printer's lines, never another bench's.
    PrinterMessages();
    ~PrinterMessages(); // relays what is left
    PrinterMessages(const PrinterMessages&) = delete;
    PrinterMessages& operator=(const PrinterMessages&) = delete;

    // What the whole lines written since the last call tell.
    PrinterNews TakeNew();

private:
    QByteArray TakeWholeLines();
    void Relay(const QByteArray& lines) const;

    QTemporaryDir _folder;
    QString _path;
    QString _callers; // the file the caller named, or empty
    qint64 _read = 0;
};

#endif
