// A printed side as a PNG file's bytes, written with libspng: 8-bit RGB, a fast compression level
// and no row filters. The side's files are test output read by people and tests, not archives, so
// speed beats size (about four times cairo's PNG writer for about 1.5 times the bytes).
#ifndef QDXSIM_PNG_ENCODER_H
#define QDXSIM_PNG_ENCODER_H

#include "draw/CairoTypes.h"

#include <optional>
#include <vector>

namespace qdxsim {

using PngBytes = std::vector<unsigned char>;

// The pixels of an RGB24 image surface, exactly; nothing when encoding fails.
std::optional<PngBytes> EncodePng(cairo_surface_t* surface);

} // namespace qdxsim

#endif
