// A printer's readiness in a few words for its line in a list: "idle  ribbon 8 % (low), cards low".
#ifndef SPOOLER_READINESS_TEXT_H
#define SPOOLER_READINESS_TEXT_H

#include "spooler/Readiness.h"

#include <string>

namespace spooler {

// "idle", "printing", "stopped", "unknown".
const char* StateWord(PrinterState state);
const char* SeverityWord(Severity severity);
// Whether the supply fills up rather than runs out (a waste receptacle).
bool Fills(const Supply& supply);
// A supply and its level: "ribbon 8 % (low)", "ribbon some left", "waste 100 % (full)"; never
// "0 %" for a level that is not a number.
std::string SupplyText(const Supply& supply);
// The state, the supplies, then the reasons in brief, and what could not be read:
// "idle  ribbon 8 % (low), cards low". Words from outside are as they came: the caller cleans.
std::string ReadinessLine(const Readiness& reading);

} // namespace spooler

#endif
