// Where the running executable is, found without reading or changing the current directory.
#include "request/PictureFolder.h"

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

std::u16string ShortFolderName(const std::u16string& folder) {
    const std::wstring longName(folder.begin(), folder.end());
    const DWORD needed = GetShortPathNameW(longName.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring shortName(needed, L'\0');
    const DWORD length = GetShortPathNameW(longName.c_str(), shortName.data(), needed);
    if (length == 0 || length >= needed)
        return {};
    shortName.resize(length);
    return std::u16string(shortName.begin(), shortName.end());
}

#else

#include <filesystem>

std::u16string ExecutablePath() {
    // The kernel's link to the running executable, resolved (a launcher's symbolic link leads to
    // the real file); the file name's UTF-8 decoded by the standard library.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::u16string() : path.u16string();
}

std::u16string ShortFolderName(const std::u16string&) {
    return {};
}

#endif
