/*
 * Draws one card side on an in-memory cairo surface and keeps a list of the steps that drew it.
 * Each drawing call draws at once on the canvas's own context and, on success, appends to _drawing
 * a step that can repeat the work on any cairo context passed to it. A refused or failed call
 * returns its code and records nothing. Clear whitens the surface and empties the list together,
 * so that both describe the same side.
 */
#include "CardCanvas.h"

#include "Errors.h"
#include "Latin1.h"

#include <cmath>
#include <pango/pangocairo.h>

namespace qdxsim {
namespace {

constexpr int64_t kCoordinateLimit = 100000;
constexpr int32_t kMaxFontPoints = 500;
constexpr float kMaxThickness = 1000.0f;

// The SOURCE operator replaces the old pixels instead of blending over them. SavedState then
// brings back the previous operator and colour, which later drawing relies on.
void PaintWhite(cairo_t* cr) {
    SavedState saved(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
}

} // namespace

// Red is the lowest byte: 0x00804020 gives red 0x20 (32 / 255, about 0.13), green 0x40 (0.25) and
// blue 0x80 (0.50). The top byte is ignored. The colour stays set on cr, so callers wrap this in a
// SavedState.
void SetColorRef(cairo_t* cr, uint32_t color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

// Both limits are included: -100000 passes, 100001 does not. The 64-bit parameter can also take a
// sum of two 32-bit values without overflow.
bool PlausibleCoordinate(int64_t value) {
    return value >= -kCoordinateLimit && value <= kCoordinateLimit;
}

// The context is created from _surface, so the class must declare _surface before _cr, whatever
// the order here. A new RGB24 surface is all zero, which is black, hence the white paint.
CardCanvas::CardCanvas()
    : _surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCardWidth, kCardHeight)),
      _cr(cairo_create(_surface.get())) {
    PaintWhite(_cr.get());
}

void CardCanvas::Clear() {
    PaintWhite(_cr.get());
    _drawing.clear();
}

namespace {

// The point (x, y) is the top-left corner of the text layout, not its baseline.
void ShowText(cairo_t* cr, int32_t x, int32_t y, const std::string& text, const std::string& font,
              int32_t fontSize, int32_t fontStyle, uint32_t color) {
    SavedState saved(cr);
    GObject<PangoLayout> layout(pango_cairo_create_layout(cr));
    FontDescription description(pango_font_description_new());
    pango_font_description_set_family(description.get(), Latin1ToUtf8(font).c_str());
    // An absolute size is in device units, so Pango applies no resolution of its own. At 300 dots
    // per inch, 12 points become 50 dots, or 51200 Pango units.
    pango_font_description_set_absolute_size(description.get(),
                                             fontSize * kDotsPerInch / 72.0 * PANGO_SCALE);
    pango_font_description_set_weight(
        description.get(), (fontStyle & kStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        description.get(), (fontStyle & kStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), description.get());
    // The list takes ownership of each attribute inserted, so these need no handle of their own.
    AttrList attributes(pango_attr_list_new());
    if (fontStyle & kStyleUnderline)
        pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (fontStyle & kStyleStrikeThrough)
        pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attributes.get());
    const std::string utf8 = Latin1ToUtf8(text);
    // The length is in UTF-8 bytes, not characters: a Latin-1 byte above 0x7F becomes two.
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    SetColorRef(cr, color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
}

// The round caps add half the thickness at each end: a line from x 35 to 300 that is 5 thick
// covers 32.5 to 302.5.
void StrokeLine(cairo_t* cr, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                float thickness) {
    SavedState saved(cr);
    SetColorRef(cr, color);
    cairo_set_line_width(cr, thickness);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); // as a Windows geometric pen ends
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

} // namespace

int32_t CardCanvas::DrawText(int32_t x, int32_t y, const std::string& text, const std::string& font,
                             int32_t fontSize, int32_t fontStyle, uint32_t color) {
    if (!PlausibleCoordinate(x) || !PlausibleCoordinate(y) || fontSize <= 0 ||
        fontSize > kMaxFontPoints)
        return kBadGeometry;
    // Captures by value, so the step owns copies of both strings and can run after the caller's
    // are gone. It uses nothing of the canvas itself.
    DrawStep step = [=](cairo_t* cr) {
        ShowText(cr, x, y, text, font, fontSize, fontStyle, color);
        return true;
    };
    // Must come before the push, which moves the step away. If drawing throws, nothing is
    // recorded.
    step(_cr.get());
    _drawing.push_back(std::move(step));
    return kOk;
}

int32_t CardCanvas::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                             float thickness) {
    // NaN compares false against both bounds, so only the isfinite test stops it.
    if (!PlausibleCoordinate(x1) || !PlausibleCoordinate(y1) || !PlausibleCoordinate(x2) ||
        !PlausibleCoordinate(y2) || !std::isfinite(thickness) || thickness <= 0.0f ||
        thickness > kMaxThickness)
        return kBadGeometry;
    DrawStep step = [=](cairo_t* cr) {
        StrokeLine(cr, x1, y1, x2, y2, color, thickness);
        return true;
    };
    step(_cr.get());
    _drawing.push_back(std::move(step));
    return kOk;
}

int32_t CardCanvas::DrawImageRect(const std::string& path, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
    PictureSource source;
    const int32_t code = DrawPicture(_cr.get(), path, x, y, width, height, _spooled, source);
    if (code == kOk) {
        // The step copies source and does not use path, so a replay does not look the picture up
        // by name again.
        _drawing.push_back([=](cairo_t* cr) {
            return DrawPictureAtOwnPixels(cr, source.get(), x, y, width, height);
        });
    }
    return code;
}

int32_t CardCanvas::DrawBarcode(int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                                int32_t widthRatio, int32_t multiplier, int32_t height,
                                int32_t textUnder, const std::string& data) {
    const int32_t code = DrawZintBarcode(_cr.get(), x, y, rotation, barcodeType, widthRatio,
                                         multiplier, height, textUnder, data);
    if (code == kOk) {
        // Repeats the same call with copied arguments, turning its result code into the true or
        // false a step returns.
        _drawing.push_back([=](cairo_t* cr) {
            return DrawZintBarcode(cr, x, y, rotation, barcodeType, widthRatio, multiplier, height,
                                   textUnder, data) == kOk;
        });
    }
    return code;
}

} // namespace qdxsim
