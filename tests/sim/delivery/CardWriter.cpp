// A process that prints cards on the virtual printer, for tests that need several writers at once
// (other processes, other PID namespaces): card-writer PRINTER COUNT prints COUNT one-sided cards,
// says on standard error which call failed with which code, and exits 1 if any did.
#include "qdx_api.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs one library call, given the error code's address; says what failed.
template <typename Call> bool Run(const char* name, int card, Call call) {
    int32_t err = -1;
    if (call(&err) == 1)
        return true;
    std::fprintf(stderr, "card %d: %s failed with %d\n", card, name, err);
    return false;
}

bool PrintCard(const char* printer, int card) {
    uint32_t hDC = 0;
    if (!Run("QDXGDIInitGraphics", card,
             [&](int32_t* err) { return QDXGDIInitGraphics(printer, &hDC, err); }))
        return false;
    bool ok = Run("QDXGDIDrawLine", card,
                  [](int32_t* err) { return QDXGDIDrawLine(0, 0, 1000, 600, 0, 5.0f, err); });
    ok = Run("QDXGDIPrintGraphics", card,
             [&](int32_t* err) { return QDXGDIPrintGraphics(hDC, err); }) &&
         ok;
    return Run("QDXGDICloseGraphics", card,
               [&](int32_t* err) { return QDXGDICloseGraphics(hDC, err); }) &&
           ok;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc == 3 ? std::atoi(argv[2]) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: card-writer PRINTER COUNT\n");
        return 2;
    }
    int failed = 0;
    for (int card = 1; card <= count; ++card)
        failed += PrintCard(argv[1], card) ? 0 : 1;
    return failed == 0 ? 0 : 1;
}
