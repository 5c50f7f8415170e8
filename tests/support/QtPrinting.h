// Lets test failures show Qt strings as text.
#ifndef QT_PRINTING_H
#define QT_PRINTING_H

#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

#endif
