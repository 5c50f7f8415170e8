// The operator's way to stop waiting for a spooled card (a second Ctrl-C, a second close): the
// virtual printer ends every wait for its print scheduler, cancelling the card's job, once a file
// is at the path its setting QDX_SIM_STOP_WAITING names. That setting is the virtual printer's
// own: the maker's libraries have no cancel, and with them nothing changes.
#ifndef STOP_WAITING_H
#define STOP_WAITING_H

#include <QTemporaryDir>
#include <array>

class StopWaitingFile {
public:
    // The process's one: at first use it points QDX_SIM_STOP_WAITING at a file in a private
    // folder, unless the caller named one.
    static StopWaitingFile& Instance();

    // Makes the file; safe in a signal handler.
    void Stop() const noexcept;
    // Whether the file is there.
    bool Stopped() const;
    // Removes it, so that the next card waits again.
    void Reset() const;

private:
    StopWaitingFile();

    QTemporaryDir _folder;
    std::array<char, 4096> _path{}; // for a signal handler, which may not allocate
};

#endif
