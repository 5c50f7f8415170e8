// Whether a printer can print now, and how much is left: its state, the reasons it gives with their
// severity and plain words, its message and its supplies, as read from the printer itself or from
// the spooler's record of it. The program's printer list and the virtual printer's open check read
// the same thing.
#ifndef SPOOLER_READINESS_H
#define SPOOLER_READINESS_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace spooler {

enum class PrinterState { Unknown, Idle, Printing, Stopped };

// As IPP has it for printer-state-reasons: a keyword ending "-report" is information, "-warning"
// lets jobs complete, "-error" means the printer cannot print.
enum class Severity { Report, Warning, Error };

struct Reason {
    std::string keyword; // whole, as the printer spelt it, suffix included ("media-empty-error")
    Severity severity = Severity::Error;
    std::string words; // plain words for an operator ("the card hopper is empty")
};

// A supply (marker-* attributes): levels 0 to 100 percent; kLevelUnavailable, kLevelUnknown and
// kLevelSomeLeft as CUPS defines them. A receptacle that fills (waste) has a high level of 0.
struct Supply {
    static constexpr int kLevelUnavailable = -1;
    static constexpr int kLevelUnknown = -2;
    static constexpr int kLevelSomeLeft = -3;

    std::string name;   // "Ribbon"
    std::string kind;   // marker-types keyword ("ribbon-wax", "waste-toner", ...)
    std::string colour; // marker-colors ("#000000", "none", ...)
    int level = kLevelUnknown;
    int lowLevel = -1; // -1: none given
    int highLevel = 100;
};

// Where a reading came from.
enum class Source { Printer, Spooler };

struct Readiness {
    std::string printer; // the queue's name
    PrinterState state = PrinterState::Unknown;
    bool acceptingJobs = true;
    std::vector<Reason> reasons; // "none" left out
    std::string message;         // printer-state-message, or the printer's marker-message
    std::vector<Supply> supplies;
    Source source = Source::Spooler;
    // When the spooler last heard from the printer (printer-state-change-time); empty when the
    // reading came from the printer itself or the spooler keeps no time.
    std::optional<std::chrono::system_clock::time_point> recordTime;
    std::chrono::system_clock::time_point readAt;
    // Empty when the reading holds; else why it could not be read ("the printer did not answer
    // within 3 s"), and the fields above hold what the spooler alone knew.
    std::string unreachable;
};

// A keyword's severity, by its suffix; a keyword without one counts as an error, except the
// spooler's own informational keywords (Readiness.cpp names them).
Severity SeverityOf(const std::string& keyword);
// Plain words for a keyword an operator can act on, whatever its suffix ("the card hopper is
// empty"); the keyword itself, as the printer spelt it, for one we do not know.
std::string WordsFor(const std::string& keyword);
// The same in a few words, for a printer's line in a list ("cards low").
std::string BriefFor(const std::string& keyword);
// The keyword with its severity and words.
Reason ReasonOf(const std::string& keyword);

} // namespace spooler

#endif
