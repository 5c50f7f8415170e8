// The QDX_SIM_* settings from outside: parsed or reported, never a crash; a parsed fault names a
// library function, a parsed delay and job time stay in range, only "1" turns spooling on and the
// messages file is an absolute path or none.
#include "FuzzInput.h"
#include "control/Settings.h"

#include <algorithm>
#include <cstdlib>
#include <map>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    std::map<std::string, std::string> env;
    for (const char* name :
         {"QDX_SIM_OUTPUT", "QDX_SIM_OFFLINE", "QDX_SIM_FAIL", "QDX_SIM_STRIPE", "QDX_SIM_DELAY_MS",
          "HOME", "XDG_STATE_HOME", "QDX_SIM_SPOOL", "QDX_SIM_JOB_SECONDS", "QDX_SIM_MESSAGES"})
        env[name] = in.Text();
    std::vector<std::string> problems;
    const qdxsim::Settings settings = qdxsim::ParseSettings(
        [&](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() || it->second.empty() ? nullptr : it->second.c_str();
        },
        problems);
    const auto& names = qdxsim::LibraryFunctionNames();
    for (const auto& rule : settings.faults)
        if (std::find(names.begin(), names.end(), rule.function) == names.end() ||
            rule.callNumber < 0)
            abort();
    if (settings.delayMs < 0 || settings.delayMs > 60000 || settings.outputDir.empty())
        abort();
    if (settings.spool != (env["QDX_SIM_SPOOL"] == "1")) // spooling only when asked for exactly
        abort();
    if (settings.jobSeconds < 1 || settings.jobSeconds > 3600)
        abort();
    if (!settings.messagesFile.empty() && !settings.messagesFile.is_absolute())
        abort();
    return 0;
}
