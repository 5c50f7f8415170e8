/*
 * Puts a reading into short words for a list: ReadinessLine starts with the state's word and joins
 * the supplies, brief reasons and any failure to read behind it. The state and severity words also
 * serve as values in the text record, so changing one changes what records can be read.
 */
#include "spooler/ReadinessText.h"

namespace spooler {

const char* StateWord(PrinterState state) {
    switch (state) {
    case PrinterState::Idle:
        return "idle";
    case PrinterState::Printing:
        return "printing";
    case PrinterState::Stopped:
        return "stopped";
    case PrinterState::Unknown:
        break;
    }
    return "unknown";
}

const char* SeverityWord(Severity severity) {
    switch (severity) {
    case Severity::Report:
        return "report";
    case Severity::Warning:
        return "warning";
    case Severity::Error:
        break;
    }
    return "error";
}

// CUPS marks a receptacle that fills by its kind (waste-ink, waste-toner, ...) or by a high level
// of 0, the point past which it is no longer "high".
bool Fills(const Supply& supply) {
    // A kind shorter than the prefix, even an empty one, simply compares unequal.
    return supply.kind.compare(0, 6, "waste-") == 0 || supply.highLevel == 0;
}

std::string SupplyText(const Supply& supply) {
    const std::string name = !supply.name.empty()   ? supply.name
                             : !supply.kind.empty() ? supply.kind
                                                    : std::string("supply");
    switch (supply.level) {
    case Supply::kLevelUnavailable:
        return name + " level unavailable";
    case Supply::kLevelUnknown:
        return name + " level unknown";
    case Supply::kLevelSomeLeft:
        return name + " some left";
    default:
        break;
    }
    // Any other negative level is no percentage either.
    if (supply.level < 0)
        return name + " level unknown";
    std::string text = name + " " + std::to_string(supply.level) + " %";
    if (Fills(supply)) {
        // A high level of 0 or 100 gives no "almost" mark. With 90, a level of 92 reads "(almost
        // full)" and 100 reads "(full)".
        const bool almost =
            supply.highLevel > 0 && supply.highLevel < 100 && supply.level >= supply.highLevel;
        if (supply.level >= 100)
            text += " (full)";
        else if (almost)
            text += " (almost full)";
    } else if (supply.level == 0) {
        text += " (empty)";
    } else if (supply.lowLevel >= 0 && supply.level <= supply.lowLevel) {
        // A lowLevel of -1 means none was given. With 10, a level of 8 is low; 0 was already
        // caught as empty.
        text += " (low)";
    }
    return text;
}

std::string ReadinessLine(const Readiness& reading) {
    std::string line = StateWord(reading.state);
    std::string items;
    const auto add = [&](const std::string& item) {
        items += items.empty() ? "" : ", ";
        items += item;
    };
    if (!reading.acceptingJobs)
        add("not accepting jobs");
    for (const Supply& supply : reading.supplies)
        add(SupplyText(supply));
    // Briefs come from the keyword, not from the reason's own words; a keyword outside the table
    // appears whole, such as "page-punt-warning".
    for (const Reason& reason : reading.reasons)
        add(BriefFor(reason.keyword));
    if (!reading.unreachable.empty())
        add(reading.unreachable);
    // With no items the line is the bare state, without trailing spaces.
    if (!items.empty())
        line += "  " + items;
    return line;
}

} // namespace spooler
