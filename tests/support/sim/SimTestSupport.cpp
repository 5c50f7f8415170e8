/*
 * Gives the simulator's tests their surroundings and their means of inspection. Temporary folders,
 * environment variables and a private CUPS scheduler are set up by constructors and undone by
 * destructors, so the order of declaration in a test decides the order of cleanup. Images are
 * written as input files, or loaded back from stored cards into plain pixels for counting ink and
 * decoding barcodes. The scheduler is driven by a shell script and queried over IPP or through its
 * spool folder, while the loopback listener stands in for a server whose answers the test
 * controls.
 */
#include "SimTestSupport.h"

#include <arpa/inet.h>
#include <cairo.h>
#include <cstdlib>
#include <cups/cups.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <zbar.h>
#include <zlib.h>

using namespace zbar;

namespace simtest {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qdx-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place with a unique ending, so it needs the string's own
    // writable buffer.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    _path = pattern;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : _name(name) {
    // The old value is kept before the change, as setenv may invalidate the pointer getenv
    // returned. No old value means the variable was unset, which the destructor restores as unset
    // rather than empty.
    if (const char* old = std::getenv(name))
        _old = old;
    // A null value unsets the variable for the scope, so a test can pass null for "no fault
    // configured".
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (_old)
        setenv(_name.c_str(), _old->c_str(), 1);
    else
        unsetenv(_name.c_str());
}

// Counts the pixels that are not white. The right and bottom edges are exclusive and the rectangle
// is clipped to the image: InkIn(-5, 0, 3, 2) looks at 3 x 2 pixels at most, and a rectangle
// wholly outside gives 0.
int Image::InkIn(int x0, int y0, int x1, int y1) const {
    int ink = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
            ink += At(x, y).IsWhite() ? 0 : 1;
    return ink;
}

std::optional<Image> LoadPng(const fs::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    // Cairo reports a missing or broken file through the status of a surface that is never null,
    // and that surface must be destroyed as well.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    Image image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image.pixels.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        // Rows are stride bytes apart, which may be more than the pixels need. Each pixel is a
        // native 32-bit word with red in bits 16 to 23; alpha is dropped, so a fully transparent
        // pixel comes out black.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(
                {int(row[x] >> 16 & 0xFF), int(row[x] >> 8 & 0xFF), int(row[x] & 0xFF)});
    }
    cairo_surface_destroy(surface);
    return image;
}

std::vector<std::string> DecodeBarcodes(const Image& image) {
    std::vector<unsigned char> gray;
    gray.reserve(image.pixels.size());
    // The scanner takes 8-bit grey. The weights add up to 1000, so white stays 255 and black 0.
    for (const Rgb& p : image.pixels)
        gray.push_back(static_cast<unsigned char>((p.r * 299 + p.g * 587 + p.b * 114) / 1000));
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // ZBAR_NONE stands for all symbologies here, so any barcode type zbar was built with is looked
    // for.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* frame = zbar_image_create();
    zbar_image_set_format(frame, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame, image.width, image.height);
    // Without a cleanup handler the pixels remain the vector's, which must outlive the frame.
    zbar_image_set_data(frame, gray.data(), gray.size(), nullptr);
    zbar_scan_image(scanner, frame);
    std::vector<std::string> found;
    // Symbols belong to the frame, so their text is copied out before the frame is destroyed.
    for (const zbar_symbol_t* s = zbar_image_first_symbol(frame); s; s = zbar_symbol_next(s))
        found.push_back(zbar_symbol_get_data(s));
    zbar_image_destroy(frame);
    zbar_image_scanner_destroy(scanner);
    return found;
}

void WriteBmp(const fs::path& file, int width, int height, Rgb color) {
    // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes (15 + 3) &
    // ~3 = 16.
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes * height);
    // The zero fill also supplies the row padding and the header fields not set below, among them
    // compression 0, meaning uncompressed.
    std::vector<unsigned char> bytes(54 + imageBytes, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    // Pixels start after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    bytes[26] = 1;  // planes
    bytes[28] = 24; // bits per pixel
    put32(34, imageBytes);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &bytes[54 + static_cast<size_t>(y) * rowBytes + x * 3];
            // BMP stores blue first. A positive height means bottom-up rows, which makes no
            // difference with a single colour.
            p[0] = static_cast<unsigned char>(color.b);
            p[1] = static_cast<unsigned char>(color.g);
            p[2] = static_cast<unsigned char>(color.r);
        }
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void WritePng(const fs::path& file, int width, int height, Rgb color) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // White lines over the colour, all crossing at the centre: at width 90 the line from x = 0
    // ends at 90 and the one from 30 ends at 60. They gather in one path, drawn by a single
    // stroke.
    for (int i = 0; i < width; i += 3) {
        cairo_move_to(cr, i, 0);
        cairo_line_to(cr, width - i, height);
    }
    cairo_stroke(cr);
    cairo_surface_write_to_png(surface, file.c_str());
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

namespace {

// Writes one PNG chunk: big-endian length, type, data, checksum. The length counts the data alone
// while the CRC covers the type too, so an empty IEND has length 0 and still a checksum over its
// four letters.
void PutChunk(std::ofstream& out, const char* type, const std::string& data) {
    const auto put32 = [&out](uint32_t v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        out.write(bytes, 4);
    };
    const std::string typed = type + data;
    put32(static_cast<uint32_t>(data.size()));
    out.write(typed.data(), static_cast<std::streamsize>(typed.size()));
    put32(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

} // namespace

// The header states height, but rows decides how many are really written; with fewer rows than
// height the image data ends early. Rows are compressed one at a time, so a huge image never sits
// in memory uncompressed.
void WriteBlackPng(const fs::path& file, uint32_t width, uint32_t height, uint32_t rows) {
    std::string header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<char>(width >> (24 - 8 * i));
        header[4 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    header[8] = 1; // bit depth; colour type 0: grey
    // Each row is its filter byte and zero bits; all alike, they compress to almost nothing.
    const std::string row(1 + (width + 7) / 8, '\0');
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string compressed;
    char buffer[65536];
    // One round more than there are rows: the last adds no input and only makes deflate finish the
    // stream.
    for (uint32_t r = 0; r <= rows; ++r) {
        const bool last = r == rows;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A completely filled buffer may mean that more output is pending, so deflate is called
        // again until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::ofstream out(file, std::ios::binary);
    out.write("\x89PNG\r\n\x1a\n", 8);
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", compressed);
    PutChunk(out, "IEND", "");
}

// A file that cannot be opened reads as an empty string, so callers see a missing file and an
// empty one alike.
std::string ReadTextFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Separates the readiness lines from the rest: "done" and "readiness\tok" return "done\n" and
// append "ok" to records. With null records those lines are dropped. Each line kept ends in a
// newline, even if the last one had none.
std::string WithoutReadings(const std::string& told, std::vector<std::string>* records) {
    static const std::string kReading = "readiness\t";
    std::string words;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, kReading.size(), kReading) != 0)
            words += line + "\n";
        else if (records)
            records->push_back(line.substr(kReading.size()));
    }
    return words;
}

std::map<std::string, std::string> ReadKeyValues(const fs::path& file) {
    std::map<std::string, std::string> values;
    std::istringstream lines(ReadTextFile(file));
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first '=' only, so "a=b=c" gives a the value "b=c". Lines without one are
        // skipped, and a repeated key keeps its last value.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// A printer folder that does not exist yields an empty list instead of an exception. Names
// starting with a dot are left out, and the order is whatever the file system gives.
std::vector<fs::path> CardFolders(const fs::path& printerDir) {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(printerDir, ec))
        if (entry.is_directory() && entry.path().filename().string().front() != '.')
            folders.push_back(entry.path());
    return folders;
}

// Returns standard output only. The exit status is dropped, so a caller has to judge success by
// the text.
std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

namespace {
// Makes the text a single shell argument in which spaces and $ stay literal. It must not contain a
// single quote itself.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}
const std::string kSpoolerScript = std::string(QDX_SOURCE_DIR) + "/scripts/spooler";
} // namespace

PrivateScheduler::PrivateScheduler(const fs::path& folder, const std::vector<std::string>& queues)
    : _folder(folder) {
    // Owned by this process: a test that aborts takes its scheduler and folder with it.
    std::string command = kSpoolerScript + " start --owner " + std::to_string(getpid()) + " " +
                          Quoted(folder.string());
    for (const std::string& queue : queues)
        command += " " + Quoted(queue);
    // The script prints the scheduler's address on success, so empty output is taken as a failed
    // start. The trailing newline has to go before the text can serve as a server name.
    _socket = CommandOutput(command + " 2>/dev/null");
    while (!_socket.empty() && _socket.back() == '\n')
        _socket.pop_back();
    _started = !_socket.empty();
    _server.emplace("CUPS_SERVER", _socket.c_str());
}

PrivateScheduler::~PrivateScheduler() {
    // CUPS_SERVER gets its old value back first, so the stop script does not inherit the address
    // of the scheduler it is ending.
    _server.reset();
    std::system((kSpoolerScript + " stop " + Quoted(_folder.string())).c_str());
}

// Runs a CUPS command against this scheduler, in the form tool -h 'socket' -r 'reason' 'queue',
// leaving out -r for an empty reason. True means the command exited with 0.
bool PrivateScheduler::Run(const std::string& tool, const std::string& queue,
                           const std::string& reason) const {
    const std::string command = "PATH=$PATH:/usr/sbin " + tool + " -h " + Quoted(_socket) +
                                (reason.empty() ? "" : " -r " + Quoted(reason)) + " " +
                                Quoted(queue);
    return std::system(command.c_str()) == 0;
}

// CUPS names a job's first document after its number: job 7 is in spool/d00007-001.
fs::path PrivateScheduler::Document(int jobId) const {
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", jobId);
    return _folder / "spool" / name;
}

std::map<std::string, std::string> PrivateScheduler::JobAttributes(int jobId) const {
    std::map<std::string, std::string> attributes;
    // Must come before the calls to cupsServer() and ippPort() below, which then answer for this
    // scheduler and not the system's.
    cupsSetServer(_socket.c_str());
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER,
                                1, 30000, nullptr);
    if (!http)
        return attributes;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    // The job's name is shown to its owner only.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "all");
    // cupsDoRequest frees the request, so only the response is deleted here. A null response skips
    // the loop and leaves the map empty.
    ipp_t* response = cupsDoRequest(http, request, "/");
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a;
         a = ippNextAttribute(response)) {
        char value[1024];
        ippAttributeString(a, value, sizeof value);
        // Attributes without a name merely separate groups in the response.
        if (ippGetName(a))
            attributes[ippGetName(a)] = value;
    }
    ippDelete(response);
    httpClose(http);
    return attributes;
}

size_t PrivateScheduler::JobCount() const {
    size_t count = 0;
    std::error_code ec;
    // Counts document files, whose names start with d; the scheduler's control files start with c.
    // This equals the number of jobs as long as each has one document and its file is kept.
    for (const auto& entry : fs::directory_iterator(_folder / "spool", ec))
        count += entry.path().filename().string().rfind('d', 0) == 0 ? 1 : 0;
    return count;
}

// The port is left at 0, so the system picks a free one and getsockname reads it back. If any step
// fails the server name stays empty, which is how a test recognises it.
LoopbackListener::LoopbackListener() {
    _fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (_fd < 0 || bind(_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(_fd, 8) != 0 ||
        getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Close();
        return;
    }
    _server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// A listening socket polls as readable once a connection is queued, so this detects a caller
// without accepting it. A timeout and a poll error both give false.
bool LoopbackListener::CallerWaiting(int waitMs) const {
    pollfd waiting{_fd, POLLIN, 0};
    // The descriptor is tested first because poll ignores a negative one and would sit out the
    // whole wait after Close.
    return _fd >= 0 && poll(&waiting, 1, waitMs) == 1;
}

// The caller owns the returned descriptor and must close it; -1 means nobody connected in time.
// Close-on-exec keeps it out of the commands the tests start.
int LoopbackListener::Accept(int waitMs) const {
    return CallerWaiting(waitMs) ? accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
}

void LoopbackListener::Close() {
    if (_fd >= 0)
        close(_fd);
    // Makes a second Close harmless to a descriptor number that has since been reused. The server
    // name is kept, so later callers still have an address, one that no longer listens.
    _fd = -1;
}

} // namespace simtest
