#include "cli/PrinterMessages.h"

#include "spooler/ReadinessRecord.h"

#include <QFile>
#include <QFileInfo>

namespace {

const char* const kMessagesVariable = "QDX_SIM_MESSAGES";
// The virtual printer's line for a card's folder: this, then the folder's UTF-8 bytes
// percent-encoded, read the same way on every platform (not in the local 8-bit code page). No
// message holds a tab.
const QByteArray kCardFolderLine = QByteArrayLiteral("card-folder\t");
// A job's note: this, the job's id, a tab and its queue, percent-encoded as a folder is.
const QByteArray kMayStillPrintLine = QByteArrayLiteral("may-still-print\t");
const QByteArray kCameOutTwiceLine = QByteArrayLiteral("came-out-twice\t");
// The open check's reading: this, then its record (spooler/ReadinessRecord.h).
const QByteArray kReadingLine = QByteArrayLiteral("readiness\t");

QString Decoded(const QByteArray& encoded) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

SpooledJob JobOf(const QByteArray& note) {
    const int tab = note.indexOf('\t');
    return {Decoded(note.mid(tab + 1)), note.left(tab).toInt()};
}

// The request's first reading is the one taken at its start.
void TakeReading(const QByteArray& record, PrinterNews& news) {
    if (!news.reading)
        news.reading = spooler::ReadingOf(record.toStdString());
}

} // namespace

PrinterMessages::PrinterMessages() : _callers(qEnvironmentVariable(kMessagesVariable)) {
    if (!_folder.isValid()) {
        // Nothing of its own to collect into: the caller's file is read from its present end.
        _path = _callers;
        _callers.clear();
        _read = _path.isEmpty() ? 0 : QFileInfo(_path).size();
        return;
    }
    _path = _folder.filePath(QStringLiteral("printer-messages.txt"));
    // The virtual printer reads it at each call.
    qputenv(kMessagesVariable, QFile::encodeName(_path));
}

PrinterMessages::~PrinterMessages() {
    Relay(TakeWholeLines());
}

QByteArray PrinterMessages::TakeWholeLines() {
    QFile file(_path);
    if (_path.isEmpty() || !file.open(QIODevice::ReadOnly) || !file.seek(_read))
        return {};
    const QByteArray bytes = file.readAll();
    const int end = bytes.lastIndexOf('\n');
    if (end < 0)
        return {}; // a line still being written waits for the next request
    _read += end + 1;
    return bytes.left(end + 1);
}

void PrinterMessages::Relay(const QByteArray& lines) const {
    if (_callers.isEmpty() || lines.isEmpty())
        return;
    // As the virtual printer writes it: a regular file, never through a symbolic link, the
    // owner's alone when made, and all the lines in one appending write.
    const QFileInfo callers(_callers);
    if (callers.isSymLink() || (callers.exists() && !callers.isFile()))
        return;
    QFile file(_callers);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    if (!callers.exists())
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(lines);
}

PrinterNews PrinterMessages::TakeNew() {
    const QByteArray lines = TakeWholeLines();
    Relay(lines);
    PrinterNews news;
    if (lines.isEmpty())
        return news;
    for (const QByteArray& line : lines.chopped(1).split('\n')) {
        if (line.startsWith(kCardFolderLine))
            news.cardFolders << Decoded(line.mid(kCardFolderLine.size()));
        else if (line.startsWith(kMayStillPrintLine))
            news.mayStillPrint << JobOf(line.mid(kMayStillPrintLine.size()));
        else if (line.startsWith(kCameOutTwiceLine))
            news.cameOutTwice << JobOf(line.mid(kCameOutTwiceLine.size()));
        else if (line.startsWith(kReadingLine))
            TakeReading(line.mid(kReadingLine.size()), news);
        else
            news.messages << QString::fromUtf8(line);
    }
    return news;
}
