// Recording fake of QDXPrinter.
#include "FakeQdxCore.h"
#include "qdx_api.h"

#include <algorithm>
#include <cstring>

using namespace fakeqdx;

namespace {

constexpr int32_t kDefaultPrinterType = 2;

// On entry *length is the buffer's capacity, on return the number of bytes copied. The closing 0
// is written only if room is left: with a capacity of 4, "AB" gives two bytes, a 0 and length 2,
// while "ABCDEF" gives "ABCD", no 0 and length 4. A null pointer or a capacity of 0 or less leaves
// buffer and length as they were.
void FillReadBuffer(char* buffer, int32_t* length, const std::string& track) {
    if (!buffer || !length || *length <= 0)
        return;
    const size_t capacity = static_cast<size_t>(*length);
    const size_t copied = std::min(track.size(), capacity);
    std::memcpy(buffer, track.data(), copied);
    if (copied < capacity)
        buffer[copied] = 0;
    *length = static_cast<int32_t>(copied);
}

} // namespace

extern "C" {

QDX_EXPORT int32_t QDX_CALL QDXGetHandle(uint32_t* handle, const char* drvName, int32_t* prnType,
                                         int32_t* errValue) {
    const Response r = Record({"QDXGetHandle",
                               {QDX_ARG(Address, handle), QDX_ARG(Text, drvName),
                                QDX_ARG(Address, prnType), QDX_ARG(Address, errValue)}},
                              errValue);
    // Record has already counted this call, so the first one since Reset yields 0x101 and the next
    // 0x102. Handle and printer type are written before Finish, so the caller gets them even when
    // the scripted result is 0 or the call throws.
    if (handle && r.writesHandle)
        *handle = r.handle.value_or(0x100u + static_cast<uint32_t>(Count("QDXGetHandle")));
    if (prnType)
        *prnType = r.prnType.value_or(kDefaultPrinterType);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXCloseHandle(uint32_t handle, int32_t* errValue) {
    // Open handles are not tracked: the number is only logged, so closing the same one twice gives
    // the default result both times.
    const Response r =
        Record({"QDXCloseHandle", {QDX_ARG(Int, handle), QDX_ARG(Address, errValue)}}, errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXPRNEjectCard(uint32_t handle, int32_t prnType, int32_t* errValue) {
    const Response r =
        Record({"QDXPRNEjectCard",
                {QDX_ARG(Int, handle), QDX_ARG(Int, prnType), QDX_ARG(Address, errValue)}},
               errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXPRNReadMag(uint32_t handle, int32_t prnType, int32_t trksToRead,
                                          char* trkBuf1, int32_t* trkLen1, char* trkBuf2,
                                          int32_t* trkLen2, char* trkBuf3, int32_t* trkLen3,
                                          int32_t* errValue) {
    Call call{"QDXPRNReadMag",
              {QDX_ARG(Int, handle), QDX_ARG(Int, prnType), QDX_ARG(Int, trksToRead),
               QDX_ARG(Address, trkBuf1), QDX_ARG(Address, trkLen1), QDX_ARG(Address, trkBuf2),
               QDX_ARG(Address, trkLen2), QDX_ARG(Address, trkBuf3), QDX_ARG(Address, trkLen3),
               QDX_ARG(Address, errValue)}};
    // The lengths are saved before FillReadBuffer overwrites them, since the logged arguments hold
    // only their addresses. A null length pointer is logged as -1.
    call.readLengthsIn = {trkLen1 ? *trkLen1 : -1, trkLen2 ? *trkLen2 : -1,
                          trkLen3 ? *trkLen3 : -1};
    const Response r = Record(call, errValue);
    char* buffers[3] = {trkBuf1, trkBuf2, trkBuf3};
    int32_t* lengths[3] = {trkLen1, trkLen2, trkLen3};
    // Bit t of the mask stands for track t + 1, so a mask of 5 fills the first and third buffers
    // and leaves the second alone.
    for (int t = 0; t < 3; ++t) {
        if (trksToRead & (1 << t))
            FillReadBuffer(buffers[t], lengths[t], r.tracks[t].value_or(LastWrittenTracks()[t]));
    }
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXPRNWriteMag(uint32_t handle, int32_t prnType, int32_t trksToWrite,
                                           const char* trkBuf1, const char* trkBuf2,
                                           const char* trkBuf3, int32_t* errValue) {
    const Response r =
        Record({"QDXPRNWriteMag",
                {QDX_ARG(Int, handle), QDX_ARG(Int, prnType), QDX_ARG(Int, trksToWrite),
                 QDX_ARG(Text, trkBuf1), QDX_ARG(Text, trkBuf2), QDX_ARG(Text, trkBuf3),
                 QDX_ARG(Address, errValue)}},
               errValue);
    const char* tracks[3] = {trkBuf1, trkBuf2, trkBuf3};
    // A write scripted to fail keeps the tracks of the write before it. A successful one replaces
    // all three: with a mask of 2, tracks 1 and 3 become empty, as does a selected track passed as
    // null.
    if (r.result != 0) {
        for (int t = 0; t < 3; ++t)
            LastWrittenTracks()[t] = (trksToWrite & (1 << t)) && tracks[t] ? tracks[t] : "";
    }
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXPRNGetSDKVer(int32_t* major, int32_t* minor, int32_t* engLevel) {
    // __func__ makes the exported name the key for the log and for Script. There is no error code
    // here.
    return RecordVersion(__func__, major, minor, engLevel);
}

} // extern "C"
