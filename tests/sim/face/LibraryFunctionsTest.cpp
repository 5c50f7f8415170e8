// The one list of the libraries' sixteen functions, which the settings check fault rules against,
// is what the libraries export and what our .def files give the Windows import libraries.
#include "control/Settings.h"

#include <dlfcn.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The names after EXPORTS, without their __stdcall argument sizes.
std::set<std::string> DefExports(const std::string& file) {
    std::ifstream in(file);
    std::set<std::string> names;
    std::string line;
    bool exports = false;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == ';')
            continue;
        const std::string word = line.substr(start, line.find_first_of(" \t@\r", start) - start);
        if (word == "EXPORTS")
            exports = true;
        else if (exports)
            names.insert(word);
    }
    return names;
}

} // namespace

TEST(LibraryFunctions, TheOneListIsWhatTheDefFilesAndTheLibrariesExport) {
    const auto& list = qdxsim::LibraryFunctionNames();
    const std::set<std::string> names(list.begin(), list.end());
    EXPECT_EQ(names.size(), 16u);
    EXPECT_EQ(list.size(), names.size()) << "a name is listed twice";

    std::set<std::string> defined = DefExports(QDX_SOURCE_DIR "/sdk/windows/QDXPrinter.def");
    const std::set<std::string> graphics =
        DefExports(QDX_SOURCE_DIR "/sdk/windows/QDXGraphics.def");
    EXPECT_EQ(defined.size(), 6u);
    EXPECT_EQ(graphics.size(), 10u);
    defined.insert(graphics.begin(), graphics.end());
    EXPECT_EQ(defined, names);

    for (const std::string& name : list)
        EXPECT_NE(dlsym(RTLD_DEFAULT, name.c_str()), nullptr) << name << " is not exported";
}
