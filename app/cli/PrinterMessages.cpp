#include "cli/PrinterMessages.h"

#include <QFile>
#include <QFileInfo>

namespace {

const char* const kMessagesVariable = "QDX_SIM_MESSAGES";
// The virtual printer's line for a card's folder: this, then the folder's UTF-8 bytes
// percent-encoded, read the same way on every platform (not in the local 8-bit code page). No
// message holds a tab.
const QByteArray kCardFolderLine = QByteArrayLiteral("card-folder\t");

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

PrinterNews PrinterMessages::TakeNew() {
    QFile file(_path);
    if (_path.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(_read))
        return {};
    const QByteArray bytes = file.readAll();
    const int end = bytes.lastIndexOf('\n');
    if (end < 0)
        return {}; // a line still being written waits for the next request
    _read += end + 1;
    PrinterNews news;
    for (const QByteArray& line : bytes.left(end).split('\n')) {
        if (line.startsWith(kCardFolderLine))
            news.cardFolders << QString::fromUtf8(
                QByteArray::fromPercentEncoding(line.mid(kCardFolderLine.size())));
        else
            news.messages << QString::fromUtf8(line);
    }
    return news;
}
