// Printer names from outside: a card printed on any name lands inside the output folder.
#include "FuzzInput.h"
#include "qdx_api.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path root = [] {
        char path[] = "/tmp/qdx-fuzz-names-XXXXXX";
        if (!mkdtemp(path))
            abort();
        setenv("QDX_SIM_OUTPUT", (fs::path(path) / "out").c_str(), 1);
        return fs::path(path);
    }();
    FuzzInput in(data, size);
    const std::string name = in.Text();

    uint32_t hDC = 0;
    int32_t err = 0;
    if (QDXGDIInitGraphics(name.c_str(), &hDC, &err)) {
        QDXGDIPrintGraphics(hDC, &err);
        QDXGDICloseGraphics(hDC, &err);
    }
    // Everything written is below root/out, one printer folder deep, one card folder below it.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "out")
            abort();
    std::error_code ec;
    for (const auto& printer : fs::directory_iterator(root / "out", ec)) {
        if (!printer.is_directory() || printer.is_symlink())
            abort();
        fs::remove_all(printer.path());
    }
    return 0;
}
