/*
 * Chooses the media name to ask a queue for when printing an ID-1 card. IdCardMediaName goes
 * through the offers once, sizes those without dimensions from libcups's tables and returns at the
 * first card-sized one. Custom size limits met on the way are gathered and count only if no such
 * offer is found.
 */
#include "cups/CardMedia.h"

#include <cstdlib>
#include <cups/cups.h>

namespace qdxsim {
namespace {

constexpr int kCardLong = 8560; // hundredths of a millimetre
constexpr int kCardShort = 5398;
constexpr int kTolerance = 50;

// The limits are included: for the long side, 8510 to 8610 passes.
bool Near(int a, int b) {
    return std::abs(a - b) <= kTolerance;
}

bool IsIdCardSize(int width, int length) {
    return (Near(width, kCardShort) && Near(length, kCardLong)) ||
           (Near(width, kCardLong) && Near(length, kCardShort));
}

// A name's size from CUPS's media tables; 0 x 0 when it names none.
void SizeFromName(const std::string& name, int& width, int& length) {
    // The entry belongs to libcups and is not freed here; its numbers are copied out at once.
    pwg_media_t* media = pwgMediaForPWG(name.c_str());
    if (!media)
        media = pwgMediaForPPD(name.c_str());
    if (!media)
        media = pwgMediaForLegacy(name.c_str());
    width = media ? media->width : 0;
    length = media ? media->length : 0;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Custom sizes from min x min to max x max, in hundredths of a millimetre; none yet: max 0.
struct CustomRange {
    // Without a custom_max_ offer the maxima stay 0 and no card fits; without a custom_min_ offer
    // there is no lower bound.
    int minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    bool Holds(int width, int length) const {
        return width >= minWidth && width <= maxWidth && length >= minLength && length <= maxLength;
    }
};

} // namespace

std::optional<std::string> IdCardMediaName(const std::vector<MediaOffer>& offers) {
    CustomRange custom;
    for (const MediaOffer& offer : offers) {
        int width = offer.width;
        int length = offer.length;
        if (width <= 0 || length <= 0)
            SizeFromName(offer.name, width, length);
        // The prefixes are tested before the size, so that a range limit that happens to be
        // card-sized is not returned as a media.
        if (StartsWith(offer.name, "custom_min_")) {
            custom.minWidth = width;
            custom.minLength = length;
        } else if (StartsWith(offer.name, "custom_max_")) {
            custom.maxWidth = width;
            custom.maxLength = length;
        } else if (IsIdCardSize(width, length)) {
            return offer.name.empty() ? std::string(kPwgIdCardMedia) : offer.name;
        }
    }
    if (custom.Holds(kCardShort, kCardLong) || custom.Holds(kCardLong, kCardShort))
        return std::string(kPwgIdCardMedia);
    return std::nullopt;
}

} // namespace qdxsim
