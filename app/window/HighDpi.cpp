/*
 * Switches on the scaling that Qt 6 always has for Qt 5, and keeps fractional factors unrounded on
 * both.
 */
#include "window/HighDpi.h"

#include <QGuiApplication>

void EnableHighDpiScaling() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
