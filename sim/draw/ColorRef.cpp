/*
 * Makes a COLORREF cairo's source colour, red from the low byte: 0x0000FF is pure red.
 */
#include "draw/ColorRef.h"

#include <cairo.h>

namespace qdxsim {

void SetColorRef(cairo_t* cr, uint32_t color) {
    cairo_set_source_rgb(cr, (color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                         ((color >> 16) & 0xFF) / 255.0);
}

} // namespace qdxsim
