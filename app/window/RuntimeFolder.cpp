#include "window/RuntimeFolder.h"

#include <QDir>
#include <QFile>

std::unique_ptr<QTemporaryDir> OwnRuntimeFolderIfNone() {
#ifdef _WIN32
    return nullptr;
#else
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/qdx-test-bench-runtime-XXXXXX"));
    if (!folder->isValid())
        return nullptr; // Qt's own default then, with its warning
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
    return folder;
#endif
}
