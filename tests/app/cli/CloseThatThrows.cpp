// Loaded before the card libraries (LD_PRELOAD), the printer library's close throws instead of
// closing, as a driver that breaks down at the end might. Each call is noted, one line with its
// handle, in the file QDX_TEST_CLOSE_LOG names.
#include "qdx_api.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

QDX_EXPORT int32_t QDX_CALL QDXCloseHandle(uint32_t handle, int32_t* /*errValue*/) {
    if (const char* log = std::getenv("QDX_TEST_CLOSE_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%u\n", static_cast<unsigned>(handle));
            std::fclose(file);
        }
    }
    throw std::runtime_error("the driver broke down while closing");
}
