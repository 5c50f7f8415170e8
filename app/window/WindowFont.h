// The window's font face.
#ifndef WINDOW_FONT_H
#define WINDOW_FONT_H

#include <QFont>

// "Tahoma" at a pixel height. Where the system has no Tahoma, the metric-compatible one of Wine
// (Debian's fonts-wine, outside fontconfig's folders) is loaded once, so the layout keeps its
// design.
QFont Tahoma(int pixelHeight, bool bold);

#endif
