#include "delivery/CardOutput.h"

#include "base/Latin1.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace qdxsim {
namespace fs = std::filesystem;
namespace {

constexpr size_t kMaxComponentBytes = 255;

std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A card's files and folder are built under names no reader takes for a card: hidden, with this
// ending.
constexpr const char* kPartial = ".partial";

bool IsRealDirectoryEntry(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::directory;
}

// A fresh hidden folder to build the card in, and the card's name; an existing folder is never
// reused.
bool MakeCardFolder(const fs::path& printerDir, fs::path& building, std::string& name) {
    static std::atomic<unsigned long> sequence{0};
    const std::string stem = Timestamp() + "-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = stem + std::to_string(++sequence);
        building = printerDir / ("." + name + kPartial);
        std::error_code ec;
        if (fs::exists(printerDir / name, ec))
            continue;
        if (fs::create_directory(building, ec))
            return true;
        if (ec)
            return false;
    }
    return false;
}

// The writer of a hidden card folder (".<time>-<pid>-<n>.partial") when its name says it, else 0.
pid_t WriterOf(const std::string& name) {
    const size_t suffix = std::char_traits<char>::length(kPartial);
    if (name.size() <= suffix + 1 || name.front() != '.' ||
        name.compare(name.size() - suffix, suffix, kPartial) != 0)
        return 0;
    const std::string id = name.substr(1, name.size() - suffix - 1);
    const size_t last = id.rfind('-');
    const size_t before =
        last == std::string::npos || last == 0 ? std::string::npos : id.rfind('-', last - 1);
    if (before == std::string::npos)
        return 0;
    const std::string digits = id.substr(before + 1, last - before - 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

// A process killed in the middle of a card leaves its hidden folder behind; once that writer no
// longer runs, nobody will finish it. A living writer's folder (or one whose writer cannot be told)
// and every card stay.
void RemoveAbandonedCardFolders(const fs::path& printerDir) {
    std::error_code ec;
    for (fs::directory_iterator it(printerDir, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t writer = WriterOf(it->path().filename().string());
        if (writer <= 0 || writer == getpid() || !IsRealDirectoryEntry(*it))
            continue;
        if (kill(writer, 0) != 0 && errno == ESRCH) {
            std::error_code removal;
            fs::remove_all(it->path(), removal);
        }
    }
}

// Writes the bytes under a temporary name and renames the file into place once it is whole.
bool WriteWhole(const fs::path& folder, const std::string& name, const char* bytes, size_t length) {
    const fs::path partial = folder / ("." + name + kPartial);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes, static_cast<std::streamsize>(length));
        out.close();
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(partial, folder / name, ec);
    return !ec;
}

// Removes a card folder being built however WriteCard leaves, unless the card was completed.
class PartialFolder {
public:
    explicit PartialFolder(fs::path folder) : _folder(std::move(folder)) {}
    ~PartialFolder() {
        if (!_kept) {
            std::error_code ec;
            fs::remove_all(_folder, ec);
        }
    }
    PartialFolder(const PartialFolder&) = delete;
    PartialFolder& operator=(const PartialFolder&) = delete;
    void Keep() { _kept = true; }

private:
    fs::path _folder;
    bool _kept = false;
};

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
    if (safe.empty() || safe == "." || safe == "..")
        safe = "_" + safe;
    if (safe.size() > kMaxComponentBytes) {
        size_t cut = kMaxComponentBytes;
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
    if (!fs::is_directory(outputDir, ec) || !IsRealDirectory(printerDir))
        return {};
    RemoveAbandonedCardFolders(printerDir);
    fs::path building;
    std::string name;
    if (!MakeCardFolder(printerDir, building, name))
        return {};
    PartialFolder cleanUp(building);

    static const char* const sideFiles[] = {"front.png", "back.png"};
    for (size_t i = 0; i < card.sides.size() && i < 2; ++i) {
        const PngBytes& side = card.sides[i];
        if (!WriteWhole(building, sideFiles[i], reinterpret_cast<const char*>(side.data()),
                        side.size()))
            return {};
    }
    std::string stripe;
    for (size_t t = 0; t < card.tracks.size(); ++t)
        stripe += "track" + std::to_string(t + 1) + "=" + card.tracks[t] + "\n";
    if (!WriteWhole(building, "stripe.txt", stripe.data(), stripe.size()))
        return {};

    fs::path folder = printerDir / name;
    fs::rename(building, folder, ec);
    if (ec)
        return {};
    cleanUp.Keep();
    return folder;
}

bool AddCardFile(const fs::path& cardFolder, const std::string& name, const std::string& content) {
    return WriteWhole(cardFolder, name, content.data(), content.size());
}

} // namespace qdxsim
