// A side of a CR80 card in the printer's dots: 1012 x 638 at 300 dpi, origin top-left.
#ifndef QDXSIM_CARD_GEOMETRY_H
#define QDXSIM_CARD_GEOMETRY_H

#include <cstdint>

namespace qdxsim {

constexpr int kCardWidth = 1012;
constexpr int kCardHeight = 638;
constexpr double kDotsPerInch = 300.0;

// Coordinates far off the card are a caller's mistake, not a drawing.
constexpr bool PlausibleCoordinate(int64_t value) {
    constexpr int64_t kCoordinateLimit = 100000;
    return value >= -kCoordinateLimit && value <= kCoordinateLimit;
}

} // namespace qdxsim

#endif
