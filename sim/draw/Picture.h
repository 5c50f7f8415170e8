// Pictures: any file gdk-pixbuf decodes, scaled into the rectangle.
#ifndef QDXSIM_PICTURE_H
#define QDXSIM_PICTURE_H

#include "draw/CairoTypes.h"

#include <cstdint>
#include <functional>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <memory>
#include <string>

namespace qdxsim {

// Whether a decoded picture of this many pixels can go where the card goes.
using PictureCheck = std::function<bool(int width, int height)>;

// A picture as decoded, at its own pixels.
using PictureSource = std::shared_ptr<GdkPixbuf>;

// Draws the picture scaled into the rectangle and hands out its decoded source; a picture that
// embeddable refuses is not drawn.
int32_t DrawPicture(cairo_t* cr, const std::string& path, int32_t x, int32_t y, int32_t width,
                    int32_t height, const PictureCheck& embeddable, PictureSource& source);
// Draws the source at its own pixels into the rectangle, for a surface that keeps them (a PDF).
bool DrawPictureAtOwnPixels(cairo_t* cr, GdkPixbuf* source, int32_t x, int32_t y, int32_t width,
                            int32_t height);

} // namespace qdxsim

#endif
