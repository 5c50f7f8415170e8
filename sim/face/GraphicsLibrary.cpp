// QDXGraphics: the virtual card printer's graphics library.
#include "draw/CardCanvas.h"
#include "face/LibraryCall.h"
#include "qdx_api.h"

#include <string>

using qdxsim::CardCanvas;
using qdxsim::LibraryCall;
using qdxsim::Printers;

namespace {
// A required text that is missing fails the call before anything is drawn.
constexpr int32_t kMissingText = qdxsim::kNullArgument;
} // namespace

extern "C" {

// Opens a graphics context on the named printer and writes its number to hDC, or 0 when the
// printer is refused. A configured fault returns before InitGraphics runs, so hDC then keeps what
// the caller had in it.
QDX_EXPORT int32_t QDX_CALL QDXGDIInitGraphics(const char* drvName, uint32_t* hDC,
                                               int32_t* errValue) {
    return LibraryCall(__func__, errValue,
                       [&](Printers& printers) { return printers.InitGraphics(drvName, hDC); });
}

// The call takes no hDC: the text goes to whichever canvas OnCanvas supplies, and the canvas's own
// code becomes the error code.
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawText(int32_t x, int32_t y, const char* text, const char* font,
                                           int32_t fontSize, int32_t fontStyle, uint32_t color,
                                           int32_t* errValue) {
    return LibraryCall(__func__, errValue, [&](Printers& printers) {
        // Tested before the canvas call, because building a std::string from a null pointer is
        // undefined. Being inside the body, the test comes after the configured delay and fault.
        if (!text || !font)
            return kMissingText;
        return printers.OnCanvas([&](CardCanvas& canvas) {
            return canvas.DrawText(x, y, text, font, fontSize, fontStyle, color);
        });
    });
}

// There is no pointer here but errValue, which LibraryCall checks, so the values go to the canvas
// as they come.
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                           uint32_t color, float thickness, int32_t* errValue) {
    return LibraryCall(__func__, errValue, [&](Printers& printers) {
        return printers.OnCanvas(
            [&](CardCanvas& canvas) { return canvas.DrawLine(x1, y1, x2, y2, color, thickness); });
    });
}

// A null path gives kMissingText without asking for a canvas; an unreadable file is found out only
// when the picture is drawn.
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawImageRect(const char* path, int32_t x, int32_t y,
                                                int32_t width, int32_t height, int32_t* errValue) {
    return LibraryCall(__func__, errValue, [&](Printers& printers) {
        if (!path)
            return kMissingText;
        return printers.OnCanvas(
            [&](CardCanvas& canvas) { return canvas.DrawImageRect(path, x, y, width, height); });
    });
}

// The numbers are passed on unchecked; only the data pointer is tested here, as it becomes a
// std::string.
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawBarCode(int32_t x, int32_t y, int32_t rotation,
                                              int32_t barcodeType, int32_t widthRatio,
                                              int32_t multiplier, int32_t height, int32_t textUnder,
                                              const char* barcodeData, int32_t* errValue) {
    return LibraryCall(__func__, errValue, [&](Printers& printers) {
        if (!barcodeData)
            return kMissingText;
        return printers.OnCanvas([&](CardCanvas& canvas) {
            return canvas.DrawBarcode(x, y, rotation, barcodeType, widthRatio, multiplier, height,
                                      textUnder, barcodeData);
        });
    });
}

// Adds the context's drawing to the printer's card as its next side. The context stays open and
// its canvas is not cleared, so a caller that wants a different second side clears it before
// drawing again; a third side fails with kNoSideLeft.
QDX_EXPORT int32_t QDX_CALL QDXGDIPrintGraphics(uint32_t hDC, int32_t* errValue) {
    return LibraryCall(__func__, errValue,
                       [&](Printers& printers) { return printers.PrintGraphics(hDC); });
}

QDX_EXPORT int32_t QDX_CALL QDXGDIClearGraphics(int32_t* errValue) {
    return LibraryCall(__func__, errValue,
                       [&](Printers& printers) { return printers.ClearGraphics(); });
}

// Closing also sends the printer's card on its way, so even under a configured fault the context
// is closed and the card delivered. The caller then reads the fault, not the code of the close.
QDX_EXPORT int32_t QDX_CALL QDXGDICloseGraphics(uint32_t hDC, int32_t* errValue) {
    return LibraryCall(
        __func__, errValue, [&](Printers& printers) { return printers.CloseGraphics(hDC); },
        qdxsim::OnFault::ReleaseAnyway);
}

// Runs the check that also precedes opening a handle or a context, but opens nothing.
QDX_EXPORT int32_t QDX_CALL QDXGDIIsPrinterReady(const char* drvName, int32_t* errValue) {
    return LibraryCall(__func__, errValue,
                       [&](Printers& printers) { return printers.IsPrinterReady(drvName); });
}

// With no errValue, failure shows only as the result 0: a null pointer leaves all three numbers
// unwritten, a configured fault leaves them at 0.
QDX_EXPORT int32_t QDX_CALL QDXGDIGetSDKVer(int32_t* major, int32_t* minor, int32_t* engLevel) {
    return qdxsim::VersionCall(__func__, major, minor, engLevel);
}

} // extern "C"
