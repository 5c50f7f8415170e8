// Handing a card that left a spooled printer to its CUPS queue.
#ifndef QDXSIM_CARD_SPOOL_H
#define QDXSIM_CARD_SPOOL_H

#include "CardCanvas.h"
#include "CupsQueue.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qdxsim {

struct SpoolJob {
    SpoolTarget target;
    std::filesystem::path folder; // the card's folder, already written; named by the card's id
    std::vector<SideDrawing> sides;
};

// The job's name: the program and the card's id (empty before the card has one).
std::string CardJobName(const std::string& cardId);

// Renders the card's PDF, submits it as one job and records the queue and the job's id in the
// card's folder (spool.txt). kOk, or the code of what failed.
int32_t SpoolCard(const SpoolJob& job);

} // namespace qdxsim

#endif
