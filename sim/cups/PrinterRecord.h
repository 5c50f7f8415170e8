// The IPP printer's own record of the jobs it received, for what the scheduler cannot tell: a
// scheduler that restarts while its printer has a card may send the job again (two cards) or leave
// it back in its queue although the printer completed it. A queue whose device is an IPP printer
// (ipp://, ipps://) has that printer asked directly, by the card's id in the job's name.
#ifndef QDXSIM_PRINTER_RECORD_H
#define QDXSIM_PRINTER_RECORD_H

#include "cups/CupsConnection.h"

#include <optional>
#include <string>

namespace qdxsim {

// The queue's device-uri when it names an IPP printer; "" otherwise, or when the scheduler does not
// say.
std::string IppDeviceOf(Scheduler& scheduler, Clock::time_point limit);

// How many jobs the printer at deviceUri completed whose name holds cardId; nullopt when it cannot
// be asked, or keeps no completed job of the card (a printer that keeps none cannot tell a card it
// never printed). Through the program's one bounded connection (spooler/CupsConnect.h): never
// prompts for a password, never waits past limit, and gives up as soon as `stop` says so.
std::optional<int> CompletedCopies(const std::string& deviceUri, const std::string& cardId,
                                   Clock::time_point limit, const spooler::StopCheck& stop);

} // namespace qdxsim

#endif
