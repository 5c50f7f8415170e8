// Recording fake of QDXGraphics.
#include "FakeQdxCore.h"
#include "qdx_api.h"

using namespace fakeqdx;

extern "C" {

QDX_EXPORT int32_t QDX_CALL QDXGDIInitGraphics(const char* drvName, uint32_t* hDC,
                                               int32_t* errValue) {
    const Response r =
        Record({"QDXGDIInitGraphics", {Text(drvName), Address(hDC), Address(errValue)}}, errValue);
    if (hDC)
        *hDC = r.hDC.value_or(0x200u + static_cast<uint32_t>(Count("QDXGDIInitGraphics")));
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIDrawText(int32_t x, int32_t y, const char* text, const char* font,
                                           int32_t fontSize, int32_t fontStyle, uint32_t color,
                                           int32_t* errValue) {
    const Response r = Record({"QDXGDIDrawText",
                               {Int(x), Int(y), Text(text), Text(font), Int(fontSize),
                                Int(fontStyle), Int(color), Address(errValue)}},
                              errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                           uint32_t color, float thickness, int32_t* errValue) {
    const Response r = Record(
        {"QDXGDIDrawLine",
         {Int(x1), Int(y1), Int(x2), Int(y2), Int(color), Float(thickness), Address(errValue)}},
        errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIDrawImageRect(const char* path, int32_t x, int32_t y,
                                                int32_t width, int32_t height, int32_t* errValue) {
    const Response r =
        Record({"QDXGDIDrawImageRect",
                {Text(path), Int(x), Int(y), Int(width), Int(height), Address(errValue)}},
               errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIDrawBarCode(int32_t x, int32_t y, int32_t rotation,
                                              int32_t barcodeType, int32_t widthRatio,
                                              int32_t multiplier, int32_t height, int32_t textUnder,
                                              const char* barcodeData, int32_t* errValue) {
    const Response r =
        Record({"QDXGDIDrawBarCode",
                {Int(x), Int(y), Int(rotation), Int(barcodeType), Int(widthRatio), Int(multiplier),
                 Int(height), Int(textUnder), Text(barcodeData), Address(errValue)}},
               errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIPrintGraphics(uint32_t hDC, int32_t* errValue) {
    const Response r = Record({"QDXGDIPrintGraphics", {Int(hDC), Address(errValue)}}, errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIClearGraphics(int32_t* errValue) {
    const Response r = Record({"QDXGDIClearGraphics", {Address(errValue)}}, errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDICloseGraphics(uint32_t hDC, int32_t* errValue) {
    const Response r = Record({"QDXGDICloseGraphics", {Int(hDC), Address(errValue)}}, errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIIsPrinterReady(const char* drvName, int32_t* errValue) {
    const Response r =
        Record({"QDXGDIIsPrinterReady", {Text(drvName), Address(errValue)}}, errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIGetSDKVer(int32_t* major, int32_t* minor, int32_t* engLevel) {
    const Response r =
        Record({"QDXGDIGetSDKVer", {Address(major), Address(minor), Address(engLevel)}}, nullptr);
    if (r.throwError)
        throw FakeFailure("scripted failure");
    *major = r.version[0];
    *minor = r.version[1];
    *engLevel = r.version[2];
    return r.result;
}

} // extern "C"
