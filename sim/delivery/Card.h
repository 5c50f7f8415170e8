// A card as it leaves a printer: what its stripe holds and each printed side, as a PNG file and as
// the drawing calls that made it.
#ifndef QDXSIM_CARD_H
#define QDXSIM_CARD_H

#include "draw/PngEncoder.h"
#include "draw/SideDrawing.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace qdxsim {

constexpr size_t kTrackCount = 3;

struct Card {
    std::array<std::string, kTrackCount> tracks;
    std::vector<PngBytes> sides;       // each printed side as a PNG file: front first, then back
    std::vector<SideDrawing> drawings; // the same sides' drawing calls, for a spooled card's PDF
};

} // namespace qdxsim

#endif
