#include "request/StopWaiting.h"

#include <QFile>
#include <cstring>

#ifndef _WIN32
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
    QByteArray path = qgetenv(kStopWaitingVariable);
    if (path.isEmpty()) {
        if (!_folder.isValid())
            return; // no way to stop a wait then; every wait still has its bound
        path = QFile::encodeName(_folder.filePath(QStringLiteral("stop-waiting")));
        qputenv(kStopWaitingVariable, path); // the virtual printer reads it at each call
    }
    if (static_cast<size_t>(path.size()) < _path.size())
        std::memcpy(_path.data(), path.constData(), static_cast<size_t>(path.size()));
}

void StopWaitingFile::Stop() const noexcept {
#ifndef _WIN32
    if (_path[0] == '\0')
        return;
    const int fd = open(_path.data(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        close(fd);
#endif
}

bool StopWaitingFile::Stopped() const {
    return _path[0] != '\0' && QFile::exists(QFile::decodeName(_path.data()));
}

void StopWaitingFile::Reset() const {
    if (_path[0] != '\0')
        QFile::remove(QFile::decodeName(_path.data()));
}
