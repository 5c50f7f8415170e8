// A spooled card as the print spooler takes it: one PDF page for each printed side, front first.
#ifndef QDXSIM_CARD_PDF_H
#define QDXSIM_CARD_PDF_H

#include "draw/SideDrawing.h"

#include <optional>
#include <string>
#include <vector>

namespace qdxsim {

// The ID-1 card (ISO/IEC 7810), landscape, in PDF points.
constexpr double kIdCardWidthPoints = 85.60 / 25.4 * 72.0;
constexpr double kIdCardHeightPoints = 53.98 / 25.4 * 72.0;

// Whether a picture of this many pixels can be embedded at its own pixels: cairo embeds it from an
// image surface, at most 32767 pixels a side.
constexpr bool PdfEmbedsPicture(int width, int height) {
    constexpr int kMaxEmbeddedSide = 32767;
    return width <= kMaxEmbeddedSide && height <= kMaxEmbeddedSide;
}

// Each page is exactly the card, its content where it is on the side's 300 dpi pixels; nothing
// when a side could not be drawn.
std::optional<std::string> RenderCardPdf(const std::vector<SideDrawing>& sides);

} // namespace qdxsim

#endif
