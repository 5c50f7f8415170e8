#include "window/WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

void LoadTahomaOnce() {
    static const bool loaded = [] {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const QStringList families = QFontDatabase::families();
#else
        const QStringList families = QFontDatabase().families();
#endif
        if (families.contains(QStringLiteral("Tahoma")))
            return true;
        // Only the regular face: Wine's bold face is drawn barely heavier than the regular one, so
        // bold captions read as bold only when synthesised from the regular face.
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        return true;
    }();
    (void)loaded;
}

} // namespace

QFont Tahoma(int pixelHeight, bool bold) {
    LoadTahomaOnce();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}
