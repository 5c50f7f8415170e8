// The printed side's PNG writer: every pixel as drawn, readable by libpng and gdk-pixbuf, and no
// more than twice the bytes of cairo's own writer.
#include "draw/PngEncoder.h"
#include "SimTestSupport.h"
#include "base/Errors.h"
#include "draw/CairoHandles.h"
#include "draw/CardCanvas.h"

#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

using namespace qdxsim;
using namespace simtest;
namespace fs = std::filesystem;

namespace {

// The sample front's four kinds of drawing.
void DrawSampleFront(CardCanvas& canvas, const fs::path& picture) {
    // Style 15 is 1, 2, 4 and 8 together: bold, italic, underline and strike-through. A fatal
    // assertion here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(canvas.DrawText(35, 575, "Front Side Text", "Arial", 12, 15, 0xFF0000), kOk);
    ASSERT_EQ(canvas.DrawLine(35, 300, 300, 300, 0xFF0000, 5.0f), kOk);
    ASSERT_EQ(canvas.DrawImageRect(picture.string(), 30, 30, 200, 150), kOk);
    ASSERT_EQ(canvas.DrawBarcode(35, 500, 0, 0, 1, 3, 30, 1, "123456789"), kOk);
}

// Copies the surface's pixels row by row, top to bottom, in the same order as PixbufPixels, so
// that the two lists can be compared directly.
std::vector<Rgb> SurfacePixels(cairo_surface_t* surface) {
    // Cairo may still hold drawing back; it has to be flushed before the pixel memory is read
    // directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<Rgb> pixels;
    for (int y = 0; y < height; ++y) {
        // Rows are stride bytes apart, which may be more than width * 4. Each pixel is a 32-bit
        // word in the machine's own byte order with red in bits 16 to 23, so shifting the word
        // works where reading single bytes would depend on the machine.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x)
            pixels.push_back(
                {int(row[x] >> 16 & 0xFF), int(row[x] >> 8 & 0xFF), int(row[x] & 0xFF)});
    }
    return pixels;
}

// Gives a second opinion on the file through another reader. A file that does not load fails the
// test and returns an empty list, which cannot equal the drawn pixels.
std::vector<Rgb> PixbufPixels(const fs::path& file) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(file.c_str(), &error);
    if (!pixbuf) {
        ADD_FAILURE() << (error ? error->message : "gdk-pixbuf did not load the file");
        if (error)
            g_error_free(error);
        return {};
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<Rgb> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Here the samples are separate bytes in the order red, green, blue, with a fourth if
            // there is alpha, which is ignored. Stepping by channels handles both layouts.
            const guchar* p =
                data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels;
            pixels.push_back({p[0], p[1], p[2]});
        }
    // data points into the pixbuf, so it may be released only after the pixels are copied.
    g_object_unref(pixbuf);
    return pixels;
}

} // namespace

TEST(PngEncoder, TheSampleFrontComesOutPixelForPixel) {
    TempDir dir;
    WriteBmp(dir.path() / "Pelko.bmp", 40, 30, {200, 30, 30});
    CardCanvas canvas;
    DrawSampleFront(canvas, dir.path() / "Pelko.bmp");

    const std::optional<PngBytes> ours = EncodePng(canvas.Pixels());
    ASSERT_TRUE(ours);
    const fs::path oursFile = dir.path() / "ours.png";
    // The temporary stream closes the file at the end of the statement; the readers and the size
    // check below need it complete.
    std::ofstream(oursFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(ours->data()),
               static_cast<std::streamsize>(ours->size()));
    const fs::path cairoFile = dir.path() / "cairo.png";
    // Cairo writes the same surface, so its file serves as the reference for both pixels and size.
    ASSERT_EQ(cairo_surface_write_to_png(canvas.Pixels(), cairoFile.c_str()), CAIRO_STATUS_SUCCESS);

    // Taken from memory with no PNG involved, so a mistake shared by both writers would still
    // show.
    const std::vector<Rgb> drawn = SurfacePixels(canvas.Pixels());
    const auto viaLibpng = LoadPng(oursFile); // cairo reads PNGs with libpng
    const auto cairoWritten = LoadPng(cairoFile);
    ASSERT_TRUE(viaLibpng && cairoWritten);
    EXPECT_EQ(viaLibpng->width, kCardWidth);
    EXPECT_EQ(viaLibpng->height, kCardHeight);
    EXPECT_TRUE(viaLibpng->pixels == cairoWritten->pixels) << "a pixel differs from cairo's file";
    EXPECT_TRUE(viaLibpng->pixels == drawn) << "a pixel differs from the side as drawn";
    EXPECT_TRUE(PixbufPixels(oursFile) == drawn) << "gdk-pixbuf reads other pixels";
    EXPECT_EQ(DecodeBarcodes(*viaLibpng), std::vector<std::string>{"123456789"});
    EXPECT_LE(fs::file_size(oursFile), 2 * fs::file_size(cairoFile));
}

TEST(PngEncoder, OnlyAnRgbImageSurfaceIsEncoded) {
    Surface argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
    EXPECT_FALSE(EncodePng(argb.get()));
    // Cairo allows a surface of 0 x 0, but PNG has no such picture, so the encoder must refuse it.
    // The 1 x 1 surface below is the smallest that can be encoded.
    Surface empty(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 0, 0));
    EXPECT_FALSE(EncodePng(empty.get()));
    Surface one(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    EXPECT_TRUE(EncodePng(one.get()));
}
