// Colours as the libraries take them: Windows COLORREF, 0x00BBGGRR.
#ifndef QDXSIM_COLOR_REF_H
#define QDXSIM_COLOR_REF_H

#include "draw/CairoTypes.h"

#include <cstdint>

namespace qdxsim {

void SetColorRef(cairo_t* cr, uint32_t color);

} // namespace qdxsim

#endif
