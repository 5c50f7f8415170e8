// A printer's readiness read from a CUPS scheduler's record of its queues and, for a queue whose
// device is an IPP printer (ipp://, ipps://), from the printer itself: the scheduler learns what
// the printer says only while a job runs.
#ifndef SPOOLER_CUPS_READINESS_H
#define SPOOLER_CUPS_READINESS_H

#include "spooler/CupsConnect.h"
#include "spooler/Readiness.h"

#include <cups/cups.h>
#include <string>
#include <vector>

namespace spooler {

// How long a printer itself may take to answer, connection included.
constexpr std::chrono::seconds kPrinterAnswer{3};

// The attributes a reading is made of, as requested-attributes.
extern const char* const kReadinessAttributes[];
extern const int kReadinessAttributeCount;

// A queue as the scheduler records it, and where its printer is.
struct QueueRecord {
    Readiness readiness;
    std::string deviceUri;
};

// Every queue of a CUPS-Get-Printers answer, in its order.
std::vector<QueueRecord> QueuesOf(ipp_t* answer);

// The printer's own answer (Get-Printer-Attributes) over the scheduler's record: its state,
// reasons, message and supplies are the current ones; the queue's own reasons (paused, holding new
// jobs, the scheduler's cups-...) and whether it takes jobs stay the scheduler's.
void TakePrinterAnswer(Readiness& reading, ipp_t* printerAnswer);

// Whether the queue's device is an IPP printer that can be asked directly.
bool IsIppDevice(const std::string& deviceUri);

// Whether this machine can ask that printer itself, given the scheduler (CUPS_SERVER's form: a
// socket's path, or a host with or without a port): a printer on a remote scheduler's own loopback
// (ipp://localhost:631/...) is that machine's, not this one's, so its queue keeps the record.
bool AskableFromHere(const std::string& server, const std::string& deviceUri);

// Asks the printer at the queue's device itself, within kPrinterAnswer or until `stop`; when it
// does not answer, the reading keeps the scheduler's record and says why in `unreachable`.
void AskPrinterItself(QueueRecord& queue, const StopCheck& stop);
// The same, given up at `until` (one bound shared by a whole list of printers).
void AskPrinterItself(QueueRecord& queue, const StopCheck& stop, Clock::time_point until);

// Every queue of the scheduler (CUPS_SERVER or CUPS's default) with one question, then each IPP
// printer, several at a time, all within one kPrinterAnswer, whatever their number (but see
// Connect: an ipps:// printer's TLS handshake takes up to 10 s). `problem` says why the scheduler
// gave no list.
struct QueueReadings {
    std::vector<Readiness> printers;
    std::string problem;
};
QueueReadings ReadQueues(std::chrono::seconds schedulerBound, const StopCheck& stop);

} // namespace spooler

#endif
