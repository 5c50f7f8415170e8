// --list-printers: each printer on a line with its readiness, or as one JSON line each.
#ifndef PRINTER_LIST_H
#define PRINTER_LIST_H

#include "spooler/Readiness.h"

#include <QJsonObject>
#include <QString>

// "Card_Printer  idle  ribbon 8 % (low), cards low"; the name alone when nothing was read.
QString PrinterLine(const QString& name, const spooler::Readiness* reading);

// The whole reading: {"printer", "state", "acceptingJobs", "reasons": [{"keyword", "severity",
// "words"}], "message", "supplies": [{"name", "kind", "colour", "level", "lowLevel", "highLevel",
// "words"}], "source", "recordTime", "readAt", "unreachable"} (docs/command-line.md); the name
// alone when nothing was read.
QJsonObject PrinterJson(const QString& name, const spooler::Readiness* reading);

#endif
