// The card libraries' versions, as the window's version label and the command line show them.
#ifndef LIBRARY_VERSIONS_H
#define LIBRARY_VERSIONS_H

#include <QString>

class TQDXPrinter;

struct LibraryVersions {
    QString printer;  // "major.minor.engLevel" of QDXPrinter
    QString graphics; // the same of QDXGraphics
};

// Asks both libraries, the printer library first, through the given wrapper and a graphics wrapper
// made for the purpose.
LibraryVersions ReadLibraryVersions(TQDXPrinter& printer);

// "Graphics: 1.2.3; Printer: 4.5.6; " (a part for each version that is known).
QString VersionLabelText(const LibraryVersions& versions);

#endif
