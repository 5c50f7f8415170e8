/*
 * Reads both libraries' version numbers through their wrappers and turns them into text for
 * display.
 */
#include "request/LibraryVersions.h"

#include "CQDXGraphics.h"
#include "CQDXPrinter.h"

namespace {

QString VersionText(int32_t major, int32_t minor, int32_t engLevel) {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(engLevel);
}

} // namespace

LibraryVersions ReadLibraryVersions(TQDXPrinter& printer) {
    LibraryVersions versions;
    TQDXGraphics graphics;
    // Zero is what shows for a number the printer query leaves unwritten.
    int32_t major = 0;
    int32_t minor = 0;
    int32_t engLevel = 0;
    printer.GetSDKVer(major, minor, engLevel);
    versions.printer = VersionText(major, minor, engLevel);
    // The same three numbers, not reset in between, as the version query always did.
    graphics.GetSDKVer(major, minor, engLevel);
    versions.graphics = VersionText(major, minor, engLevel);
    return versions;
}

// Each known part brings its own trailing "; ", so a lone printer version gives "Printer: 4.5.6; "
// and two unknown ones give an empty text.
QString VersionLabelText(const LibraryVersions& versions) {
    QString text;
    if (!versions.graphics.isEmpty())
        text = QStringLiteral("Graphics: ") + versions.graphics + QStringLiteral("; ");
    if (!versions.printer.isEmpty())
        text += QStringLiteral("Printer: ") + versions.printer + QStringLiteral("; ");
    return text;
}
