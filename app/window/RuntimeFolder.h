// The window's runtime folder (XDG_RUNTIME_DIR) where the session gives none (a container, su, a
// service): Qt would warn and leave /tmp/runtime-USER behind.
#ifndef RUNTIME_FOLDER_H
#define RUNTIME_FOLDER_H

// Before the application object: when XDG_RUNTIME_DIR is unset, points it at a private folder
// (mode 0700) that is removed when the program ends, by exit() too (as Qt's X11 connection ends it
// when the display goes).
void OwnRuntimeFolderIfNone();

#endif
