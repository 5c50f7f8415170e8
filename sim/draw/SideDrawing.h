// A side's drawing calls, kept so they can be made again on another surface: a spooled card's PDF
// page is the side's calls made again on a PDF surface.
#ifndef QDXSIM_SIDE_DRAWING_H
#define QDXSIM_SIDE_DRAWING_H

#include "draw/CairoTypes.h"

#include <functional>
#include <vector>

namespace qdxsim {

// One drawing call; false when it could not be drawn there.
using DrawStep = std::function<bool(cairo_t*)>;
using SideDrawing = std::vector<DrawStep>;

} // namespace qdxsim

#endif
