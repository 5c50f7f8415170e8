// Window tests on a real X server (tests/support/run-under-xvfb), set up as the program sets itself
// up.
#include "window/HighDpi.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    EnableHighDpiScaling();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
