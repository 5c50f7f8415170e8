// What the command line says on standard error after a failure, one line each: what the failure
// means and the usual way out. The status line stays the system's own text; these lines come after
// it, for the person at the bench.
#ifndef WAY_OUT_H
#define WAY_OUT_H

#include "cli/PrinterMessages.h"
#include "request/CardRequest.h"

#include <QString>
#include <QStringList>

// Whose card libraries the program runs on. The build knows: it links the virtual card printer
// unless told to link the maker's libraries (or, on Windows, their DLLs through import libraries).
// A version number could not tell them apart for sure: the maker's could equal ours.
enum class CardLibraries { VirtualPrinter, Makers };

// What, besides the request's outcome, decides what a failure means and what helps.
struct FailureContext {
    CardLibraries libraries = CardLibraries::VirtualPrinter;
    QString printer;       // the printer (queue) the request ran on, as the spooler spells it
    bool spooled = false;  // the virtual printer hands cards to CUPS (QDX_SIM_SPOOL=1 or --spool)
    QString pictureFolder; // where the sample picture is read from
    QString injected;      // QDX_SIM_FAIL: the calls the virtual printer is told to fail
    // What stopped the wait for the card, when the program's own stop did ("a second Ctrl-C",
    // "SIGTERM", ...); empty otherwise (a stop file a script made is the operator's).
    QString stoppedBy;
};

// The context of this run, from its environment.
FailureContext CurrentFailureContext(CardLibraries libraries, const QString& printer);

// One line for each failure of the request, in the order its final status line names them (the
// stripe job's, then the print job's; or the open check's, what was refused, or what broke the
// request off); none when nothing failed.
// mayStillPrint: the jobs the virtual printer gave up on whose cancel the scheduler never
// confirmed; no line then says the job is cancelled.
QStringList WaysOut(const RequestOutcome& outcome, const FailureContext& context,
                    const QList<SpooledJob>& mayStillPrint = {});

// Whether the request's lines tell the program's own stop (context.stoppedBy) in one: the card's
// wait was stopped, by what, and what became of its job (cancelled, or may still print).
bool SaysTheStop(const RequestOutcome& outcome, const FailureContext& context);

// After "cannot reach the print spooler": how to get one, or what CUPS_SERVER names.
QString SpoolerWayOut(const QString& cupsServer);

// After a spooler that lists no printer: how to get one.
QString NoPrintersWayOut();

// After a name the spooler does not list, among the printers it does: the near name it was likely
// meant as, when there is one.
QString NoSuchPrinterWayOut(const QString& nearName);

// A name as a shell takes it: as it is when nothing in it is special, in single quotes otherwise.
QString ShellWord(const QString& word);

#endif
