// The printer box under a real keyboard: xdotool sends key events through the X server, as a
// person's keys arrive, and the box's text, selection and pick are read after each.
#include "QtPrinting.h"
#include "window/TMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void Keys(const QStringList& xdotoolArguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), xdotoolArguments), 0);
    QTest::qWait(150); // the X server hands the events on; let the window take them
}

} // namespace

TEST(RealKeyboard, BackspaceAndDeleteEditTheNameAndNeverCompleteAgain) {
    TMainForm form([] { return QStringList{"Virtual_Other", "Virtual_Card_Printer"}; });
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.IsWorking(); }, 20000));
    auto* box = form.findChild<QComboBox*>("cboPrn");
    box->setFocus();
    QTest::qWait(100);
    QLineEdit* edit = box->lineEdit();

    const struct {
        QStringList keys; // xdotool's arguments
        QString text;
        QString selected;
        QString picked; // empty: nothing picked
    } steps[] = {
        {{"type", "--delay", "30", "Virtual_O"}, "Virtual_Other", "ther", "Virtual_Other"},
        {{"key", "BackSpace"}, "Virtual_O", "", ""}, // the completed tail goes first
        {{"key", "BackSpace"}, "Virtual_", "", ""},
        {{"key", "BackSpace"}, "Virtual", "", ""},
        {{"type", "_C"}, "Virtual_Card_Printer", "ard_Printer", "Virtual_Card_Printer"},
        {{"key", "Delete"}, "Virtual_C", "", ""},
        {{"type", "ard_Printer"}, "Virtual_Card_Printer", "", "Virtual_Card_Printer"},
        {{"key", "End", "BackSpace"}, "Virtual_Card_Printe", "", ""},
        {{"key", "BackSpace"}, "Virtual_Card_Print", "", ""},
        {{"type", "e"}, "Virtual_Card_Printer", "r", "Virtual_Card_Printer"},
        {{"key", "Home", "Delete"}, "irtual_Card_Printer", "", ""},
        {{"key", "ctrl+a", "BackSpace"}, "", "", ""},
        {{"type", "virtual_card_printer"}, "Virtual_Card_Printer", "", "Virtual_Card_Printer"},
        {{"key", "BackSpace", "BackSpace", "Delete"}, "Virtual_Card_Print", "", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys.join(' ').toStdString());
        Keys(step.keys);
        EXPECT_EQ(edit->text(), step.text);
        EXPECT_EQ(edit->selectedText(), step.selected);
        EXPECT_EQ(box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString(),
                  step.picked);
    }
}
