// The window on a 150 % screen (Xft.dpi 144): the window and every control are 1.5 times their
// layout size in the screen's pixels, with Qt 6 and Qt 5 alike.
#include "window/TMainForm.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The window's size as the X server has it.
QSize NativeSize(const QWidget& window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-id"), QString::number(window.winId())});
    xwininfo.waitForFinished();
    const QString info = QString::fromUtf8(xwininfo.readAllStandardOutput());
    const auto width = QRegularExpression(QStringLiteral("Width: (\\d+)")).match(info);
    const auto height = QRegularExpression(QStringLiteral("Height: (\\d+)")).match(info);
    return {width.captured(1).toInt(), height.captured(1).toInt()};
}

} // namespace

TEST(HighDpi, AtOneAndAHalfTheWindowAndItsControlsScale) {
    TMainForm form([] { return QStringList{"Card A"}; });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsWorking(); }, 20000));
    EXPECT_DOUBLE_EQ(form.devicePixelRatioF(), 1.5);
    EXPECT_EQ(form.size(), QSize(616, 478)) << "laid out for 96 dpi";
    EXPECT_EQ(NativeSize(form), QSize(924, 717));
    for (const char* name :
         {"GroupBox1", "cboPrn", "chkboxFront", "GroupBox5", "btnSubmit", "btnExit"}) {
        SCOPED_TRACE(name);
        auto* control = form.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr);
        const QSize drawn = control->grab().size(); // in the screen's pixels
        EXPECT_EQ(drawn, control->size() * 1.5);
    }
}
