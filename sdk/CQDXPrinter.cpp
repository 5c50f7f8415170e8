#include "CQDXPrinter.h"

#include "qdx_api.h"

namespace {
const char* Text(const uint8_t* bytes) {
    return reinterpret_cast<const char*>(bytes);
}
char* Buffer(uint8_t* bytes) {
    return reinterpret_cast<char*>(bytes);
}
} // namespace

TQDXPrinter::~TQDXPrinter() {
    int32_t errValue = 0;
    try {
        Close(errValue);
    } catch (...) {
        // A destructor reports nothing.
    }
}

void TQDXPrinter::GetSDKVer(int32_t& major, int32_t& minor, int32_t& engLevel) {
    QDXPRNGetSDKVer(&major, &minor, &engLevel);
}

int32_t TQDXPrinter::Open(const uint8_t* drvName, int32_t& errValue) {
    if (_handleOpen) {
        // Forgotten before the close: whatever happens next, this value never reaches the library
        // again.
        const uint32_t replaced = _handle;
        _handleOpen = false;
        _handle = 0;
        int32_t closeError = 0;
        QDXCloseHandle(replaced, &closeError);
    }
    _handle = 0;
    const int32_t result = QDXGetHandle(&_handle, Text(drvName), &_prnType, &errValue);
    // A handle the library wrote is closed later even when it reported failure; a failed call that
    // wrote none leaves nothing to close.
    _handleOpen = result == 1 || _handle != 0;
    return result;
}

int32_t TQDXPrinter::Close(int32_t& errValue) {
    _prnType = 0;
    if (!_handleOpen)
        return 1;
    _handleOpen = false;
    return QDXCloseHandle(_handle, &errValue);
}

int32_t TQDXPrinter::EjectCard(int32_t errValue) {
    return QDXPRNEjectCard(_handle, _prnType, &errValue);
}

int32_t TQDXPrinter::ReadMag(int32_t trksToRead, uint8_t* trkBuf1, uint8_t* trkBuf2,
                             uint8_t* trkBuf3, int32_t& errValue) {
    int32_t trkLen1 = MAG_BUFFER_SIZE;
    int32_t trkLen2 = MAG_BUFFER_SIZE;
    int32_t trkLen3 = MAG_BUFFER_SIZE;
    return QDXPRNReadMag(_handle, _prnType, trksToRead, Buffer(trkBuf1), &trkLen1, Buffer(trkBuf2),
                         &trkLen2, Buffer(trkBuf3), &trkLen3, &errValue);
}

int32_t TQDXPrinter::WriteMag(int32_t trksToWrite, const uint8_t* trkBuf1, const uint8_t* trkBuf2,
                              const uint8_t* trkBuf3, int32_t& errValue) {
    return QDXPRNWriteMag(_handle, _prnType, trksToWrite, Text(trkBuf1), Text(trkBuf2),
                          Text(trkBuf3), &errValue);
}
