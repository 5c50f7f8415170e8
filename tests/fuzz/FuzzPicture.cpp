// Picture files from outside: decoded and drawn, or refused with an error code.
#include "qdx_api.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initializer runs once, so every input in this process reuses one file, and mkstemp gives
    // each process its own.
    static const std::string file = [] {
        char path[] = "/tmp/qdx-fuzz-picture-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            abort();
        close(fd);
        return std::string(path);
    }();
    // Opening with "wb" empties the file, so a short input keeps no tail of a longer one.
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        abort();
    std::fwrite(data, 1, size, out);
    // Closing flushes the bytes, which must happen before the library opens the file.
    std::fclose(out);

    static uint32_t hDC = 0;
    int32_t err = 0;
    if (!hDC && !QDXGDIInitGraphics("Fuzz picture", &hDC, &err))
        abort();
    QDXGDIClearGraphics(&err);
    const int32_t result = QDXGDIDrawImageRect(file.c_str(), 30, 30, 200, 150, &err);
    if (result != (err == 0 ? 1 : 0))
        abort();
    return 0;
}
