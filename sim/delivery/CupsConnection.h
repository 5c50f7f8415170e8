// Talking to a CUPS scheduler through libcups: a connection whose answers are bounded, requests
// about a queue or a job, and what the answers mean for a spooled printer.
#ifndef QDXSIM_CUPS_CONNECTION_H
#define QDXSIM_CUPS_CONNECTION_H

#include "base/Owned.h"

#include <cstdint>
#include <cups/cups.h>
#include <string>

namespace qdxsim {

// A spooled printer's queue: its scheduler (CUPS_SERVER, "" for CUPS's own default), the queue
// named by the printer's driver name, in UTF-8, and how long any one answer may take.
struct SpoolTarget {
    std::string server;
    std::string queue;
    int answerSeconds = 30;
};

using Connection = Owned<http_t, httpClose>;
using Ipp = Owned<ipp_t, ippDelete>;

// A connection to the target's scheduler, or none. A scheduler that accepts and never answers
// fails each request after the target's answer time.
Connection Connect(const SpoolTarget& target);

Ipp PrinterRequest(ipp_op_t operation, const std::string& queue);
Ipp JobRequest(ipp_op_t operation, const std::string& queue, int jobId);
// The answer, or none; cupsLastError() and cupsLastErrorString() say how it went. Takes the request
// in every case.
Ipp Ask(http_t* http, Ipp request);
// Get-Printer-Attributes for these attributes only.
Ipp PrinterAttributes(http_t* http, const std::string& queue, const char* const* names, int count);

bool Failed(ipp_status_t status);
// The code for the scheduler's answer to a request about a queue; refused for any other no.
int32_t CodeOf(ipp_status_t status, bool answered, int32_t refused);

// An attribute's text values joined by ", ", or "" when the answer has none.
std::string TextOf(ipp_t* answer, const char* name);

// Asks the scheduler to cancel a job, on a connection of its own; whether it answered yes.
bool CancelJob(const SpoolTarget& target, int jobId);

} // namespace qdxsim

#endif
