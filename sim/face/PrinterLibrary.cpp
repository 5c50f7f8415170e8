// QDXPrinter: the virtual card printer's control library.
#include "face/LibraryCall.h"
#include "qdx_api.h"

using qdxsim::LibraryCall;
using qdxsim::Printers;

extern "C" {

// Both handle and prnType are required. They read 0 when the printer is refused, but a configured
// fault returns before GetHandle runs and leaves them as they were.
QDX_EXPORT int32_t QDX_CALL QDXGetHandle(uint32_t* handle, const char* drvName, int32_t* prnType,
                                         int32_t* errValue) {
    return LibraryCall(__func__, errValue, [&](Printers& printers) {
        return printers.GetHandle(drvName, handle, prnType);
    });
}

QDX_EXPORT int32_t QDX_CALL QDXCloseHandle(uint32_t handle, int32_t* errValue) {
    return LibraryCall(
        __func__, errValue, [&](Printers& printers) { return printers.CloseHandle(handle); },
        qdxsim::OnFault::ReleaseAnyway);
}

// The printer is found from the handle alone, so prnType has no effect. Under a configured fault
// the card still leaves, and a repeated eject may find none.
QDX_EXPORT int32_t QDX_CALL QDXPRNEjectCard(uint32_t handle, int32_t /*prnType*/,
                                            int32_t* errValue) {
    return LibraryCall(
        __func__, errValue, [&](Printers& printers) { return printers.EjectCard(handle); },
        qdxsim::OnFault::ReleaseAnyway);
}

// trksToRead is a bit mask, 1, 2 and 4 for the three tracks, so 5 reads the first and third. Each
// length goes in as the buffer's size and comes back as the number of characters; buffers of
// tracks not asked for may be null.
QDX_EXPORT int32_t QDX_CALL QDXPRNReadMag(uint32_t handle, int32_t /*prnType*/, int32_t trksToRead,
                                          char* trkBuf1, int32_t* trkLen1, char* trkBuf2,
                                          int32_t* trkLen2, char* trkBuf3, int32_t* trkLen3,
                                          int32_t* errValue) {
    return LibraryCall(__func__, errValue, [&](Printers& printers) {
        // Gathered into arrays so that bit t of the mask belongs to index t.
        char* const buffers[3] = {trkBuf1, trkBuf2, trkBuf3};
        int32_t* const lengths[3] = {trkLen1, trkLen2, trkLen3};
        return printers.ReadMag(handle, trksToRead, buffers, lengths);
    });
}

// Takes the same mask as the read. The tracks are null-terminated strings, and a pointer whose bit
// is clear is not looked at.
QDX_EXPORT int32_t QDX_CALL QDXPRNWriteMag(uint32_t handle, int32_t /*prnType*/,
                                           int32_t trksToWrite, const char* trkBuf1,
                                           const char* trkBuf2, const char* trkBuf3,
                                           int32_t* errValue) {
    return LibraryCall(__func__, errValue, [&](Printers& printers) {
        const char* const tracks[3] = {trkBuf1, trkBuf2, trkBuf3};
        return printers.WriteMag(handle, trksToWrite, tracks);
    });
}

QDX_EXPORT int32_t QDX_CALL QDXPRNGetSDKVer(int32_t* major, int32_t* minor, int32_t* engLevel) {
    return qdxsim::VersionCall(__func__, major, minor, engLevel);
}

} // extern "C"
