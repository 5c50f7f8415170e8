// Text: Pango with the named font (fontconfig picks the nearest installed face), the size in
// points at the printer's 300 dpi, the text's top-left at (x, y).
#ifndef QDXSIM_TEXT_H
#define QDXSIM_TEXT_H

#include "draw/CairoTypes.h"
#include "qdx_api.h"

#include <cstdint>
#include <string>

namespace qdxsim {

// Font style bits, as the C functions take them.
constexpr int32_t kStyleBold = QDX_FONT_BOLD;
constexpr int32_t kStyleItalic = QDX_FONT_ITALIC;
constexpr int32_t kStyleUnderline = QDX_FONT_UNDERLINE;
constexpr int32_t kStyleStrikeThrough = QDX_FONT_STRIKETHRU;

// The text and the font's name are the libraries' single-byte strings.
void ShowText(cairo_t* cr, int32_t x, int32_t y, const std::string& text, const std::string& font,
              int32_t fontSize, int32_t fontStyle, uint32_t color);

} // namespace qdxsim

#endif
