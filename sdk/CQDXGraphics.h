// TQDXGraphics: object face of the card-graphics library QDXGraphics.
#ifndef CQDX_GRAPHICS_H
#define CQDX_GRAPHICS_H

#include "ByteString.h"

#include <cstdint>
#include <string>

// One graphics context at a time: InitGraphics opens it on a printer by name, the Draw calls
// compose the side (positions in dots at 300 dpi on a 1012 x 638 CR80 side, origin top-left;
// colours as Windows COLORREF 0x00BBGGRR), PrintGraphics prints it, ClearGraphics empties it for
// the other side, CloseGraphics ends the print job. Every call returns the library's result
// unchanged (1 success, 0 failure) and leaves the library's error code in errValue. Texts are
// zero-terminated byte strings (see qdx::StrToByteArray), owned by the caller and only read during
// the call.
class TQDXGraphics {
public:
    using ArrayReturnTypeFromFunction = qdx::ByteArray;

    TQDXGraphics() = default;

    // Opens a graphics context on the printer with this driver name; the wrapper keeps its device
    // context for PrintGraphics and CloseGraphics.
    int32_t InitGraphics(const uint8_t* val, int32_t& errValue);
    // Draws a text at (x, y) in the named font, size in points, style bits (1 bold, 2 italic,
    // 4 underline, 8 strike-through) and colour.
    int32_t DrawText(int32_t x, int32_t y, const uint8_t* asciiEncoding, const uint8_t* font,
                     int32_t fontSize, int32_t fontStyle, uint32_t color, int32_t& errValue);
    // Draws a line from (x1, y1) to (x2, y2), thickness in dots.
    int32_t DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                     float thickness, int32_t& errValue);
    // Draws the picture file at path a scaled to fill the rectangle.
    int32_t DrawImageRect(const uint8_t* a, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t& errValue);
    // Draws a barcode (type 0 Code 39) of the data at (x, y), with the human-readable text under
    // it when textUnder is 1.
    int32_t DrawBarcode(int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                        int32_t widthRatio, int32_t multiplier, int32_t height, int32_t textUnder,
                        const uint8_t* barcodeData, int32_t& errValue);
    // Prints the side composed so far on the card in the printer (feeding one when needed).
    int32_t PrintGraphics(int32_t& errValue);
    // Ends the print job: the card leaves the printer. The device context is not valid afterwards.
    int32_t CloseGraphics(int32_t& errValue);
    // The library's version: major, minor and engineering level.
    void GetSDKVer(int32_t& major, int32_t& minor, int32_t& engLevel);
    // Asks whether the printer with this driver name is ready.
    int32_t IsPrinterReady(const std::u16string& drvName, int32_t& errValue);
    // Empties the composed side, to compose the other one in the same context.
    int32_t ClearGraphics(int32_t& errValue);

private:
    static void StrToByteArray(const std::u16string& text, ArrayReturnTypeFromFunction& out) {
        qdx::StrToByteArray(text, out);
    }

    // The device context the library hands out; still holds the closed value after CloseGraphics.
    uint32_t _hDC = 0;
};

#endif
