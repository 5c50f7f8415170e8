// Whether a hidden card folder still has a writer. Its writer may be another process, in another
// PID namespace or on another host sharing the output folder, none of which a process id can tell;
// a lock on a file in the folder can: the writer holds it while it builds the card, and the kernel
// (or a network file system's lock manager) lets it go when the writer ends, however it ends.
#ifndef QDXSIM_CARD_FOLDER_LOCK_H
#define QDXSIM_CARD_FOLDER_LOCK_H

#include <filesystem>

namespace qdxsim {

// The lock file's name in a hidden card folder; hidden and temporary like every file there.
inline constexpr const char* kWriterLockFile = ".writer-lock.partial";

// The lock a writer holds on the card folder it builds, from Take until it is destroyed.
class CardFolderLock {
public:
    CardFolderLock() = default;
    ~CardFolderLock();
    CardFolderLock(const CardFolderLock&) = delete;
    CardFolderLock& operator=(const CardFolderLock&) = delete;

    // Creates the lock file in a fresh folder, takes its lock and marks the file as taken (the
    // writer's host and process id, for a person who finds it). False when the file cannot be
    // made or marked, as a folder that cannot be written to.
    bool Take(const std::filesystem::path& folder);
    // Removes the lock file before the folder is renamed into place, so the card does not take it
    // along; the lock itself is held until the lock is destroyed.
    void RemoveFile();

private:
    int _fd = -1;
    std::filesystem::path _file;
};

// A hidden card folder whose writer is gone: its lock file is marked, still in place, and its lock
// can be taken. A folder without the file, or with an unmarked one, has a writer about to take the
// lock or renaming its card into place, and is left alone while it is fresh; unchanged for ten
// minutes, its writer died in that instant (an empty folder too), and it is abandoned.
bool IsAbandonedCardFolder(const std::filesystem::path& folder);

} // namespace qdxsim

#endif
