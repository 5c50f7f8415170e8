// What the virtual card printer tells the operator (a spooled job's end in the scheduler's words, a
// stripe the spooler cannot reach), collected request by request for the JSON lines. The virtual
// printer writes it to standard error and to the file QDX_SIM_MESSAGES names; the maker's libraries
// write nothing there, and nothing is added.
#ifndef PRINTER_MESSAGES_H
#define PRINTER_MESSAGES_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrinterMessages {
public:
    // Points QDX_SIM_MESSAGES at a private file for this run, unless the caller named a file
    // already: then that file is read from its present end.
    PrinterMessages();

    // The whole lines written since the last call.
    QStringList TakeNew();

private:
    QTemporaryDir _folder;
    QString _path;
    qint64 _read = 0;
};

#endif
