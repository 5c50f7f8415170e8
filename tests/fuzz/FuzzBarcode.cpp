// Barcode type, geometry and data from outside: an error code or a drawing, never a crash.
#include "FuzzInput.h"
#include "qdx_api.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    // The remainder 0 to 5 becomes a type from -1 to 4.
    const int32_t type = in.Byte() % 6 - 1; // -1 and 4 are refused
    static const int32_t rotations[] = {0, 90, 180, 270, 45};
    const int32_t rotation = rotations[in.Byte() % 5];
    const int32_t multiplier = in.Byte() % 8;
    const int32_t height = in.Byte() * 4;
    const int32_t textUnder = in.Byte() & 1;
    // The offset puts some drawings off the top or left edge: x runs from -100 to 920, y from -100
    // to 665.
    const int32_t x = in.Byte() * 4 - 100;
    const int32_t y = in.Byte() * 3 - 100;
    const std::string text = in.Text();

    static uint32_t hDC = 0;
    int32_t err = 0;
    if (!hDC && !QDXGDIInitGraphics("Fuzz barcode", &hDC, &err))
        abort();
    // The context is opened once and kept for later inputs, so each input must start from a
    // cleared drawing.
    QDXGDIClearGraphics(&err);
    const int32_t result = QDXGDIDrawBarCode(x, y, rotation, type, 1, multiplier, height, textUnder,
                                             text.c_str(), &err);
    // Result and error code must agree: 1 with error 0, otherwise 0.
    if (result != (err == 0 ? 1 : 0))
        abort();
    return 0;
}
