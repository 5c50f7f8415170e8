// Helpers for tests that run the virtual card printer: a private output folder, settings set for
// one test, and reading back what the printer wrote.
#ifndef SIM_TEST_SUPPORT_H
#define SIM_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simtest {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Sets (or with nullptr, unsets) an environment variable until the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string _name;
    std::optional<std::string> _old;
};

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool IsWhite() const { return r == 255 && g == 255 && b == 255; }
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // How many pixels in [x0, x1) x [y0, y1) are not white.
    int InkIn(int x0, int y0, int x1, int y1) const;
};

std::optional<Image> LoadPng(const std::filesystem::path& file);
// Every barcode zbar finds in the image, as its decoded text.
std::vector<std::string> DecodeBarcodes(const Image& image);
// A 24-bit Windows bitmap of one colour.
void WriteBmp(const std::filesystem::path& file, int width, int height, Rgb color);
// A PNG of one colour with a few lines of noise, so it does not compress to nothing.
void WritePng(const std::filesystem::path& file, int width, int height, Rgb color);
// A black PNG (1-bit grey) whose header says width x height and which holds its first `rows` rows:
// fewer than height make a file that claims a picture it does not hold.
void WriteBlackPng(const std::filesystem::path& file, uint32_t width, uint32_t height,
                   uint32_t rows);

// A file's whole content, or "" when it cannot be read.
std::string ReadTextFile(const std::filesystem::path& file);

// A messages file's text without the lines that carry the open check's readings to a program
// ("readiness", a tab and a record); each such line's record goes to `records` when given.
std::string WithoutReadings(const std::string& told, std::vector<std::string>* records = nullptr);

// A file of key=value lines (a card's stripe.txt, spool.txt) as a map; {} when it cannot be read.
std::map<std::string, std::string> ReadKeyValues(const std::filesystem::path& file);

// The card folders a printer's output folder holds (not the hidden ones of cards being written).
std::vector<std::filesystem::path> CardFolders(const std::filesystem::path& printerDir);

// A shell command's standard output; "" when it could not run.
std::string CommandOutput(const std::string& command);

// A TCP socket listening on a free loopback port, for a scheduler a test plays itself; closed at
// the end. server() is what CUPS_SERVER names it by, "" when no port could be had.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener() { Close(); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int fd() const { return _fd; }
    const std::string& server() const { return _server; }
    // Whether a caller comes within the time given, its connection still to be accepted.
    bool CallerWaiting(int waitMs) const;
    // Waits up to the time given for a caller; its connection, or -1.
    int Accept(int waitMs) const;
    // Refuses every connection from now on.
    void Close();

private:
    int _fd = -1;
    std::string _server;
};

// A private CUPS scheduler (scripts/spooler) with raw queues, stopped at the end, or when this
// process ends in any other way. CUPS_SERVER points at it meanwhile.
class PrivateScheduler {
public:
    PrivateScheduler(const std::filesystem::path& folder, const std::vector<std::string>& queues);
    ~PrivateScheduler();
    PrivateScheduler(const PrivateScheduler&) = delete;
    PrivateScheduler& operator=(const PrivateScheduler&) = delete;
    bool started() const { return _started; }
    const std::string& socket() const { return _socket; }
    // A CUPS command line tool run against this scheduler (cupsdisable, cupsreject, ...), with an
    // administrator's reason (-r) when one is given.
    bool Run(const std::string& tool, const std::string& queue,
             const std::string& reason = "") const;
    // The document of a job as the scheduler received it (kept in its spool folder).
    std::filesystem::path Document(int jobId) const;
    // A job's attributes as the scheduler answers for them, each as text.
    std::map<std::string, std::string> JobAttributes(int jobId) const;
    // How many documents the scheduler was handed.
    size_t JobCount() const;

private:
    std::filesystem::path _folder;
    std::string _socket;
    bool _started = false;
    std::optional<ScopedEnv> _server;
};

} // namespace simtest

#endif
