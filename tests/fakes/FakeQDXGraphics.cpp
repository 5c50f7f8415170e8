// Recording fake of QDXGraphics.
#include "FakeQdxCore.h"
#include "qdx_api.h"

using namespace fakeqdx;

extern "C" {

// Stands in for the graphics library by noting calls instead of drawing. The functions hand their
// name and arguments to Record, get back the Response to play, and let Finish turn it into the
// return value and deal with errValue. Opening a context also has to produce a handle, and the
// version query goes through RecordVersion instead. Names and arguments are what a test has to
// compare, so they must match the real interface in spelling and order.
QDX_EXPORT int32_t QDX_CALL QDXGDIInitGraphics(const char* drvName, uint32_t* hDC,
                                               int32_t* errValue) {
    const Response r =
        Record({"QDXGDIInitGraphics",
                {QDX_ARG(Text, drvName), QDX_ARG(Address, hDC), QDX_ARG(Address, errValue)}},
               errValue);
    // A context set in the response wins; otherwise the number is 0x200 plus the count of opens,
    // so a count of 1 gives 0x201 and later contexts differ. It is written whatever result the
    // response carries, and a null hDC is skipped.
    if (hDC)
        *hDC = r.hDC.value_or(0x200u + static_cast<uint32_t>(Count("QDXGDIInitGraphics")));
    return Finish(r, errValue);
}

// Takes no context, so the record cannot tell which one a drawing was meant for; only its place
// among the calls can.
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawText(int32_t x, int32_t y, const char* text, const char* font,
                                           int32_t fontSize, int32_t fontStyle, uint32_t color,
                                           int32_t* errValue) {
    const Response r =
        Record({"QDXGDIDrawText",
                {QDX_ARG(Int, x), QDX_ARG(Int, y), QDX_ARG(Text, text), QDX_ARG(Text, font),
                 QDX_ARG(Int, fontSize), QDX_ARG(Int, fontStyle), QDX_ARG(Int, color),
                 QDX_ARG(Address, errValue)}},
               errValue);
    return Finish(r, errValue);
}

// The thickness is recorded as Float, apart from the whole-number coordinates, so a fractional
// width is not noted as an integer.
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                           uint32_t color, float thickness, int32_t* errValue) {
    const Response r =
        Record({"QDXGDIDrawLine",
                {QDX_ARG(Int, x1), QDX_ARG(Int, y1), QDX_ARG(Int, x2), QDX_ARG(Int, y2),
                 QDX_ARG(Int, color), QDX_ARG(Float, thickness), QDX_ARG(Address, errValue)}},
               errValue);
    return Finish(r, errValue);
}

// The path is noted as text and the picture is not opened here, so a test can name a file that
// does not exist.
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawImageRect(const char* path, int32_t x, int32_t y,
                                                int32_t width, int32_t height, int32_t* errValue) {
    const Response r =
        Record({"QDXGDIDrawImageRect",
                {QDX_ARG(Text, path), QDX_ARG(Int, x), QDX_ARG(Int, y), QDX_ARG(Int, width),
                 QDX_ARG(Int, height), QDX_ARG(Address, errValue)}},
               errValue);
    return Finish(r, errValue);
}

// Seven integers come before the data, and swapping two of them would still compile; the recorded
// order is what shows such a slip.
QDX_EXPORT int32_t QDX_CALL QDXGDIDrawBarCode(int32_t x, int32_t y, int32_t rotation,
                                              int32_t barcodeType, int32_t widthRatio,
                                              int32_t multiplier, int32_t height, int32_t textUnder,
                                              const char* barcodeData, int32_t* errValue) {
    const Response r = Record(
        {"QDXGDIDrawBarCode",
         {QDX_ARG(Int, x), QDX_ARG(Int, y), QDX_ARG(Int, rotation), QDX_ARG(Int, barcodeType),
          QDX_ARG(Int, widthRatio), QDX_ARG(Int, multiplier), QDX_ARG(Int, height),
          QDX_ARG(Int, textUnder), QDX_ARG(Text, barcodeData), QDX_ARG(Address, errValue)}},
        errValue);
    return Finish(r, errValue);
}

// Here hDC is the context's value, recorded as Int, whereas QDXGDIInitGraphics gets a pointer to
// fill and records its Address.
QDX_EXPORT int32_t QDX_CALL QDXGDIPrintGraphics(uint32_t hDC, int32_t* errValue) {
    const Response r =
        Record({"QDXGDIPrintGraphics", {QDX_ARG(Int, hDC), QDX_ARG(Address, errValue)}}, errValue);
    return Finish(r, errValue);
}

// With neither a context nor a printer name to record, only the error pointer is noted.
QDX_EXPORT int32_t QDX_CALL QDXGDIClearGraphics(int32_t* errValue) {
    const Response r = Record({"QDXGDIClearGraphics", {QDX_ARG(Address, errValue)}}, errValue);
    return Finish(r, errValue);
}

// Closing keeps no state in this function: a context closed twice is simply recorded twice, for
// the test to count.
QDX_EXPORT int32_t QDX_CALL QDXGDICloseGraphics(uint32_t hDC, int32_t* errValue) {
    const Response r =
        Record({"QDXGDICloseGraphics", {QDX_ARG(Int, hDC), QDX_ARG(Address, errValue)}}, errValue);
    return Finish(r, errValue);
}

// Asks by printer name, as opening does, so it can be called with no context open.
QDX_EXPORT int32_t QDX_CALL QDXGDIIsPrinterReady(const char* drvName, int32_t* errValue) {
    const Response r = Record(
        {"QDXGDIIsPrinterReady", {QDX_ARG(Text, drvName), QDX_ARG(Address, errValue)}}, errValue);
    return Finish(r, errValue);
}

QDX_EXPORT int32_t QDX_CALL QDXGDIGetSDKVer(int32_t* major, int32_t* minor, int32_t* engLevel) {
    // __func__ gives the plain function name, the same form as the names written out above. There
    // is no errValue to fill, so Finish has no part here.
    return RecordVersion(__func__, major, minor, engLevel);
}

} // extern "C"
