/*
 * Turns an RGB24 image surface into a PNG in memory, converting and feeding libspng one row at a
 * time so that no second full-size copy of the pixels is needed. A failure at any step gives
 * nothing, not a partial file.
 */
#include "draw/PngEncoder.h"

#include "base/Owned.h"

#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <spng.h>

namespace qdxsim {
namespace {

using Encoder = Owned<spng_ctx, spng_ctx_free>;
using Buffer = Owned<void, std::free>;

} // namespace

std::optional<PngBytes> EncodePng(cairo_surface_t* surface) {
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24)
        return std::nullopt;
    // The pixels are read straight from memory below, so pending drawing has to reach it first.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    if (!pixels || width <= 0 || height <= 0)
        return std::nullopt;

    Encoder ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx)
        return std::nullopt;
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(width);
    ihdr.height = static_cast<uint32_t>(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    // The options and the header must be set before encoding starts. In progressive mode
    // spng_encode_image only starts the image and the rows follow below; the finalize flag has the
    // file ended after the last one.
    if (spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 ||
        spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1) != 0 ||
        spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING) != 0 ||
        spng_set_ihdr(ctx.get(), &ihdr) != 0 ||
        spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0)
        return std::nullopt;

    // Cairo keeps each pixel as a native-endian 32-bit 0xXXRRGGBB; PNG wants R, G, B bytes.
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const auto* source =
            reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        unsigned char* out = row.data();
        for (int x = 0; x < width; ++x) {
            // The pixel 0x00FF8000 becomes the bytes FF, 80, 00; the top byte is unused in RGB24
            // and is dropped.
            const uint32_t pixel = source[x];
            *out++ = static_cast<unsigned char>(pixel >> 16);
            *out++ = static_cast<unsigned char>(pixel >> 8);
            *out++ = static_cast<unsigned char>(pixel);
        }
        const int result = spng_encode_row(ctx.get(), row.data(), row.size());
        // libspng answers the last row with SPNG_EOI, which is success there and a failure on an
        // earlier row.
        if (result != 0 && !(result == SPNG_EOI && y == height - 1))
            return std::nullopt;
    }

    size_t length = 0;
    int error = 0;
    // libspng passes ownership of this malloc'd buffer to the caller, so Buffer releases it with
    // free once the bytes are copied.
    Buffer buffer(spng_get_png_buffer(ctx.get(), &length, &error));
    if (!buffer || error != 0)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(buffer.get());
    return PngBytes(bytes, bytes + length);
}

} // namespace qdxsim
