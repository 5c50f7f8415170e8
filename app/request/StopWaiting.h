// The operator's way to stop waiting for a spooled card (a second Ctrl-C, a second close): the
// virtual printer ends every wait for its print scheduler, cancelling the card's job, once a file
// is at one of the paths its setting QDX_SIM_STOP_WAITING lists. That setting is the virtual
// printer's own: the maker's libraries have no cancel, and with them nothing changes.
#ifndef STOP_WAITING_H
#define STOP_WAITING_H

#include <QTemporaryDir>
#include <array>

class StopWaitingFile {
public:
    // The process's one: at first use it makes a private folder and puts its file's path first in
    // QDX_SIM_STOP_WAITING, keeping the paths the caller listed there, which it only watches: the
    // program's way to stop never depends on a path it was handed, and it never makes or removes
    // a file it did not make.
    static StopWaitingFile& Instance();

    // Makes the program's own file; safe in a signal handler and a console control handler.
    void Stop() const noexcept;
    // Whether the program's own file is there.
    bool Stopped() const;
    // Removes the program's own file, so that the next card waits again.
    void Reset() const;

private:
    StopWaitingFile();

    QTemporaryDir _folder;
    QString _file;
#ifdef _WIN32
    std::array<wchar_t, 4096> _path{}; // for the console's handler thread, without allocation
#else
    std::array<char, 4096> _path{}; // for a signal handler, which may not allocate
#endif
};

#endif
