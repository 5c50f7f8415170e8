#include "PictureFolder.h"

#include <QCoreApplication>
#include <QDir>

std::u16string PictureFolderFromExePath(const std::u16string& exePath, PathStyle style) {
    const std::u16string separators = style == PathStyle::Windows ? u"\\/" : u"/";
    const size_t last = exePath.find_last_of(separators);
    if (last == std::u16string::npos) {
        // A drive-relative Windows path ("C:prog.exe") still keeps its drive.
        if (style == PathStyle::Windows && exePath.size() >= 2 && exePath[1] == u':')
            return exePath.substr(0, 2);
        return {};
    }
    return exePath.substr(0, last);
}

std::u16string PictureFolder() {
    // Qt resolves the running executable's real path (through /proc/self/exe on Linux), without
    // touching the current directory.
    const QString exe = QCoreApplication::applicationFilePath();
#ifdef _WIN32
    return PictureFolderFromExePath(QDir::toNativeSeparators(exe).toStdU16String(),
                                    PathStyle::Windows);
#else
    return PictureFolderFromExePath(exe.toStdU16String(), PathStyle::Posix);
#endif
}
