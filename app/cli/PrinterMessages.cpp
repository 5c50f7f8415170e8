#include "cli/PrinterMessages.h"

#include <QFile>
#include <QFileInfo>

namespace {

const char* const kMessagesVariable = "QDX_SIM_MESSAGES";

} // namespace

PrinterMessages::PrinterMessages() {
    _path = qEnvironmentVariable(kMessagesVariable);
    if (!_path.isEmpty()) {
        _read = QFileInfo(_path).size();
        return;
    }
    if (!_folder.isValid())
        return; // nothing to collect into; the words still reach standard error
    _path = _folder.filePath(QStringLiteral("printer-messages.txt"));
    // The virtual printer reads it at each call.
    qputenv(kMessagesVariable, QFile::encodeName(_path));
}

QStringList PrinterMessages::TakeNew() {
    QFile file(_path);
    if (_path.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(_read))
        return {};
    const QByteArray bytes = file.readAll();
    const int end = bytes.lastIndexOf('\n');
    if (end < 0)
        return {}; // a line still being written waits for the next request
    _read += end + 1;
    QStringList lines;
    for (const QByteArray& line : bytes.left(end).split('\n'))
        lines << QString::fromUtf8(line);
    return lines;
}
