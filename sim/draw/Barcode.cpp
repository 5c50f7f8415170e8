/*
 * Checks a barcode request, has zint encode it into rectangles and strings measured in its own
 * units, and draws these in black through a cairo transform that scales, turns and places them.
 * The checks and the encoding come before the first cairo call, so a refused barcode leaves the
 * drawing as it was. CardCanvas relies on this, and calls the same function again to replay a
 * barcode elsewhere.
 */
#include "draw/Barcode.h"

#include "base/Errors.h"
#include "draw/CairoHandles.h"
#include "draw/CardGeometry.h"
#include "draw/GObjectHandles.h"
#include "draw/PangoHandles.h"

#include <pango/pangocairo.h>
#include <zint.h>

namespace qdxsim {
namespace {

using Symbol = Owned<zint_symbol, ZBarcode_Delete>;

constexpr int32_t kMaxMultiplier = 20;
constexpr int32_t kMaxBarHeight = 4096;
constexpr int32_t kMaxWidthRatio = 10;
// zint's vector output measures one module as this many units.
constexpr double kVectorUnitsPerModule = 2.0;
const char* const kTextFont = "Liberation Sans";

// zint's symbologies are numbered from 1, which leaves 0 free to mean an unsupported type.
int Symbology(int32_t barcodeType) {
    switch (barcodeType) {
    case 0:
        return BARCODE_CODE39;
    case 1:
        return BARCODE_CODE128;
    case 2:
        return BARCODE_EANX;
    case 3:
        return BARCODE_C25INTER;
    default:
        return 0;
    }
}

void DrawString(cairo_t* cr, const zint_vector_string& s) {
    GObject<PangoLayout> layout(pango_cairo_create_layout(cr));
    FontDescription font(pango_font_description_from_string(kTextFont));
    // An absolute size is in device units, not points, so the text keeps zint's proportions to the
    // bars whatever the font resolution; the caller's scale enlarges both alike.
    pango_font_description_set_absolute_size(font.get(), s.fsize * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_text(layout.get(), reinterpret_cast<const char*>(s.text), -1);
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout.get(), &width, &height);
    // zint gives the y of the text's baseline while pango draws from the layout's top, hence the
    // subtraction below.
    const double baseline = pango_layout_get_baseline(layout.get()) / double(PANGO_SCALE);
    // For x = 100 and a text 40 wide, left becomes 80 when centred, 100 for halign 1 and 60 for
    // halign 2.
    double left = s.x - width / 2.0; // centred
    if (s.halign == 1)
        left = s.x;
    else if (s.halign == 2)
        left = s.x - width;
    cairo_move_to(cr, left, s.y - baseline);
    pango_cairo_show_layout(cr, layout.get());
}

} // namespace

int32_t DrawZintBarcode(cairo_t* cr, int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                        int32_t widthRatio, int32_t multiplier, int32_t height, int32_t textUnder,
                        const std::string& data) {
    const int symbology = Symbology(barcodeType);
    if (symbology == 0)
        return kUnsupportedBarcodeType;
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return kUnsupportedRotation;
    if (!PlausibleCoordinate(x) || !PlausibleCoordinate(y) || multiplier < 1 ||
        multiplier > kMaxMultiplier || height < 1 || height > kMaxBarHeight || widthRatio < 1 ||
        widthRatio > kMaxWidthRatio)
        return kBadGeometry;
    if (data.empty())
        return kBarcodeDataInvalid;

    Symbol symbol(ZBarcode_Create());
    if (!symbol)
        return kBarcodeDataInvalid;
    symbol->symbology = symbology;
    // zint takes the bar height in modules. A height of 100 with multiplier 4 gives 25 modules, or
    // 50 vector units, and the scale of 4 / 2 = 2 turns these back into 100.
    symbol->height = static_cast<float>(height) / static_cast<float>(multiplier);
    symbol->show_hrt = textUnder != 0 ? 1 : 0;
    const int encoded =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size()));
    // Results below ZINT_ERROR are warnings, and such a symbol is still drawn. The vector is built
    // only once encoding has succeeded.
    if (encoded >= ZINT_ERROR || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR ||
        !symbol->vector)
        return kBarcodeDataInvalid;

    // The vector belongs to the symbol and is freed with it, so symbol must outlive the drawing
    // below.
    const zint_vector& vector = *symbol->vector;
    const double scale = multiplier / kVectorUnitsPerModule;
    const double w = vector.width * scale;
    const double h = vector.height * scale;
    SavedState saved(cr);
    cairo_translate(cr, x, y);
    // Turn about the top-left corner, then move the symbol back so its box starts at (x, y).
    switch (rotation) {
    // A symbol 200 wide and 80 high, turned by 90 degrees, covers x from -80 to 0; moving it by h
    // brings that to 0 to 80.
    case 90:
        cairo_translate(cr, h, 0);
        break;
    case 180:
        cairo_translate(cr, w, h);
        break;
    case 270:
        cairo_translate(cr, 0, w);
        break;
    }
    // Cairo applies the latest transform first: units are scaled, then turned, then moved. The
    // moves above therefore use w and h already scaled.
    cairo_rotate(cr, rotation * G_PI / 180.0);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
        // Colour -1 marks zint's foreground; rectangles of another colour are left out.
        if (r->colour == -1)
            cairo_rectangle(cr, r->x, r->y, r->width, r->height);
    }
    cairo_fill(cr);
    for (const zint_vector_string* s = vector.strings; s; s = s->next)
        DrawString(cr, *s);
    return kOk;
}

} // namespace qdxsim
