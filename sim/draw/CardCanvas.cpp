/*
 * Keeps one card side in two forms: pixels painted at once on an image surface, and a list of
 * steps that can repeat the same drawing on another cairo context. Each drawing method paints
 * first and records its step only on success, so both forms hold the same items in the same order.
 * The steps capture their arguments by value and stay usable after the caller's strings are gone.
 */
#include "draw/CardCanvas.h"

#include "base/Errors.h"
#include "draw/Barcode.h"
#include "draw/CairoHandles.h"
#include "draw/ColorRef.h"
#include "draw/Picture.h"
#include "draw/Text.h"

#include <cmath>

namespace qdxsim {
namespace {

constexpr int32_t kMaxFontPoints = 500;
constexpr float kMaxThickness = 1000.0f;

// The saved state keeps the white source and the SOURCE operator from reaching later drawing on
// the same context.
void PaintWhite(cairo_t* cr) {
    SavedState saved(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
}

void StrokeLine(cairo_t* cr, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                float thickness) {
    SavedState saved(cr);
    SetColorRef(cr, color);
    cairo_set_line_width(cr, thickness);
    // With round caps a line whose two ends coincide still shows, as a dot as wide as the
    // thickness.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); // as a Windows geometric pen ends
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

bool EveryPicture(int, int) {
    return true;
}

} // namespace

// The order of the members matters: cr is created from surface, so surface has to be declared
// first.
struct CardCanvas::Side {
    Surface surface{cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCardWidth, kCardHeight)};
    Context cr{cairo_create(surface.get())};
};

// A new RGB24 surface starts out black, so it is painted white before anything is drawn.
CardCanvas::CardCanvas() : _side(std::make_unique<Side>()), _embeddable(EveryPicture) {
    PaintWhite(_side->cr.get());
}

// Defined here because the unique_ptr can delete a Side only where that type is complete.
CardCanvas::~CardCanvas() = default;

// The surface stays the canvas's own: a caller must not destroy it.
cairo_surface_t* CardCanvas::Pixels() const {
    return _side->surface.get();
}

// The new check serves later pictures only; those already recorded are not asked about again.
void CardCanvas::SetPictureCheck(std::function<bool(int width, int height)> embeddable) {
    _embeddable = std::move(embeddable);
}

// Pixels and steps are dropped together, or a replay would show what the pixels no longer do. The
// picture check stays.
void CardCanvas::Clear() {
    PaintWhite(_side->cr.get());
    _drawing.clear();
}

int32_t CardCanvas::DrawText(int32_t x, int32_t y, const std::string& text, const std::string& font,
                             int32_t fontSize, int32_t fontStyle, uint32_t color) {
    if (!PlausibleCoordinate(x) || !PlausibleCoordinate(y) || fontSize <= 0 ||
        fontSize > kMaxFontPoints)
        return kBadGeometry;
    DrawStep step = [=](cairo_t* cr) {
        ShowText(cr, x, y, text, font, fontSize, fontStyle, color);
        return true;
    };
    // Run before the move below, which may leave step empty.
    step(_side->cr.get());
    _drawing.push_back(std::move(step));
    return kOk;
}

int32_t CardCanvas::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                             float thickness) {
    // NaN would pass both range comparisons, since each is false for it, so isfinite has to catch
    // it.
    if (!PlausibleCoordinate(x1) || !PlausibleCoordinate(y1) || !PlausibleCoordinate(x2) ||
        !PlausibleCoordinate(y2) || !std::isfinite(thickness) || thickness <= 0.0f ||
        thickness > kMaxThickness)
        return kBadGeometry;
    DrawStep step = [=](cairo_t* cr) {
        StrokeLine(cr, x1, y1, x2, y2, color, thickness);
        return true;
    };
    step(_side->cr.get());
    _drawing.push_back(std::move(step));
    return kOk;
}

int32_t CardCanvas::DrawImageRect(const std::string& path, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
    PictureSource source;
    const int32_t code =
        DrawPicture(_side->cr.get(), path, x, y, width, height, _embeddable, source);
    if (code == kOk) {
        // The step captures source instead of path, so a replay does not depend on the file still
        // being there.
        _drawing.push_back([=](cairo_t* cr) {
            return DrawPictureAtOwnPixels(cr, source.get(), x, y, width, height);
        });
    }
    return code;
}

int32_t CardCanvas::DrawBarcode(int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                                int32_t widthRatio, int32_t multiplier, int32_t height,
                                int32_t textUnder, const std::string& data) {
    const int32_t code = DrawZintBarcode(_side->cr.get(), x, y, rotation, barcodeType, widthRatio,
                                         multiplier, height, textUnder, data);
    if (code == kOk) {
        // A replay encodes the data anew and reports false if that fails.
        _drawing.push_back([=](cairo_t* cr) {
            return DrawZintBarcode(cr, x, y, rotation, barcodeType, widthRatio, multiplier, height,
                                   textUnder, data) == kOk;
        });
    }
    return code;
}

} // namespace qdxsim
