/*
 * Replays the recorded drawing steps of each side onto a PDF surface whose output collects in a
 * string. The steps keep working in the printer's dots, since the context is scaled before the
 * first side, and the string is returned only if every step and cairo itself succeeded.
 */
#include "draw/CardPdf.h"

#include "draw/CairoHandles.h"
#include "draw/CardGeometry.h"

#include <cairo-pdf.h>

namespace qdxsim {
namespace {

cairo_status_t Append(void* pdf, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(pdf)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::optional<std::string> RenderCardPdf(const std::vector<SideDrawing>& sides) {
    std::string pdf;
    Surface surface(
        cairo_pdf_surface_create_for_stream(Append, &pdf, kIdCardWidthPoints, kIdCardHeightPoints));
    {
        Context cr(cairo_create(surface.get()));
        // A dot is 72 / 300 = 0.24 points, so 1012 dots span 242.88 points, about the card's
        // width.
        const double pointsPerDot = 72.0 / kDotsPerInch;
        cairo_scale(cr.get(), pointsPerDot, pointsPerDot);
        for (const SideDrawing& side : sides) {
            for (const DrawStep& step : side) {
                if (!step(cr.get()))
                    return std::nullopt;
            }
            cairo_show_page(cr.get());
        }
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            return std::nullopt;
    }
    // Finishing writes the end of the PDF through Append, so pdf is complete only after this call.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    return pdf;
}

} // namespace qdxsim
