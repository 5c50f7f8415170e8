#include "control/OperatorLog.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qdxsim {
namespace {

// A line goes out in one write, so that lines from several threads or processes never mix.
void WriteLine(int fd, const std::string& line) {
    ssize_t written;
    do {
        written = write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
}

} // namespace

void TellOperator(const std::filesystem::path& messagesFile, const std::string& text) {
    std::string line = text;
    for (char& c : line) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    line += '\n';
    WriteLine(STDERR_FILENO, "qdx-virtual-printer: " + line);
    if (messagesFile.empty())
        return;
    const int fd =
        open(messagesFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    WriteLine(fd, line);
    close(fd);
}

} // namespace qdxsim
