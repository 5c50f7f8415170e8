// The printer list comes from a real CUPS scheduler (a private one, started for this test).
#include "QtPrinting.h"
#include "SimTestSupport.h"
#include "TMainForm.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

using simtest::ScopedEnv;
using simtest::TempDir;

TEST(Spooler, QueuesAppearSortedInThePrinterList) {
    TempDir dir;
    const std::string spooler = std::string(QDX_SOURCE_DIR) + "/scripts/spooler";
    const std::string folder = (dir.path() / "cups").string();
    ASSERT_EQ(std::system((spooler + " start '" + folder + "' Zeta_Queue alpha_queue Beta_Queue" +
                           " >/dev/null")
                              .c_str()),
              0);
    struct Stop {
        std::string command;
        ~Stop() { std::system(command.c_str()); }
    } stop{spooler + " stop '" + folder + "'"};
    ScopedEnv server("CUPS_SERVER", (folder + "/sock").c_str());

    // The list is read once, at start-up: a queue added before the first activation (the second
    // initialisation) does not appear.
    HeldActivation activation;
    TMainForm form;
    form.installEventFilter(&activation);
    form.show();
    ASSERT_EQ(std::system(
                  ("lpadmin -h '" + folder + "/sock' -p Added_Later -v file:/dev/null -E").c_str()),
              0);
    activation.held = false;
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* printers = form.findChild<QComboBox*>("cboPrn");
    QStringList items;
    for (int i = 0; i < printers->count(); ++i)
        items << printers->itemText(i);
    EXPECT_EQ(items, (QStringList{"alpha_queue", "Beta_Queue", "Zeta_Queue"}));
    EXPECT_EQ(printers->currentIndex(), -1);
}
