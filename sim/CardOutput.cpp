/*
 * Writes a card to disk as a folder of its own, with a PNG for each side and a text file for the
 * stripe's tracks. WriteCard turns the printer's name into a folder name, makes a new card folder
 * beneath it and fills it; an empty path means some step failed. Core calls it with its mutex
 * held, which also protects the folder counter here.
 */
#include "CardOutput.h"

#include "Latin1.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace qdxsim {
namespace fs = std::filesystem;
namespace {

// Counts UTF-8 bytes, not characters.
constexpr size_t kMaxComponentBytes = 255;

std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A fresh folder for the card; an existing one is never reused.
fs::path MakeCardFolder(const fs::path& printerDir) {
    static unsigned long sequence = 0;
    const std::string stem = Timestamp() + "-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path folder = printerDir / (stem + std::to_string(++sequence));
        std::error_code ec;
        // An existing folder gives false without an error, so the loop goes on to the next number;
        // a real error ends the search at once.
        if (fs::create_directory(folder, ec))
            return folder;
        if (ec)
            return {};
    }
    return {};
}

bool WritePng(const Surface& side, const fs::path& file) {
    return cairo_surface_write_to_png(side.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
}

// An existing symbolic link could lead a write outside the output folder.
bool IsRealDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

} // namespace

std::string SafePathComponent(const std::string& printerName) {
    std::string safe;
    for (unsigned char c : Latin1ToUtf8(printerName)) {
        const bool unsafe = c < 0x20 || c == 0x7F || c == '/' || c == '\\';
        safe.push_back(unsafe ? '_' : static_cast<char>(c));
    }
    // As they stand, these names would lead to the output folder itself or its parent instead of a
    // folder below it.
    if (safe.empty() || safe == "." || safe == "..")
        safe = "_" + safe;
    if (safe.size() > kMaxComponentBytes) {
        size_t cut = kMaxComponentBytes;
        // 200 characters of 0xE9 become 400 bytes; byte 255 is the second half of a character, so
        // the cut moves back to 254 and 127 whole characters stay.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80)
            --cut; // never split a character
        safe.resize(cut);
    }
    return safe;
}

fs::path WriteCard(const fs::path& outputDir, const std::string& printerName, const Card& card) {
    std::error_code ec;
    fs::create_directories(outputDir, ec);
    const fs::path printerDir = outputDir / SafePathComponent(printerName);
    fs::create_directory(printerDir, ec);
    // Errors from the two create calls are passed over because this check decides. The output
    // folder may be a link to a directory, the printer's folder may not.
    if (!fs::is_directory(outputDir, ec) || !IsRealDirectory(printerDir))
        return {};
    const fs::path folder = MakeCardFolder(printerDir);
    if (folder.empty())
        return {};
    static const char* const sideFiles[] = {"front.png", "back.png"};
    bool written = true;
    for (size_t i = 0; i < card.sides.size() && i < 2; ++i)
        written = WritePng(card.sides[i], folder / sideFiles[i]) && written;
    std::ofstream stripe(folder / "stripe.txt", std::ios::binary);
    for (size_t t = 0; t < card.tracks.size(); ++t)
        stripe << "track" << t + 1 << "=" << card.tracks[t] << "\n";
    // Closing flushes the last data, so a failed write shows in the stream's state before it is
    // tested.
    stripe.close();
    return written && stripe ? folder : fs::path{};
}

} // namespace qdxsim
