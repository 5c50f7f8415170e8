// The printers an operator can pick, from the platform's print spooler.
#ifndef PRINTER_NAMES_H
#define PRINTER_NAMES_H

#include <QStringList>

// How long the spooler may take to answer for its printers: a window that waited minutes for a
// scheduler that accepts and never answers would look dead.
constexpr int kSpoolerAnswerSeconds = 5;

// What the spooler answered when asked for its printers, once per run.
struct SpoolerListing {
    QStringList names;
    // Empty when the spooler answered; otherwise "cannot reach the print spooler" and why (a
    // spooler that is down, or one that gave no answer in time), naming CUPS_SERVER when set.
    QString problem;
};
const SpoolerListing& ReadSpoolerListing();
// Its problem alone: whether the spooler answers at all, asked without listing the printers.
const QString& SpoolerProblem();

// The spooler's printer names (CUPS here, the Windows spooler there), read once per run; none when
// it could not be reached.
QStringList SpoolerPrinterNames();

// Sorted case-insensitively in the user's locale ("alpha" before "Beta"), as the printer list shows
// them.
QStringList SortedPrinterNames(QStringList names);

// The spooler's spelling of a printer name given in any case, as CUPS does not tell queue names
// apart by case: the name spelled exactly when it is listed (another spooler may list names that
// differ only in case), else the first listed in another case; empty when none is.
QString SpoolerSpelling(const QStringList& names, const QString& name);

// The listed name a misspelled one was most likely meant as: the nearest within two letters
// changed, added or left out (case aside), the first of the nearest; empty when none is that near.
QString NearPrinterName(const QStringList& names, const QString& name);

#endif
