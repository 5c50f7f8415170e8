// Each printer's readiness (state, reasons, supplies), as the printer list shows it.
#ifndef PRINTER_READINESS_H
#define PRINTER_READINESS_H

#include "spooler/Readiness.h"

#include <QString>
#include <vector>

// Read once per run, at first use: from CUPS within the spooler's bound and each printer's own (a
// few seconds, whatever the number of printers), from the Windows spooler in one question; none
// when the spooler cannot be asked.
const std::vector<spooler::Readiness>& ReadPrinterReadiness();
// Whether that reading is there, so that ReadPrinterReadiness would not wait; the first call
// begins it on a thread of its own, so that a window never waits for the printers.
bool PrinterReadinessRead();

// The reading of the printer of that name; nullptr for none.
const spooler::Readiness* ReadinessOf(const std::vector<spooler::Readiness>& readings,
                                      const QString& printer);

// The reading as the printer list's tooltip shows it, a line each: the state, each supply, each
// reason in words with its keyword, the printer's message and what could not be read.
QString ReadinessTip(const spooler::Readiness& reading);

#endif
