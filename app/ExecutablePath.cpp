// Where the running executable is, found without reading or changing the current directory.
#include "PictureFolder.h"

#ifdef _WIN32

#include <windows.h>

std::u16string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return std::u16string(path.begin(), path.end());
        }
        path.resize(path.size() * 2); // truncated: try a larger buffer
    }
}

#else

#include <QCoreApplication>

std::u16string ExecutablePath() {
    // Qt resolves /proc/self/exe and decodes the file name.
    return QCoreApplication::applicationFilePath().toStdU16String();
}

#endif
