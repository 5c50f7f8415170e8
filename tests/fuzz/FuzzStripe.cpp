// Stripe data per track: writes all or nothing, reads never pass the capacity, and what was written
// reads back unchanged.
#include "FuzzInput.h"
#include "qdx_api.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int32_t mask = in.Byte() % 9; // 8 is refused
    const int32_t capacity = static_cast<int8_t>(in.Byte());
    std::string tracks[3] = {in.Text(), in.Text(), in.Text()};

    static uint32_t handle = 0;
    static int32_t type = 0;
    int32_t err = 0;
    if (!handle && !QDXGetHandle(&handle, "Fuzz stripe", &type, &err))
        abort();
    const int32_t written = QDXPRNWriteMag(handle, type, mask, tracks[0].c_str(), tracks[1].c_str(),
                                           tracks[2].c_str(), &err);
    if (written != (err == 0 ? 1 : 0))
        abort();

    // Exactly the capacity on the heap: the sanitizer sees a single byte written past it.
    const size_t bytes = capacity > 0 ? static_cast<size_t>(capacity) : 1;
    std::vector<char> b1(bytes), b2(bytes), b3(bytes);
    int32_t len[3] = {capacity, capacity, capacity};
    QDXPRNReadMag(handle, type, 7, b1.data(), &len[0], b2.data(), &len[1], b3.data(), &len[2],
                  &err);

    char big[3][128];
    int32_t bigLen[3] = {128, 128, 128};
    if (!QDXPRNReadMag(handle, type, 7, big[0], &bigLen[0], big[1], &bigLen[1], big[2], &bigLen[2],
                       &err))
        abort();
    for (int t = 0; t < 3; ++t)
        if (written && (mask & (1 << t)) && tracks[t] != big[t])
            abort();
    return 0;
}
