// TQDXGraphics: object face of the card-graphics library QDXGraphics.
#ifndef CQDX_GRAPHICS_H
#define CQDX_GRAPHICS_H

#include "ByteString.h"

#include <cstdint>
#include <string>

class TQDXGraphics {
public:
    using ArrayReturnTypeFromFunction = qdx::ByteArray;

    TQDXGraphics() = default;

    int32_t InitGraphics(const uint8_t* val, int32_t& errValue);
    int32_t DrawText(int32_t x, int32_t y, const uint8_t* asciiEncoding, const uint8_t* font,
                     int32_t fontSize, int32_t fontStyle, uint32_t color, int32_t& errValue);
    int32_t DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                     float thickness, int32_t& errValue);
    int32_t DrawImageRect(const uint8_t* a, int32_t x, int32_t y, int32_t width, int32_t height,
                          int32_t& errValue);
    int32_t DrawBarcode(int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                        int32_t widthRatio, int32_t multiplier, int32_t height, int32_t textUnder,
                        const uint8_t* barcodeData, int32_t& errValue);
    int32_t PrintGraphics(int32_t& errValue);
    int32_t CloseGraphics(int32_t& errValue);
    void GetSDKVer(int32_t& major, int32_t& minor, int32_t& engLevel);
    int32_t IsPrinterReady(const std::u16string& drvName, int32_t& errValue);
    int32_t ClearGraphics(int32_t& errValue);

private:
    static void StrToByteArray(const std::u16string& text, ArrayReturnTypeFromFunction& out) {
        qdx::StrToByteArray(text, out);
    }

    // The device context the library hands out; still holds the closed value after CloseGraphics.
    uint32_t _hDC = 0;
};

#endif
