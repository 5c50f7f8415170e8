/*
 * Builds Tahoma fonts by pixel height, first loading Wine's copies if the system lists no such
 * family.
 */
#include "WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

void LoadTahomaOnce() {
    // The static's initialiser runs once, so later calls neither search the families nor add the
    // files again.
    static const bool loaded = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            return true;
        for (const char* file :
             {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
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
