/*
 * Decodes a picture file with gdk-pixbuf and paints it through a cairo image surface. DrawPicture
 * refuses bad geometry and oversized files before decoding, scales the pixels to the rectangle and
 * hands out the unscaled picture. DrawPictureAtOwnPixels can paint that picture again later, with
 * the scaling left to cairo's matrix. Both convert their pixels through ToSurface.
 */
#include "draw/Picture.h"

#include "base/Errors.h"
#include "base/Latin1.h"
#include "draw/CairoHandles.h"
#include "draw/CardGeometry.h"
#include "draw/GObjectHandles.h"

namespace qdxsim {
namespace {

constexpr int32_t kMaxPictureSide = 4096;
// Larger pictures would take gigabytes to decode; no card picture needs them.
constexpr int64_t kMaxSourcePixels = 64LL * 1024 * 1024;

// cairo wants premultiplied native-endian ARGB; gdk-pixbuf gives RGB or RGBA bytes.
Surface ToSurface(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // Code that touches a surface's memory directly must flush it first and mark it dirty
    // afterwards, or cairo may work from stale pixels.
    cairo_surface_flush(surface.get());
    unsigned char* out = cairo_image_surface_get_data(surface.get());
    const int outStride = cairo_image_surface_get_stride(surface.get());
    for (int row = 0; row < height; ++row) {
        // Both sides may pad their rows, so each row starts from its own stride and not where the
        // last one ended.
        const guchar* in = pixels + static_cast<size_t>(row) * stride;
        auto* dst = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(row) * outStride);
        for (int col = 0; col < width; ++col, in += channels) {
            const uint32_t a = alpha ? in[3] : 255;
            // Adding 127 rounds to the nearest value: c = 200 at a = 128 gives 25727 / 255 = 100.
            // With a = 255 the colour comes out unchanged.
            const auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
            dst[col] =
                a << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

} // namespace

int32_t DrawPicture(cairo_t* cr, const std::string& path, int32_t x, int32_t y, int32_t width,
                    int32_t height, const PictureCheck& embeddable, PictureSource& source) {
    if (!PlausibleCoordinate(x) || !PlausibleCoordinate(y) || width <= 0 || height <= 0 ||
        width > kMaxPictureSide || height > kMaxPictureSide)
        return kBadGeometry;
    const std::string file = Latin1ToUtf8(path);
    int sourceWidth = 0;
    int sourceHeight = 0;
    // The size is learned without decoding the pixels, so an oversized picture is refused before
    // it takes memory. The product is taken in 64 bits; 8192 x 8192 is exactly the limit and
    // passes.
    if (!gdk_pixbuf_get_file_info(file.c_str(), &sourceWidth, &sourceHeight) ||
        int64_t{sourceWidth} * sourceHeight > kMaxSourcePixels)
        return kPictureUnreadable;
    if (!embeddable(sourceWidth, sourceHeight))
        return kPictureUnreadable;
    // The whole-file loader, unlike the scaling one, refuses a truncated file.
    GError* error = nullptr;
    PictureSource decoded(gdk_pixbuf_new_from_file(file.c_str(), &error),
                          ReleaseWith<g_object_unref>());
    if (error)
        g_error_free(error);
    if (!decoded)
        return kPictureUnreadable;
    // Scaling makes a new pixbuf, so decoded keeps the file's own pixels for the caller.
    GObject<GdkPixbuf> pixbuf(
        gdk_pixbuf_scale_simple(decoded.get(), width, height, GDK_INTERP_BILINEAR));
    if (!pixbuf)
        return kPictureUnreadable;
    Surface picture = ToSurface(pixbuf.get());
    if (!picture)
        return kPictureUnreadable;
    SavedState saved(cr);
    cairo_set_source_surface(cr, picture.get(), x, y);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    // Set only once the picture is drawn, so source is untouched on every error return.
    source = std::move(decoded);
    return kOk;
}

bool DrawPictureAtOwnPixels(cairo_t* cr, GdkPixbuf* source, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    Surface picture = ToSurface(source);
    if (!picture)
        return false;
    SavedState saved(cr);
    // The clip is set before the matrix changes, because the rectangle is in the caller's units.
    // After that one source pixel is one unit: a source 2000 pixels wide in a rectangle of 500 is
    // scaled by 0.25.
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(width) / gdk_pixbuf_get_width(source),
                static_cast<double>(height) / gdk_pixbuf_get_height(source));
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    cairo_paint(cr);
    return true;
}

} // namespace qdxsim
