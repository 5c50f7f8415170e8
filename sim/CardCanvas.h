// One side of a CR80 card being composed: 1012 x 638 dots at 300 dpi, origin top-left.
#ifndef QDXSIM_CARD_CANVAS_H
#define QDXSIM_CARD_CANVAS_H

#include "CairoHandles.h"
#include "qdx_api.h"

#include <cstdint>
#include <functional>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <memory>
#include <string>
#include <vector>

namespace qdxsim {

constexpr int kCardWidth = 1012;
constexpr int kCardHeight = 638;
constexpr double kDotsPerInch = 300.0;

// One drawing call as it can be made again on another surface: a spooled card's PDF page is the
// side's calls made again on a PDF surface. False when it could not be drawn there.
using DrawStep = std::function<bool(cairo_t*)>;
using SideDrawing = std::vector<DrawStep>;

// Texts are the libraries' single-byte strings; each call returns kOk or an error code.
class CardCanvas {
public:
    CardCanvas();

    int32_t DrawText(int32_t x, int32_t y, const std::string& text, const std::string& font,
                     int32_t fontSize, int32_t fontStyle, uint32_t color);
    int32_t DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                     float thickness);
    int32_t DrawImageRect(const std::string& path, int32_t x, int32_t y, int32_t width,
                          int32_t height);
    int32_t DrawBarcode(int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                        int32_t widthRatio, int32_t multiplier, int32_t height, int32_t textUnder,
                        const std::string& data);
    void Clear();

    // The side's pixels as drawn so far.
    cairo_surface_t* Pixels() const { return _surface.get(); }
    // The side's calls so far, to be made again on the spooled card's PDF.
    const SideDrawing& Drawing() const { return _drawing; }
    // On a spooled printer a picture must also fit the PDF.
    void SetSpooled(bool spooled) { _spooled = spooled; }

private:
    Surface _surface;
    Context _cr;
    SideDrawing _drawing;
    bool _spooled = false;
};

// Font style bits, as the C functions take them.
constexpr int32_t kStyleBold = QDX_FONT_BOLD;
constexpr int32_t kStyleItalic = QDX_FONT_ITALIC;
constexpr int32_t kStyleUnderline = QDX_FONT_UNDERLINE;
constexpr int32_t kStyleStrikeThrough = QDX_FONT_STRIKETHRU;

// Windows COLORREF: 0x00BBGGRR.
void SetColorRef(cairo_t* cr, uint32_t color);
// Coordinates far off the card are a caller's mistake, not a drawing.
bool PlausibleCoordinate(int64_t value);

struct PixbufRelease {
    void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
// A picture as decoded, at its own pixels.
using PictureSource = std::shared_ptr<GdkPixbuf>;

// Draws the picture scaled into the rectangle and hands out its decoded source. With mustEmbed the
// source must also fit a PDF at its own pixels.
int32_t DrawPicture(cairo_t* cr, const std::string& path, int32_t x, int32_t y, int32_t width,
                    int32_t height, bool mustEmbed, PictureSource& source);
// Draws the source at its own pixels into the rectangle, for a surface that keeps them (a PDF).
bool DrawPictureAtOwnPixels(cairo_t* cr, GdkPixbuf* source, int32_t x, int32_t y, int32_t width,
                            int32_t height);
int32_t DrawZintBarcode(cairo_t* cr, int32_t x, int32_t y, int32_t rotation, int32_t barcodeType,
                        int32_t widthRatio, int32_t multiplier, int32_t height, int32_t textUnder,
                        const std::string& data);

} // namespace qdxsim

#endif
