#include "delivery/CardOutput.h"

#include "base/Latin1.h"
#include "delivery/CardFolderLock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sys/random.h>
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

// Random bytes, so that ids made on other hosts and in other PID namespaces, where the time and the
// process id can be the same, still differ.
bool RandomTag(std::string& tag) {
    unsigned char bytes[6];
    ssize_t got;
    do {
        got = getrandom(bytes, sizeof bytes, 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof bytes))
        return false;
    static const char digits[] = "0123456789abcdef";
    tag.clear();
    for (unsigned char byte : bytes) {
        tag.push_back(digits[byte >> 4]);
        tag.push_back(digits[byte & 0xF]);
    }
    return true;
}

// A fresh hidden folder to build the card in, and the card's name (the time first, so that a day's
// ids sort by time); an existing folder is never reused.
bool MakeCardFolder(const fs::path& printerDir, fs::path& building, std::string& name) {
    static std::atomic<unsigned long> sequence{0};
    const std::string stem = Timestamp() + "-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string tag;
        if (!RandomTag(tag))
            return false;
        name = stem;
        name += std::to_string(++sequence);
        name += '-';
        name += tag;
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

bool IsHiddenCardFolderName(const std::string& name) {
    const size_t suffix = std::char_traits<char>::length(kPartial);
    return name.size() > suffix + 1 && name.front() == '.' &&
           name.compare(name.size() - suffix, suffix, kPartial) == 0;
}

// A process that ends in the middle of a card leaves its hidden folder behind, and nobody will
// finish it. Only folders whose writer is gone go; a living writer's, wherever it runs, and every
// card stay.
void RemoveAbandonedCardFolders(const fs::path& printerDir) {
    std::error_code ec;
    for (fs::directory_iterator it(printerDir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsHiddenCardFolderName(it->path().filename().string()) || !IsRealDirectoryEntry(*it))
            continue;
        if (IsAbandonedCardFolder(it->path())) {
            std::error_code removal;
            fs::remove_all(it->path(), removal);
        }
    }
}

// Writes the bytes under a temporary name and renames the file into place once it is whole; ""
// or why not.
std::string WriteWhole(const fs::path& folder, const std::string& name, const char* bytes,
                       size_t length) {
    const fs::path partial = folder / ("." + name + kPartial);
    {
        errno = 0;
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes, static_cast<std::streamsize>(length));
        out.close();
        if (!out)
            return "cannot write " + (folder / name).string() +
                   (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    }
    std::error_code ec;
    fs::rename(partial, folder / name, ec);
    return ec ? "cannot rename " + partial.string() + ": " + ec.message() : "";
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

WrittenCard WriteCard(const fs::path& outputDir, const std::string& printerName, const Card& card) {
    if (outputDir.empty()) // nothing may land in the working folder instead
        return {{}, "there is no output folder (QDX_SIM_OUTPUT unset, and no home folder)"};
    std::error_code ec;
    std::error_code made;
    fs::create_directories(outputDir, made);
    if (!fs::is_directory(outputDir, ec)) {
        // The reason is the making's: asking afterwards says only "Success".
        if (fs::exists(outputDir, ec))
            return {{}, "the output folder " + outputDir.string() + " is not a folder"};
        return {{},
                "cannot make the output folder " + outputDir.string() + ": " +
                    (made ? made : ec).message()};
    }
    const fs::path printerDir = outputDir / SafePathComponent(printerName);
    fs::create_directory(printerDir, ec);
    if (ec)
        return {{}, "cannot make " + printerDir.string() + ": " + ec.message()};
    if (!IsRealDirectory(printerDir))
        return {{}, printerDir.string() + " is not a folder (a symbolic link is never followed)"};
    RemoveAbandonedCardFolders(printerDir);
    fs::path building;
    std::string name;
    errno = 0;
    if (!MakeCardFolder(printerDir, building, name))
        return {{},
                "cannot make a card folder in " + printerDir.string() + ": " +
                    std::strerror(errno)};
    CardFolderLock lock; // let go after the folder is renamed into place, or removed
    PartialFolder cleanUp(building);
    if (!lock.Take(building))
        return {{}, "cannot lock " + building.string()};

    static const char* const sideFiles[] = {"front.png", "back.png"};
    for (size_t i = 0; i < card.sides.size() && i < 2; ++i) {
        const PngBytes& side = card.sides[i];
        if (std::string problem = WriteWhole(
                building, sideFiles[i], reinterpret_cast<const char*>(side.data()), side.size());
            !problem.empty())
            return {{}, problem};
    }
    std::string stripe;
    for (size_t t = 0; t < card.tracks.size(); ++t)
        stripe += "track" + std::to_string(t + 1) + "=" + card.tracks[t] + "\n";
    if (std::string problem = WriteWhole(building, "stripe.txt", stripe.data(), stripe.size());
        !problem.empty())
        return {{}, problem};

    lock.RemoveFile();
    fs::path folder = printerDir / name;
    fs::rename(building, folder, ec);
    if (ec)
        return {{}, "cannot rename " + building.string() + ": " + ec.message()};
    cleanUp.Keep();
    return {folder, ""};
}

bool AddCardFile(const fs::path& cardFolder, const std::string& name, const std::string& content) {
    return WriteWhole(cardFolder, name, content.data(), content.size()).empty();
}

} // namespace qdxsim
