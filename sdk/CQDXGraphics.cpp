/*
 * Forwards calls to the C functions of QDXGraphics, passing the errValue reference on as a pointer
 * and handing the library's result back untouched. The only state is _hDC: InitGraphics lets the
 * library write it, and PrintGraphics and CloseGraphics give it back, so InitGraphics has to come
 * first. The drawing calls and ClearGraphics pass no context.
 */
#include "CQDXGraphics.h"

#include "qdx_api.h"

namespace {
// Changes only the pointer type: nothing is copied or measured, so the bytes must already end in
// 0.
const char* Text(const uint8_t* bytes) {
    return reinterpret_cast<const char*>(bytes);
}
} // namespace

int32_t TQDXGraphics::InitGraphics(const uint8_t* val, int32_t& errValue) {
    // A second call overwrites _hDC without closing the context it named, so call CloseGraphics
    // before opening again.
    return QDXGDIInitGraphics(Text(val), &_hDC, &errValue);
}

int32_t TQDXGraphics::DrawText(int32_t x, int32_t y, const uint8_t* asciiEncoding,
                               const uint8_t* font, int32_t fontSize, int32_t fontStyle,
                               uint32_t color, int32_t& errValue) {
    return QDXGDIDrawText(x, y, Text(asciiEncoding), Text(font), fontSize, fontStyle, color,
                          &errValue);
}

int32_t TQDXGraphics::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                               float thickness, int32_t& errValue) {
    return QDXGDIDrawLine(x1, y1, x2, y2, color, thickness, &errValue);
}

int32_t TQDXGraphics::DrawImageRect(const uint8_t* a, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t& errValue) {
    return QDXGDIDrawImageRect(Text(a), x, y, width, height, &errValue);
}

int32_t TQDXGraphics::DrawBarcode(int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                                  int32_t widthRatio, int32_t multiplier, int32_t height,
                                  int32_t textUnder, const uint8_t* barcodeData,
                                  int32_t& errValue) {
    return QDXGDIDrawBarCode(x, y, rotation, barcodeType, widthRatio, multiplier, height, textUnder,
                             Text(barcodeData), &errValue);
}

int32_t TQDXGraphics::PrintGraphics(int32_t& errValue) {
    return QDXGDIPrintGraphics(_hDC, &errValue);
}

int32_t TQDXGraphics::CloseGraphics(int32_t& errValue) {
    return QDXGDICloseGraphics(_hDC, &errValue);
}

void TQDXGraphics::GetSDKVer(int32_t& major, int32_t& minor, int32_t& engLevel) {
    QDXGDIGetSDKVer(&major, &minor, &engLevel);
}

int32_t TQDXGraphics::IsPrinterReady(const std::u16string& drvName, int32_t& errValue) {
    // Holds the converted name until the library call returns; AsCString only borrows its bytes.
    ArrayReturnTypeFromFunction name;
    StrToByteArray(drvName, name);
    return QDXGDIIsPrinterReady(qdx::AsCString(name), &errValue);
}

int32_t TQDXGraphics::ClearGraphics(int32_t& errValue) {
    return QDXGDIClearGraphics(&errValue);
}
