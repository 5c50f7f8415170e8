#include "window/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

void OwnRuntimeFolderIfNone() {
#ifndef _WIN32
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // Static, so that exit() removes it too, where the application object is never destroyed.
    static QTemporaryDir folder(QDir::tempPath() +
                                QStringLiteral("/qdx-test-bench-runtime-XXXXXX"));
    if (folder.isValid()) // otherwise Qt's own default, with its warning
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
#endif
}
