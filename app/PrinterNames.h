// The printers an operator can pick, from the platform's print spooler.
#ifndef PRINTER_NAMES_H
#define PRINTER_NAMES_H

#include <QStringList>

// The spooler's printer names (CUPS here, the Windows spooler there), read once per run.
QStringList SpoolerPrinterNames();

// Sorted case-insensitively in the user's locale ("alpha" before "Beta"), as the printer list shows
// them.
QStringList SortedPrinterNames(QStringList names);

#endif
