/*
 * Cuts the executable's path at its last separator to get the picture folder.
 */
#include "request/PictureFolder.h"

std::u16string PictureFolderFromExePath(const std::u16string& exePath, PathStyle style) {
    const std::u16string separators = style == PathStyle::Windows ? u"\\/" : u"/";
    const size_t last = exePath.find_last_of(separators);
    if (last == std::u16string::npos) {
        // A drive-relative Windows path ("C:prog.exe") still keeps its drive.
        if (style == PathStyle::Windows && exePath.size() >= 2 && exePath[1] == u':')
            return exePath.substr(0, 2);
        // A bare file name, or the empty path ExecutablePath gives on failure, has no folder.
        return {};
    }
    // For "/prog" the separator is at 0, so the result is empty.
    return exePath.substr(0, last);
}

std::u16string PictureFolder() {
#ifdef _WIN32
    return PictureFolderFromExePath(ExecutablePath(), PathStyle::Windows);
#else
    return PictureFolderFromExePath(ExecutablePath(), PathStyle::Posix);
#endif
}
