/*
 * Turns text and JSON objects into lines a terminal can show, in the locale's charset unless the
 * caller gives another.
 */
#include "cli/TerminalText.h"

#include <QJsonDocument>

spooler::Charset OutputCharset() {
    static const spooler::Charset charset = spooler::TerminalCharset();
    return charset;
}

QString TerminalText(const QString& text, spooler::Charset charset) {
    return QString::fromStdString(spooler::PlainText(text.toStdString(), charset));
}

QString TerminalJson(const QJsonObject& object, spooler::Charset charset) {
    // Beyond ASCII, JSON's own text is only ever inside strings, where an escape means the same.
    const QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QString escaped;
    escaped.reserve(json.size());
    for (const QChar c : json) {
        const char16_t unit = c.unicode();
        const bool c1 = unit >= 0x7F && unit <= 0x9F; // DEL too
        if (c1 || (unit >= 0x80 && charset == spooler::Charset::OneBytePerCharacter))
            escaped += QStringLiteral("\\u%1").arg(static_cast<int>(unit), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}
