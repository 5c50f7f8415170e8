#include "spooler/Readiness.h"

#include <algorithm>
#include <iterator>

namespace spooler {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The keyword without its severity suffix, as the words table knows it.
std::string Base(const std::string& keyword) {
    for (const char* suffix : {"-report", "-warning", "-error"}) {
        if (EndsWith(keyword, suffix) && keyword.size() > std::char_traits<char>::length(suffix))
            return keyword.substr(0, keyword.size() - std::char_traits<char>::length(suffix));
    }
    return keyword;
}

struct KeywordWords {
    const char* keyword; // without suffix
    const char* brief;   // for a printer's line in a list
    const char* words;   // for a sentence: "the printer cannot print: <words>"
};

// What an operator can act on, in a card printer's words: the media are cards, the marker supply
// is the ribbon.
constexpr KeywordWords kWords[] = {
    {"media-empty", "no cards", "the card hopper is empty"},
    {"media-needed", "cards needed", "the printer needs cards loaded"},
    {"media-low", "cards low", "the card hopper is running low"},
    {"media-jam", "card jam", "a card is jammed"},
    {"input-tray-missing", "hopper missing", "the card hopper is missing"},
    {"output-tray-missing", "output hopper missing", "the output hopper is missing"},
    {"output-area-almost-full", "output hopper almost full", "the output hopper is almost full"},
    {"output-area-full", "output hopper full", "the output hopper is full"},
    {"door-open", "door open", "a door is open"},
    {"cover-open", "cover open", "the cover is open"},
    {"interlock-open", "interlock open", "an interlock is open"},
    {"marker-supply-low", "ribbon low", "the ribbon is running low"},
    {"marker-supply-empty", "ribbon out", "the ribbon is used up"},
    {"marker-supply-missing", "ribbon missing", "no ribbon is fitted"},
    {"ribbon-low", "ribbon low", "the ribbon is running low"},
    {"ribbon-empty", "ribbon out", "the ribbon is used up"},
    {"ribbon-missing", "ribbon missing", "no ribbon is fitted"},
    {"toner-low", "toner low", "the toner is running low"},
    {"toner-empty", "toner out", "the toner is used up"},
    {"ink-low", "ink low", "the ink is running low"},
    {"ink-empty", "ink out", "the ink is used up"},
    {"marker-waste-almost-full", "waste almost full", "the waste receptacle is almost full"},
    {"marker-waste-full", "waste full", "the waste receptacle is full"},
    {"offline", "offline", "the printer is offline"},
    {"timed-out", "not answering", "the printer stopped answering"},
    {"paused", "paused", "the queue is paused"},
    {"moving-to-paused", "pausing", "the printer is pausing"},
    {"stopped", "stopped", "the printer has stopped"},
    {"stopped-partly", "partly stopped", "part of the printer has stopped"},
    {"shutdown", "shut down", "the printer is shut down"},
    {"spool-area-full", "spool full", "the printer's spool area is full"},
    {"hold-new-jobs", "holding new jobs", "the queue holds new jobs"},
    {"connecting-to-device", "connecting", "the spooler is connecting to the printer"},
    {"other", "needs attention", "the printer needs attention"},
};

const KeywordWords* Find(const std::string& keyword) {
    const std::string base = Base(keyword);
    const auto found =
        std::find_if(std::begin(kWords), std::end(kWords),
                     [&](const KeywordWords& entry) { return base == entry.keyword; });
    return found == std::end(kWords) ? nullptr : found;
}

} // namespace

// The spooler's own keywords without a suffix that are information, as CUPS uses them: "none";
// "connecting-to-device", which a backend sets while it reaches the printer for a job; the
// "cups-" keywords the scheduler and its backends set for themselves ("cups-waiting-for-job-
// completed", "cups-remote-pending", ...), which say what the spooler is doing, not what the
// printer lacks. "hold-new-jobs" (set by cupsdisable --hold) holds new jobs without failing them:
// a warning. Every other keyword without a suffix counts as an error, as IPP has it.
Severity SeverityOf(const std::string& keyword) {
    if (EndsWith(keyword, "-report"))
        return Severity::Report;
    if (EndsWith(keyword, "-warning"))
        return Severity::Warning;
    if (EndsWith(keyword, "-error"))
        return Severity::Error;
    if (keyword == "none" || keyword == "connecting-to-device" || StartsWith(keyword, "cups-"))
        return Severity::Report;
    if (keyword == "hold-new-jobs")
        return Severity::Warning;
    return Severity::Error;
}

std::string WordsFor(const std::string& keyword) {
    const KeywordWords* entry = Find(keyword);
    return entry ? entry->words : keyword;
}

std::string BriefFor(const std::string& keyword) {
    const KeywordWords* entry = Find(keyword);
    return entry ? entry->brief : keyword;
}

Reason ReasonOf(const std::string& keyword) {
    return Reason{keyword, SeverityOf(keyword), WordsFor(keyword)};
}

} // namespace spooler
