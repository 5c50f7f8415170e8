/*
 * Turns a Readiness into a single line of tab-separated fields and reads such a line back. Going
 * out, texts are percent-encoded, so a tab, comma or equals sign in the line is a separator;
 * coming back, the line is therefore split first and its parts decoded afterwards. ReadingOf cuts
 * the record into fields and hands each to Take, which parses the value by the field's name and
 * stores it. One value that does not read refuses the whole record, so a caller gets no
 * half-filled reading.
 */
#include "spooler/ReadinessRecord.h"

#include "spooler/PercentEncoding.h"
#include "spooler/ReadinessText.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace spooler {
namespace {

using Milliseconds = std::chrono::milliseconds;

// A field's text: its line's separators (',' between a field's parts, '=' after its name) too.
std::string Encoded(const std::string& text) {
    return PercentEncoded(text, ",=");
}

// Takes both cases of letter; -1 for any other character, which lets Decoded tell a bad digit from
// the digit 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Decoded(const std::string& text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must be there: a text ending in "%2" gives -1 without reading past its end.
        // "%2C" gives 2 and 12, so 2 * 16 + 12 = 44, the comma.
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        // Lands on the second digit; the loop's own step then moves past it.
        i += 2;
    }
    return decoded;
}

// Keeps empty parts, so "a,,b" has three and an empty text has one. The callers' counts of parts
// rely on this: an empty colour still holds its place.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        // For the last part end is npos and the count far too large; substr stops at the end of
        // the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The whole text must be the number: "12x" stops short of the end, and a value too large for the
// type sets an error code. A minus sign is accepted, which the special supply levels such as -2
// need.
template <typename Number> std::optional<Number> NumberOf(const std::string& text) {
    Number number{};
    const char* const end = text.data() + text.size();
    const auto read = std::from_chars(text.data(), end, number);
    if (text.empty() || read.ec != std::errc() || read.ptr != end)
        return std::nullopt;
    return number;
}

// Drops what is finer than a millisecond, so a time read back may differ slightly from the one
// written.
std::string Time(std::chrono::system_clock::time_point when) {
    return std::to_string(
        std::chrono::duration_cast<Milliseconds>(when.time_since_epoch()).count());
}

std::optional<std::chrono::system_clock::time_point> TimeOf(const std::string& text) {
    const std::optional<int64_t> ms = NumberOf<int64_t>(text);
    if (!ms)
        return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(Milliseconds(*ms)));
}

// Compares with the words StateWord writes, so both directions share one spelling. A new state
// must join this list too, or records that carry it are refused. "unknown" is a valid word here;
// nullopt means no state has that word.
std::optional<PrinterState> StateOf(const std::string& word) {
    for (const PrinterState state : {PrinterState::Unknown, PrinterState::Idle,
                                     PrinterState::Printing, PrinterState::Stopped}) {
        if (word == StateWord(state))
            return state;
    }
    return std::nullopt;
}

std::optional<Severity> SeverityOfWord(const std::string& word) {
    for (const Severity severity : {Severity::Report, Severity::Warning, Severity::Error}) {
        if (word == SeverityWord(severity))
            return severity;
    }
    return std::nullopt;
}

// Split before decoding: a comma inside the words is still "%2C" here and cannot add a fourth
// part. The words come from the record, not from WordsFor, as a reason may carry words of its own.
std::optional<Reason> ReasonOfField(const std::string& value) {
    const std::vector<std::string> parts = Split(value, ',');
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<std::string> keyword = Decoded(parts[0]);
    const std::optional<Severity> severity = SeverityOfWord(parts[1]);
    const std::optional<std::string> words = Decoded(parts[2]);
    if (!keyword || !severity || !words)
        return std::nullopt;
    return Reason{*keyword, *severity, *words};
}

// The values fill Supply by position, so their order must match both the struct's members and what
// RecordOf writes. Levels are not checked for range.
std::optional<Supply> SupplyOfField(const std::string& value) {
    const std::vector<std::string> parts = Split(value, ',');
    if (parts.size() != 6)
        return std::nullopt;
    const std::optional<std::string> name = Decoded(parts[0]);
    const std::optional<std::string> kind = Decoded(parts[1]);
    const std::optional<std::string> colour = Decoded(parts[2]);
    const std::optional<int> level = NumberOf<int>(parts[3]);
    const std::optional<int> low = NumberOf<int>(parts[4]);
    const std::optional<int> high = NumberOf<int>(parts[5]);
    if (!name || !kind || !colour || !level || !low || !high)
        return std::nullopt;
    return Supply{*name, *kind, *colour, *level, *low, *high};
}

// Reads one field into the reading; false when its value does not read.
bool Take(const std::string& name, const std::string& value, Readiness& reading) {
    // Reasons and supplies are appended, one per field, in the record's order; any other known
    // field that comes twice keeps its last value.
    if (name == "reason") {
        std::optional<Reason> reason = ReasonOfField(value);
        if (reason)
            reading.reasons.push_back(std::move(*reason));
        return reason.has_value();
    }
    if (name == "supply") {
        std::optional<Supply> supply = SupplyOfField(value);
        if (supply)
            reading.supplies.push_back(std::move(*supply));
        return supply.has_value();
    }
    if (name == "state") {
        const std::optional<PrinterState> state = StateOf(value);
        // A wrong word still sets the field, here and for "accepting" and "source", but the false
        // returned makes ReadingOf drop the reading.
        reading.state = state.value_or(PrinterState::Unknown);
        return state.has_value();
    }
    if (name == "accepting") {
        reading.acceptingJobs = value == "yes";
        return value == "yes" || value == "no";
    }
    if (name == "source") {
        reading.source = value == "printer" ? Source::Printer : Source::Spooler;
        return value == "printer" || value == "spooler";
    }
    if (name == "recordTime" || name == "readAt") {
        const auto time = TimeOf(value);
        if (time && name == "readAt")
            reading.readAt = *time;
        else if (time)
            reading.recordTime = time;
        return time.has_value();
    }
    std::string* const text = name == "printer"       ? &reading.printer
                              : name == "message"     ? &reading.message
                              : name == "unreachable" ? &reading.unreachable
                                                      : nullptr;
    if (!text)
        return true; // a field of a later writer's
    const std::optional<std::string> decoded = Decoded(value);
    if (decoded)
        *text = *decoded;
    return decoded.has_value();
}

} // namespace

std::string RecordOf(const Readiness& reading) {
    std::string record = "printer=" + Encoded(reading.printer);
    record += std::string("\tstate=") + StateWord(reading.state);
    record += std::string("\taccepting=") + (reading.acceptingJobs ? "yes" : "no");
    for (const Reason& reason : reading.reasons)
        record += "\treason=" + Encoded(reason.keyword) + "," + SeverityWord(reason.severity) +
                  "," + Encoded(reason.words);
    record += "\tmessage=" + Encoded(reading.message);
    for (const Supply& supply : reading.supplies)
        record += "\tsupply=" + Encoded(supply.name) + "," + Encoded(supply.kind) + "," +
                  Encoded(supply.colour) + "," + std::to_string(supply.level) + "," +
                  std::to_string(supply.lowLevel) + "," + std::to_string(supply.highLevel);
    record +=
        std::string("\tsource=") + (reading.source == Source::Printer ? "printer" : "spooler");
    // Left out when empty, since the reader then keeps nullopt; a 0 would read back as a real time
    // in 1970.
    if (reading.recordTime)
        record += "\trecordTime=" + Time(*reading.recordTime);
    record += "\treadAt=" + Time(reading.readAt);
    if (!reading.unreachable.empty())
        record += "\tunreachable=" + Encoded(reading.unreachable);
    return record;
}

// Starts from Readiness's defaults, which stand for any field the record lacks; only the printer's
// name is required.
std::optional<Readiness> ReadingOf(const std::string& record) {
    Readiness reading;
    for (const std::string& field : Split(record, '\t')) {
        // The first '=' ends the name. An empty record is one empty field without '=', so it is
        // refused here, as is a line with a trailing tab.
        const size_t equals = field.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        if (!Take(field.substr(0, equals), field.substr(equals + 1), reading))
            return std::nullopt;
    }
    if (reading.printer.empty())
        return std::nullopt;
    return reading;
}

} // namespace spooler
