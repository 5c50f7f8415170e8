// The virtual printer's settings, taken from QDX_SIM_* environment variables.
#ifndef QDXSIM_SETTINGS_H
#define QDXSIM_SETTINGS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qdxsim {

// A library function made to fail: every call, or only its n-th call.
struct FaultRule {
    std::string function;
    int32_t code = 0;
    int callNumber = 0; // 0: every call
};

enum class StripeFault { None, Corrupt, Blank };

struct Settings {
    std::filesystem::path outputDir;
    std::vector<std::string> offline;
    std::vector<FaultRule> faults;
    std::array<StripeFault, 3> stripe{StripeFault::None, StripeFault::None, StripeFault::None};
    int delayMs = 0;
    bool spool = false;     // QDX_SIM_SPOOL: each card also goes to the CUPS queue of its name
    std::string cupsServer; // CUPS_SERVER as the rest of the program sees it; "" for CUPS's default
    int jobSeconds = 120;   // QDX_SIM_JOB_SECONDS: how long a spooled card may take to print
    std::filesystem::path messagesFile; // QDX_SIM_MESSAGES: also receives what the operator is told
    // QDX_SIM_STOP_WAITING: absolute paths separated by ':'; once a file is at any of them, a
    // spooled card waits for its scheduler no more
    std::vector<std::filesystem::path> stopWaitingFiles;
};

// Looks a variable up; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;
// The home folder the user database gives the account; nullopt when there is none.
using AccountHomeLookup = std::function<std::optional<std::string>()>;

// The effective user's home folder from the user database.
std::optional<std::string> EffectiveUsersHome();

// Malformed values are left out and described in problems, one text each. Without HOME the
// default output folder is under the account's home; with no home anywhere there is no output
// folder (an empty path), and problems says why.
Settings ParseSettings(const EnvLookup& env, std::vector<std::string>& problems,
                       const AccountHomeLookup& accountHome = EffectiveUsersHome);

// Where the settings come from: the environment, and the user database for the default folder.
struct SettingSources {
    const EnvLookup& env;
    const AccountHomeLookup& accountHome;
};

// One environment variable the settings are read from.
struct SettingVariable {
    const char* name;
    // What its value (nullptr when unset) does to the settings; nullptr for a variable that only
    // another one's default reads.
    void (*apply)(const char* value, const SettingSources& sources, Settings& settings,
                  std::vector<std::string>& problems);
    // Call numbers ("@n") count again from when this variable takes a new value.
    bool restartsCallNumbers = false;
};

// The one table of every variable the virtual printer reads, in the order they are applied. A
// constant array: it is still there while static objects are destroyed, when the cards still in a
// printer leave at unload.
struct SettingTable {
    const SettingVariable* first;
    size_t count;
    const SettingVariable* begin() const { return first; }
    const SettingVariable* end() const { return first + count; }
};
SettingTable SettingVariables();

// The names of the sixteen library functions.
const std::vector<std::string>& LibraryFunctionNames();

} // namespace qdxsim

#endif
