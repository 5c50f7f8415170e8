// The window's runtime folder (XDG_RUNTIME_DIR) where the session gives none (a container, su, a
// service): Qt would warn and leave /tmp/runtime-USER behind.
#ifndef RUNTIME_FOLDER_H
#define RUNTIME_FOLDER_H

#include <QTemporaryDir>
#include <memory>

// Before the application object: when XDG_RUNTIME_DIR is unset, points it at a private folder
// (mode 0700) that is removed when the returned object goes, at the program's end.
std::unique_ptr<QTemporaryDir> OwnRuntimeFolderIfNone();

#endif
