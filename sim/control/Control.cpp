/*
 * Keeps the settings read from the environment, picks the delay and fault they set for a call, and
 * counts calls and their results. BeginCall brings the settings up to date before it counts the
 * call, and EndCall records the code it ended with. One mutex guards it all; changed settings
 * become a new object instead of overwriting the old one.
 */
#include "control/Control.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace qdxsim {
namespace {

// Entries follow the order of SettingVariables, and CallNumbersRestart matches them by that
// position.
std::vector<std::string> ReadRawSettings() {
    std::vector<std::string> raw;
    for (const SettingVariable& variable : SettingVariables()) {
        const char* value = std::getenv(variable.name);
        raw.push_back(value ? std::string("=") + value : std::string()); // unset differs from ""
    }
    return raw;
}

// Whether a variable that restarts the call numbers took another value.
bool CallNumbersRestart(const std::vector<std::string>& before,
                        const std::vector<std::string>& now) {
    size_t i = 0;
    for (const SettingVariable& variable : SettingVariables()) {
        // An empty list means nothing was read before; testing that first keeps before[i] within
        // range.
        if (variable.restartsCallNumbers && (before.empty() || before[i] != now[i]))
            return true;
        // Counts the variables that restart nothing as well, to stay in step with both lists.
        ++i;
    }
    return false;
}

} // namespace

Control& Control::Instance() {
    static Control control;
    return control;
}

// Expects the lock held. The reference is to the member itself, so copy the pointer if the
// settings are needed after the lock is released.
const std::shared_ptr<const Settings>& Control::SettingsUnderLock() {
    std::vector<std::string> raw = ReadRawSettings();
    if (_settings && raw == _rawSettings)
        return _settings;
    if (!_settings || CallNumbersRestart(_rawSettings, raw))
        _callCounts.clear(); // "@n" counts from when the fault list took effect
    std::vector<std::string> problems;
    _settings = std::make_shared<const Settings>(
        ParseSettings([](const char* name) { return std::getenv(name); }, problems));
    for (const std::string& problem : problems) {
        if (_reportedProblems.insert(problem).second)
            std::cerr << "qdx-virtual-printer: " << problem << std::endl;
    }
    _rawSettings = std::move(raw);
    return _settings;
}

// The pointer is copied before the lock is released, so the caller's settings stay alive and
// unchanged when a later call replaces them.
std::shared_ptr<const Settings> Control::CurrentSettings() {
    std::lock_guard<std::mutex> lock(_mutex);
    return SettingsUnderLock();
}

std::optional<int32_t> Control::BeginCall(const char* function) {
    int delayMs = 0;
    std::optional<int32_t> fault;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const Settings& settings = *SettingsUnderLock();
        delayMs = settings.delayMs;
        ++_totalCalls[function];
        const int n = ++_callCounts[function];
        // Later rules override earlier ones: with a rule for number 0 followed by one for number
        // 2, the second call gets the second rule's code and the others the first's.
        for (const FaultRule& rule : settings.faults) {
            if (rule.function == function && (rule.callNumber == 0 || rule.callNumber == n))
                fault = rule.code;
        }
    }
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    return fault;
}

void Control::EndCall(const char* function, int32_t code) {
    std::lock_guard<std::mutex> lock(_mutex);
    ++_endings[{function, code}];
}

int Control::CallsEndedWith(const std::string& function, int32_t code) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _endings.find({function, code});
    return it == _endings.end() ? 0 : it->second;
}

int Control::CallCount(const std::string& function) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _totalCalls.find(function);
    return it == _totalCalls.end() ? 0 : it->second;
}

void Control::Reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _callCounts.clear();
    _totalCalls.clear();
    _endings.clear();
    // Without settings the next call parses them again even if the environment is the same, while
    // problems already printed stay known.
    _settings.reset();
}

} // namespace qdxsim
