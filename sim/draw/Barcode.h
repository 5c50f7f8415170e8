// Barcodes: encoded by zint, drawn from its vector output so the text under the bars survives any
// module width.
#ifndef QDXSIM_BARCODE_H
#define QDXSIM_BARCODE_H

#include "draw/CairoTypes.h"

#include <cstdint>
#include <string>

namespace qdxsim {

int32_t DrawZintBarcode(cairo_t* cr, int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                        int32_t widthRatio, int32_t multiplier, int32_t height, int32_t textUnder,
                        const std::string& data);

} // namespace qdxsim

#endif
