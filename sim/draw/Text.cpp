/*
 * Lays out a string with Pango and paints it in one colour with its top-left corner at a given
 * point. Family, size, weight and slant go into a font description, the lines under and through
 * the text into an attribute list, and the layout gets both before it is shown.
 */
#include "draw/Text.h"

#include "base/Latin1.h"
#include "draw/CairoHandles.h"
#include "draw/CardGeometry.h"
#include "draw/ColorRef.h"
#include "draw/GObjectHandles.h"
#include "draw/PangoHandles.h"

#include <pango/pangocairo.h>

namespace qdxsim {

void ShowText(cairo_t* cr, int32_t x, int32_t y, const std::string& text, const std::string& font,
              int32_t fontSize, int32_t fontStyle, uint32_t color) {
    SavedState saved(cr);
    GObject<PangoLayout> layout(pango_cairo_create_layout(cr));
    FontDescription description(pango_font_description_new());
    pango_font_description_set_family(description.get(), Latin1ToUtf8(font).c_str());
    // An absolute size is in device units, so Pango applies no resolution of its own: 12 points
    // are 12 * 300 / 72 = 50 dots.
    pango_font_description_set_absolute_size(description.get(),
                                             fontSize * kDotsPerInch / 72.0 * PANGO_SCALE);
    pango_font_description_set_weight(
        description.get(), (fontStyle & kStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        description.get(), (fontStyle & kStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), description.get());
    AttrList attributes(pango_attr_list_new());
    // A font description has no field for underline or strike-through. The list takes ownership of
    // the attributes inserted.
    if (fontStyle & kStyleUnderline)
        pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (fontStyle & kStyleStrikeThrough)
        pango_attr_list_insert(attributes.get(), pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attributes.get());
    const std::string utf8 = Latin1ToUtf8(text);
    // The length is in UTF-8 bytes, which exceeds text.size() once an accented letter takes two.
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    SetColorRef(cr, color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
}

} // namespace qdxsim
