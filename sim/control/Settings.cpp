/*
 * Turns the text of environment variables into one Settings object. ParseSettings walks the table
 * that SettingVariables returns, looks each name up through the caller's env function and hands
 * the raw text to that row's Apply function. An Apply function checks the text and writes its own
 * part of Settings; where it rejects something, it adds a sentence to problems and the default or
 * earlier value stands, so one bad value does not stop the rest. The output folder is the
 * exception in reading further variables, and if need be the user database, for its default.
 */
#include "control/Settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <limits>
#include <pwd.h>
#include <unistd.h>

namespace qdxsim {
namespace {

// Both limits are also written out in the problem texts of ApplyDelay and ApplyJobSeconds, so a
// changed limit needs its sentence changed too.
constexpr int kMaxDelayMs = 60000;
constexpr int kMaxJobSeconds = 3600;

// Pieces are trimmed of spaces and tabs, and those with nothing left are dropped: "a; ;b;" split
// at ';' gives "a" and "b", and an empty text gives an empty list. Callers therefore never see an
// empty entry.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further separator, find gives npos, which min turns into the text's length;
        // start then becomes length + 1 and ends the loop.
        const size_t end = std::min(text.find(separator, start), text.size());
        std::string part = text.substr(start, end - start);
        const auto first = part.find_first_not_of(" \t");
        const auto last = part.find_last_not_of(" \t");
        if (first != std::string::npos)
            parts.push_back(part.substr(first, last - first + 1));
        start = end + 1;
    }
    return parts;
}

// The whole text must be the number: "12x", " 12", "+12" and a value too large for Int all fail.
// On "12x" value has already become 12 when false is returned, so callers may use it only after
// true.
template <typename Int> bool ParseInt(const std::string& text, Int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Empty when no home is known: a guessed shared folder (/tmp) is one another account can prepare.
std::filesystem::path DefaultOutputDir(const EnvLookup& env, const AccountHomeLookup& accountHome,
                                       std::vector<std::string>& problems) {
    // The variable counts only as an absolute path; a relative or empty one is passed over without
    // a problem text, and HOME decides.
    const char* state = env("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::filesystem::path(state) / "qdx-virtual-printer";
    std::string home;
    // The user database is asked only when HOME is unset or empty, and its answer is used only
    // when it is an absolute path.
    if (const char* variable = env("HOME"); variable && *variable)
        home = variable;
    else if (std::optional<std::string> account = accountHome();
             account && !account->empty() && account->front() == '/')
        home = *account;
    if (home.empty()) {
        problems.push_back(
            "no output folder: HOME is not set and the user database gives user id " +
            std::to_string(geteuid()) + " no home folder; set QDX_SIM_OUTPUT");
        return {};
    }
    return std::filesystem::path(home) / ".local" / "state" / "qdx-virtual-printer";
}

// Each entry stands alone: a bad one is reported and skipped while its neighbours still take
// effect. "QDXPRNReadMag=-5@3" becomes function QDXPRNReadMag, code -5, call number 3; without
// "@3" the call number stays 0, meaning every call. Entries for the same function are all kept, in
// the order written.
void ParseFaults(const std::string& value, Settings& settings, std::vector<std::string>& problems) {
    const auto& names = LibraryFunctionNames();
    for (const std::string& entry : Split(value, ';')) {
        const auto bad = [&](const std::string& why) {
            std::string problem = "QDX_SIM_FAIL entry '";
            problem += entry;
            problem += "' ignored: ";
            problem += why;
            problems.push_back(std::move(problem));
        };
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) {
            bad("expected Function=code or Function=code@n");
            continue;
        }
        FaultRule rule;
        rule.function = entry.substr(0, eq);
        std::string code = entry.substr(eq + 1);
        if (const size_t at = code.find('@'); at != std::string::npos) {
            if (!ParseInt(code.substr(at + 1), rule.callNumber) || rule.callNumber < 1) {
                bad("the call number after @ must be a whole number from 1");
                continue;
            }
            // The "@n" part is cut off before the code is parsed, because ParseInt refuses any
            // text left after the number.
            code.resize(at);
        }
        // The name must match the list exactly, case included; a space before '=' stays part of
        // the name and makes it unknown.
        if (std::find(names.begin(), names.end(), rule.function) == names.end()) {
            bad("no library function is called '" + rule.function + "'");
            continue;
        }
        if (!ParseInt(code, rule.code)) {
            bad("the error code must be a 32-bit whole number");
            continue;
        }
        settings.faults.push_back(rule);
    }
}

// Entries are applied from left to right, so a later valid one for the same track replaces an
// earlier one, while a rejected one leaves the slot as it was.
void ParseStripe(const std::string& value, Settings& settings, std::vector<std::string>& problems) {
    for (const std::string& entry : Split(value, ';')) {
        const size_t eq = entry.find('=');
        // With no '=' eq is npos and substr gives the whole entry: "2" names track 2 with an empty
        // fault, which the last branch reports.
        const std::string track = entry.substr(0, eq);
        const std::string fault = eq == std::string::npos ? "" : entry.substr(eq + 1);
        if (track != "1" && track != "2" && track != "3") {
            problems.push_back("QDX_SIM_STRIPE entry '" + entry +
                               "' ignored: expected a track 1, 2 or 3, '=' and corrupt or blank");
            continue;
        }
        // The check above leaves just "1", "2" or "3", so the index stays within the array: '3' -
        // '1' is 2, the last slot.
        StripeFault& slot = settings.stripe[static_cast<size_t>(track[0] - '1')];
        if (fault == "corrupt")
            slot = StripeFault::Corrupt;
        else if (fault == "blank")
            slot = StripeFault::Blank;
        else
            problems.push_back("QDX_SIM_STRIPE entry '" + entry +
                               "' ignored: a track reads back corrupt or blank");
    }
}

} // namespace

std::optional<std::string> EffectiveUsersHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 when the system has no fixed size; 4096 is then only a starting size,
    // since the loop below grows the buffer as needed.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    int error;
    // ERANGE means the record did not fit. The buffer doubles and the call is made again, with its
    // data and size read afresh because resize may move it.
    while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // An account without an entry is not an error to getpwuid_r: it returns 0 and leaves found
    // null, so both are tested.
    if (error != 0 || !found || !found->pw_dir)
        return std::nullopt;
    // pw_dir points into the local buffer, so the text has to be copied before returning.
    return std::string(found->pw_dir);
}

// ParseFaults accepts only names from this list, so a function missing here cannot be given a
// fault through QDX_SIM_FAIL.
const std::vector<std::string>& LibraryFunctionNames() {
    static const std::vector<std::string> names = {
        "QDXGetHandle",        "QDXCloseHandle",      "QDXPRNEjectCard",      "QDXPRNReadMag",
        "QDXPRNWriteMag",      "QDXPRNGetSDKVer",     "QDXGDIInitGraphics",   "QDXGDIDrawText",
        "QDXGDIDrawLine",      "QDXGDIDrawImageRect", "QDXGDIDrawBarCode",    "QDXGDIPrintGraphics",
        "QDXGDIClearGraphics", "QDXGDICloseGraphics", "QDXGDIIsPrinterReady", "QDXGDIGetSDKVer"};
    return names;
}

namespace {

void ApplyOutput(const char* output, const SettingSources& sources, Settings& settings,
                 std::vector<std::string>& problems) {
    // An empty value counts as unset. The default is worked out only when it is needed, so a named
    // folder raises no problem about a missing home.
    if (output && *output)
        settings.outputDir = output;
    else
        settings.outputDir = DefaultOutputDir(sources.env, sources.accountHome, problems);
}

void ApplyOffline(const char* offline, const SettingSources&, Settings& settings,
                  std::vector<std::string>&) {
    // Set but empty gives the same empty list as unset.
    if (offline)
        settings.offline = Split(offline, ';');
}

void ApplyFaults(const char* faults, const SettingSources&, Settings& settings,
                 std::vector<std::string>& problems) {
    if (faults)
        ParseFaults(faults, settings, problems);
}

void ApplyStripe(const char* stripe, const SettingSources&, Settings& settings,
                 std::vector<std::string>& problems) {
    if (stripe)
        ParseStripe(stripe, settings, problems);
}

void ApplyDelay(const char* delay, const SettingSources&, Settings& settings,
                std::vector<std::string>& problems) {
    if (delay && *delay) {
        int ms = 0;
        // Zero is allowed and means no delay; a rejected value leaves delayMs at its default.
        if (ParseInt(std::string(delay), ms) && ms >= 0 && ms <= kMaxDelayMs)
            settings.delayMs = ms;
        else
            problems.push_back(std::string("QDX_SIM_DELAY_MS '") + delay +
                               "' ignored: expected milliseconds from 0 to 60000");
    }
}

void ApplySpool(const char* spool, const SettingSources&, Settings& settings,
                std::vector<std::string>& problems) {
    if (spool && *spool) {
        const std::string value = spool;
        // The text is compared untrimmed, so " 1" or "true" is reported and spool keeps its
        // default.
        if (value == "1" || value == "0")
            settings.spool = value == "1";
        else
            problems.push_back("QDX_SIM_SPOOL '" + value + "' ignored: expected 1 or 0");
    }
}

void ApplyJobSeconds(const char* seconds, const SettingSources&, Settings& settings,
                     std::vector<std::string>& problems) {
    if (seconds && *seconds) {
        int value = 0;
        // Unlike the delay, zero is refused here: a job gets at least one second.
        if (ParseInt(std::string(seconds), value) && value >= 1 && value <= kMaxJobSeconds)
            settings.jobSeconds = value;
        else
            problems.push_back(std::string("QDX_SIM_JOB_SECONDS '") + seconds +
                               "' ignored: expected seconds from 1 to 3600");
    }
}

// An absolute path, or a problem named after its variable.
void ApplyAbsolutePath(const char* variable, const char* file, std::filesystem::path& setting,
                       std::vector<std::string>& problems) {
    if (file && *file) {
        if (*file == '/')
            setting = file;
        else
            problems.push_back(std::string(variable) + " '" + file +
                               "' ignored: expected an absolute path");
    }
}

void ApplyMessages(const char* file, const SettingSources&, Settings& settings,
                   std::vector<std::string>& problems) {
    ApplyAbsolutePath("QDX_SIM_MESSAGES", file, settings.messagesFile, problems);
}

// A list, so that the program's own file and one the operator named are both watched.
void ApplyStopWaiting(const char* files, const SettingSources&, Settings& settings,
                      std::vector<std::string>& problems) {
    if (!files)
        return;
    // Every piece is checked by itself: "/run/a:b" keeps /run/a and reports b. A path containing
    // ':' cannot be given, since it would be split there.
    for (const std::string& file : Split(files, ':')) {
        // Declared anew for each piece, so that a rejected one leaves it empty and is skipped
        // below.
        std::filesystem::path path;
        ApplyAbsolutePath("QDX_SIM_STOP_WAITING", file.c_str(), path, problems);
        if (!path.empty())
            settings.stopWaitingFiles.push_back(path);
    }
}

void ApplyCupsServer(const char* server, const SettingSources&, Settings& settings,
                     std::vector<std::string>&) {
    // Taken without a check; an empty value equals the default, for which Scheduler::Open passes
    // libcups a null server.
    if (server)
        settings.cupsServer = server;
}

} // namespace

// A new variable needs a row here to be applied. Rows that leave out the last field do not restart
// the call numbers; QDX_SIM_FAIL alone does.
SettingTable SettingVariables() {
    static const SettingVariable variables[] = {
        {"QDX_SIM_OUTPUT", ApplyOutput},
        {"QDX_SIM_OFFLINE", ApplyOffline},
        {"QDX_SIM_FAIL", ApplyFaults, true},
        {"QDX_SIM_STRIPE", ApplyStripe},
        {"QDX_SIM_DELAY_MS", ApplyDelay},
        {"QDX_SIM_SPOOL", ApplySpool},
        {"QDX_SIM_JOB_SECONDS", ApplyJobSeconds},
        {"QDX_SIM_MESSAGES", ApplyMessages},
        {"QDX_SIM_STOP_WAITING", ApplyStopWaiting},
        {"CUPS_SERVER", ApplyCupsServer},
        {"XDG_STATE_HOME", nullptr}, // the output folder's default
        {"HOME", nullptr},           // the output folder's default
    };
    return {variables, std::size(variables)};
}

Settings ParseSettings(const EnvLookup& env, std::vector<std::string>& problems,
                       const AccountHomeLookup& accountHome) {
    // Holds references to the two lookups, so it must not outlive this call; the Apply functions
    // use it only while they run.
    const SettingSources sources{env, accountHome};
    Settings settings;
    for (const SettingVariable& variable : SettingVariables()) {
        // Rows without an apply function are passed over; DefaultOutputDir looks those variables
        // up itself.
        if (variable.apply)
            variable.apply(env(variable.name), sources, settings, problems);
    }
    return settings;
}

} // namespace qdxsim
