// The printers an operator can pick, from the platform's print spooler.
#ifndef PRINTER_NAMES_H
#define PRINTER_NAMES_H

#include <QStringList>

// The spooler's printer names (CUPS here, the Windows spooler there), read once per run.
QStringList SpoolerPrinterNames();

// Sorted case-insensitively in the user's locale ("alpha" before "Beta"), as the printer list shows
// them.
QStringList SortedPrinterNames(QStringList names);

// The spooler's spelling of a printer name given in any case, as CUPS does not tell queue names
// apart by case; empty when no such printer is listed.
QString SpoolerSpelling(const QStringList& names, const QString& name);

#endif
