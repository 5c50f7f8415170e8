// The folder the sample picture is read from: the executable's own folder.
#ifndef PICTURE_FOLDER_H
#define PICTURE_FOLDER_H

#include <string>

enum class PathStyle { Windows, Posix };

// The executable's folder with its drive and without a trailing separator:
// C:\Tools\Sample\prog.exe -> C:\Tools\Sample, C:\prog.exe -> C:, \\srv\pub\Sample\prog.exe ->
// \\srv\pub\Sample; /opt/bench/prog -> /opt/bench, /prog -> "" (the print job adds the separator).
std::u16string PictureFolderFromExePath(const std::u16string& exePath, PathStyle style);

// The running executable's full path, resolved (a launcher's symbolic link leads to the real file).
std::u16string ExecutablePath();

// The running executable's picture folder.
std::u16string PictureFolder();

// The same folder by its short (8.3) name on Windows, which is plain ASCII where the volume keeps
// short names; empty where there is none (and on other platforms).
std::u16string ShortFolderName(const std::u16string& folder);

#endif
