// Writing a card that left a virtual printer into the output folder.
#ifndef QDXSIM_CARD_OUTPUT_H
#define QDXSIM_CARD_OUTPUT_H

#include "delivery/Card.h"

#include <filesystem>
#include <string>

namespace qdxsim {

// The printer's name as one folder name: no separators, no control characters, never "." or "..".
std::string SafePathComponent(const std::string& printerName);

// A card's folder once written, or why it could not be.
struct WrittenCard {
    std::filesystem::path folder; // empty when the card could not be written
    std::string problem;
};

// Writes <outputDir>/<printer>/<card id>/ with front.png, back.png (for the sides printed) and
// stripe.txt. A card folder is whole or absent: the files are written under temporary names in a
// hidden folder and renamed into place, then the folder is renamed to the card's id, and a failed
// write removes what it wrote. Several threads may write cards at once.
WrittenCard WriteCard(const std::filesystem::path& outputDir, const std::string& printerName,
                      const Card& card);

// Adds a file to a card's folder, whole or not at all.
bool AddCardFile(const std::filesystem::path& cardFolder, const std::string& name,
                 const std::string& content);

} // namespace qdxsim

#endif
