// One side of a CR80 card being composed: 1012 x 638 dots at 300 dpi, origin top-left.
#ifndef QDXSIM_CARD_CANVAS_H
#define QDXSIM_CARD_CANVAS_H

#include "draw/CairoTypes.h"
#include "draw/CardGeometry.h"
#include "draw/SideDrawing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qdxsim {

// Texts are the libraries' single-byte strings; each call returns kOk or an error code.
class CardCanvas {
public:
    CardCanvas();
    ~CardCanvas();
    CardCanvas(const CardCanvas&) = delete;
    CardCanvas& operator=(const CardCanvas&) = delete;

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
    cairo_surface_t* Pixels() const;
    // The side's calls so far, to be made again on the spooled card's PDF.
    const SideDrawing& Drawing() const { return _drawing; }
    // Pictures drawn from now on must also fit where the card goes (width and height in pixels);
    // by default every picture does.
    void SetPictureCheck(std::function<bool(int width, int height)> embeddable);

private:
    struct Side; // the pixels and the cairo context that draws on them
    std::unique_ptr<Side> _side;
    SideDrawing _drawing;
    std::function<bool(int, int)> _embeddable;
};

} // namespace qdxsim

#endif
