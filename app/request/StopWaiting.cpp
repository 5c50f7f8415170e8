/*
 * Uses the presence of one file in a temporary folder as the stop signal. The constructor settles
 * the path once, as a QString for the Qt calls and as a native character array for Stop, then
 * publishes it in the environment. Stop creates the file, Stopped looks for it and Reset removes
 * it; without a path none of them touches the disk.
 */
#include "request/StopWaiting.h"

#include <QDir>
#include <QFile>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const char* const kStopWaitingVariable = "QDX_SIM_STOP_WAITING";

} // namespace

StopWaitingFile& StopWaitingFile::Instance() {
    static StopWaitingFile file;
    return file;
}

StopWaitingFile::StopWaitingFile() {
    if (!_folder.isValid())
        return; // no way to stop a wait then; every wait still has its bound
    const QString file = _folder.filePath(QStringLiteral("stop-waiting"));
#ifdef _WIN32
    const std::wstring native = QDir::toNativeSeparators(file).toStdWString();
    if (native.size() >= _path.size())
        return;
    std::wmemcpy(_path.data(), native.c_str(), native.size());
    const QByteArray own = file.toUtf8();
#else
    const QByteArray own = QFile::encodeName(file);
    // The array starts zeroed and one place must stay zero to end the text: 4095 bytes fit, 4096
    // are refused.
    if (static_cast<size_t>(own.size()) >= _path.size())
        return;
    std::memcpy(_path.data(), own.constData(), static_cast<size_t>(own.size()));
#endif
    _file = file;
    // Without an earlier value the separator is left out, so the list gains no empty entry.
    const QByteArray theirs = qgetenv(kStopWaitingVariable);
    const QByteArray separator = QString(QDir::listSeparator()).toLatin1();
    // The virtual printer reads the setting at each call.
    qputenv(kStopWaitingVariable, theirs.isEmpty() ? own : own + separator + theirs);
}

void StopWaitingFile::Stop() const noexcept {
    if (_path[0] == 0)
        return;
#ifdef _WIN32
    const HANDLE file = CreateFileW(_path.data(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
#else
    // Without O_EXCL a repeated stop just opens the existing file again.
    const int fd = open(_path.data(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        close(fd);
#endif
}

bool StopWaitingFile::Stopped() const {
    return !_file.isEmpty() && QFile::exists(_file);
}

void StopWaitingFile::Reset() const {
    if (!_file.isEmpty())
        QFile::remove(_file);
}
