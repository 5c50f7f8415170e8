// What the command line writes, made safe for the terminal that may show it: a spooler's or
// printer's words (queue names, reasons) and the user's own echoed beside them never steer it, in
// the charset the locale says it reads (spooler/PlainText.h, the virtual printer's rule).
#ifndef TERMINAL_TEXT_H
#define TERMINAL_TEXT_H

#include "spooler/PlainText.h"

#include <QJsonObject>
#include <QString>

// The locale's charset, read once per run.
spooler::Charset OutputCharset();

// A line of text with every control character marked, and each character beyond ASCII too when the
// charset is one byte per character.
QString TerminalText(const QString& text, spooler::Charset charset = OutputCharset());

// The object as one compact JSON line that loses nothing: C1 control characters written as \u
// escapes, and, when the charset is one byte per character, every character beyond ASCII too.
QString TerminalJson(const QJsonObject& object, spooler::Charset charset = OutputCharset());

#endif
