// The printer list's tooltips as the window shows them, for a script that sets up a scheduler and
// its printers first: one printer a line, its name, a tab and its tooltip (lines joined by " | "),
// after a line "# shown before their tooltips: N", the entries without one when the list was
// first shown.
// The window's own start-up fills the list, from the platform's spooler, on the virtual printer.
#include "WindowDriver.h"
#include "window/TMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TMainForm form;
    form.show(); // its list is filled as it is first shown
    const auto* printers = form.findChild<QComboBox*>(QStringLiteral("cboPrn"));
    // What the list showed at once: the names, with the tooltips of the printers that answered.
    int waiting = 0;
    for (int i = 0; printers && i < printers->count(); ++i)
        waiting += printers->itemData(i, Qt::ToolTipRole).toString().isEmpty() ? 1 : 0;
    std::printf("# shown before their tooltips: %d\n", waiting);
    if (!StartUp(form)) {
        std::fputs("printer-tips: the window did not start\n", stderr);
        return 2;
    }
    // The tooltips come once the printers have answered, after the list itself.
    const auto tipped = [printers] {
        for (int i = 0; printers && i < printers->count(); ++i) {
            if (printers->itemData(i, Qt::ToolTipRole).toString().isEmpty())
                return false;
        }
        return true;
    };
    if (!QTest::qWaitFor(tipped, 30000))
        std::fputs("printer-tips: some entries have no tooltip\n", stderr);
    for (int i = 0; printers && i < printers->count(); ++i) {
        QString tip = printers->itemData(i, Qt::ToolTipRole).toString();
        tip.replace(QLatin1Char('\n'), QStringLiteral(" | "));
        std::printf("%s\t%s\n", printers->itemText(i).toUtf8().constData(),
                    tip.toUtf8().constData());
    }
    return Exit(form) ? 0 : 3;
}
