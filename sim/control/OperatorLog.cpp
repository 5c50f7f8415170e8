#include "control/OperatorLog.h"

#include "spooler/PercentEncoding.h"
#include "spooler/PlainText.h"
#include "spooler/ReadinessRecord.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qdxsim {
namespace {

const char* const kSpeaker = "qdx-virtual-printer: ";

// A line goes out in one write, so that lines from several threads or processes never mix.
void WriteLine(int fd, const std::string& line) {
    ssize_t written;
    do {
        written = write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
}

// Said once for each messages file, not for each message. Never destroyed: cards still in a
// printer leave while static objects are destroyed, and may tell the operator then.
void SayRefusedOnce(const std::filesystem::path& messagesFile, const std::string& why) {
    static auto* const mutex = new std::mutex;
    static auto* const said = new std::set<std::filesystem::path>;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        if (!said->insert(messagesFile).second)
            return;
    }
    WriteLine(STDERR_FILENO,
              kSpeaker +
                  spooler::PlainText("QDX_SIM_MESSAGES " + messagesFile.string() + " " + why +
                                         "; messages go to standard error only",
                                     spooler::TerminalCharset()) +
                  "\n");
}

// Opened without waiting (a FIFO without a reader, a device) and kept only when it is a regular
// file, so telling the operator never blocks a card.
int OpenMessagesFile(const std::filesystem::path& messagesFile) {
    const int fd = open(messagesFile.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (errno == ENXIO || errno == EISDIR)
            SayRefusedOnce(messagesFile, "is not a regular file");
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        SayRefusedOnce(messagesFile, "is not a regular file");
        return -1;
    }
    return fd;
}

// One whole line appended to the messages file, when it is one.
void AppendLine(const std::filesystem::path& messagesFile, const std::string& line) {
    const int fd = OpenMessagesFile(messagesFile);
    if (fd < 0)
        return;
    WriteLine(fd, line);
    close(fd);
}

} // namespace

void TellOperator(const std::filesystem::path& messagesFile, const std::string& text) {
    // The file is read as UTF-8 (the command line's JSON); the terminal in its locale's charset.
    WriteLine(STDERR_FILENO,
              kSpeaker + spooler::PlainText(text, spooler::TerminalCharset()) + '\n');
    if (!messagesFile.empty())
        AppendLine(messagesFile, spooler::PlainText(text) + '\n');
}

void TellCardFolder(const std::filesystem::path& messagesFile,
                    const std::filesystem::path& cardFolder) {
    if (messagesFile.empty())
        return;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(cardFolder, error);
    AppendLine(messagesFile, "card-folder\t" +
                                 spooler::PercentEncoded((error ? cardFolder : absolute).string()) +
                                 '\n');
}

void TellJobNote(const std::filesystem::path& messagesFile, JobNote note, const std::string& queue,
                 int jobId) {
    if (messagesFile.empty())
        return;
    const char* const kind =
        note == JobNote::MayStillPrint ? "may-still-print\t" : "came-out-twice\t";
    AppendLine(messagesFile,
               kind + std::to_string(jobId) + '\t' + spooler::PercentEncoded(queue) + '\n');
}

void TellReading(const std::filesystem::path& messagesFile, const spooler::Readiness& reading) {
    if (!messagesFile.empty())
        AppendLine(messagesFile, "readiness\t" + spooler::RecordOf(reading) + '\n');
}

} // namespace qdxsim
