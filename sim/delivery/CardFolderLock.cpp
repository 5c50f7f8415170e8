#include "delivery/CardFolderLock.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qdxsim {
namespace fs = std::filesystem;
namespace {

// Read and write: a network file system takes an exclusive lock only on a file open for writing.
constexpr int kOpenFlags = O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0)
            close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

int LockExclusively(int fd, int how) {
    int result;
    do {
        result = flock(fd, LOCK_EX | how);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool WriteAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// A writer makes and marks its lock file at once after making the folder, and renames the card
// into place at once after removing the file, each change touching the folder: one without a
// marked file that has not changed for this long lost its writer in that instant.
constexpr auto kUnmarkedFolderTime = std::chrono::minutes(10);

bool UnchangedForLong(const fs::path& folder) {
    std::error_code error;
    const fs::file_time_type changed = fs::last_write_time(folder, error);
    return !error && fs::file_time_type::clock::now() - changed > kUnmarkedFolderTime;
}

std::string WriterMark() {
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return std::string("host=") + host + "\npid=" + std::to_string(getpid()) + "\n";
}

} // namespace

CardFolderLock::~CardFolderLock() {
    if (_fd >= 0)
        close(_fd);
}

bool CardFolderLock::Take(const fs::path& folder) {
    _file = folder / kWriterLockFile;
    _fd = open(_file.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0644);
    if (_fd < 0)
        return false;
    // A clean-up that opened the file meanwhile holds the lock a moment, finds it unmarked and
    // lets it go. Where the file system has no locks, the folder is never taken for abandoned.
    if (LockExclusively(_fd, 0) != 0)
        return true;
    return WriteAll(_fd, WriterMark());
}

void CardFolderLock::RemoveFile() {
    if (!_file.empty())
        unlink(_file.c_str());
}

bool IsAbandonedCardFolder(const fs::path& folder) {
    // Without waiting, whatever the file turns out to be.
    const Descriptor lock(open((folder / kWriterLockFile).c_str(), kOpenFlags | O_NONBLOCK));
    if (lock.get() < 0)
        return errno == ENOENT && UnchangedForLong(folder);
    if (LockExclusively(lock.get(), LOCK_NB) != 0)
        return false;
    struct stat file {};
    // Unlinked: its writer finished and renamed the card into place after this opened it.
    if (fstat(lock.get(), &file) != 0 || file.st_nlink == 0)
        return false;
    return file.st_size > 0 || UnchangedForLong(folder);
}

} // namespace qdxsim
