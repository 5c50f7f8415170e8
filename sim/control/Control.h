// The virtual printer as a test instrument: its settings as the environment holds them, the faults
// and delays they inject into the library calls, and how often each call was made and ended how.
#ifndef QDXSIM_CONTROL_H
#define QDXSIM_CONTROL_H

#include "control/Settings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qdxsim {

class Control {
public:
    static Control& Instance();

    // Applies the settings to a call about to run: waits the configured delay, then returns the
    // error code the call must fail with, if any.
    std::optional<int32_t> BeginCall(const char* function);
    // Records the error code a call ended with.
    void EndCall(const char* function, int32_t code);

    // The settings as the environment holds them now, read at each call so that a test may change
    // them between calls; the same object for as long as none of their variables changes.
    std::shared_ptr<const Settings> CurrentSettings();

    // How often a library function has been called in this process.
    int CallCount(const std::string& function);
    // How many calls to a function ended with an error code (kOk for the successful ones).
    int CallsEndedWith(const std::string& function, int32_t code);

    // For tests: the counts start again and the settings are read anew, as in a new process.
    void Reset();

private:
    Control() = default;
    const std::shared_ptr<const Settings>& SettingsUnderLock();

    std::mutex _mutex;
    std::vector<std::string> _rawSettings; // as SettingVariables() lists them
    std::shared_ptr<const Settings> _settings;
    std::set<std::string> _reportedProblems;
    std::map<std::string, int> _callCounts; // since the fault list took effect
    std::map<std::string, int> _totalCalls;
    std::map<std::pair<std::string, int32_t>, int> _endings;
};

} // namespace qdxsim

#endif
