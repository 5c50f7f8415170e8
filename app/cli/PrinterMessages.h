// What the virtual card printer tells the operator (a spooled job's end in the scheduler's words, a
// stripe the spooler cannot reach) and where each card it let out was written, collected request by
// request for the JSON lines. The virtual printer writes its words to standard error and both to
// the file QDX_SIM_MESSAGES names; the maker's libraries write nothing there, and nothing is added.
#ifndef PRINTER_MESSAGES_H
#define PRINTER_MESSAGES_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What the printer told during one request.
struct PrinterNews {
    QStringList messages;    // its words for the operator, a line each
    QStringList cardFolders; // the folder of each card that left it, in the order they left
};

class PrinterMessages {
public:
    // Points QDX_SIM_MESSAGES at a private file for this run, unless the caller named a file
    // already: then that file is read from its present end.
    PrinterMessages();

    // What the whole lines written since the last call tell.
    PrinterNews TakeNew();

private:
    QTemporaryDir _folder;
    QString _path;
    qint64 _read = 0;
};

#endif
