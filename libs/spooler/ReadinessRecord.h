// A reading as one line of text, for a reading that passes from one process to another: the virtual
// printer's open check tells the program what it read (through the file QDX_SIM_MESSAGES names).
//
// Tab-separated "name=value" fields: printer, state (ReadinessText.h's words), accepting (yes, no),
// message, source (printer, spooler), recordTime (only when known), readAt, unreachable (only when
// something could not be read), and in their order one "reason=keyword,severity,words" and one
// "supply=name,kind,colour,level,lowLevel,highLevel" each. Texts have '%', ',', '=' and every byte
// outside printable ASCII percent-encoded, so a record stays one line whatever a printer says;
// times are milliseconds since 1970 (UTC).
#ifndef SPOOLER_READINESS_RECORD_H
#define SPOOLER_READINESS_RECORD_H

#include "spooler/Readiness.h"

#include <optional>
#include <string>

namespace spooler {

std::string RecordOf(const Readiness& reading);

// The reading a record holds; nullopt for text that is no record (no printer, a field that does
// not read). A field of another name is passed over, as a later writer may add one.
std::optional<Readiness> ReadingOf(const std::string& record);

} // namespace spooler

#endif
