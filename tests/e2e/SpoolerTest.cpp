// A real CUPS scheduler (a private one, started for each test): the printer list, and requests on
// a spooled virtual printer.
#include "QtPrinting.h"
#include "SimTestSupport.h"
#include "WindowDriver.h"
#include "printer/Printers.h"
#include "request/StopWaiting.h"
#include "window/SessionEnd.h"
#include "window/TMainForm.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace simtest;

TEST(Spooler, QueuesAppearSortedInThePrinterList) {
    TempDir dir;
    const PrivateScheduler scheduler{dir.path() / "cups",
                                     {"Zeta_Queue", "alpha_queue", "Beta_Queue"}};
    ASSERT_TRUE(scheduler.started());

    // The list is read once, at start-up: a queue added before the first activation (the second
    // initialisation) does not appear.
    HeldActivation activation;
    TMainForm form;
    form.installEventFilter(&activation);
    form.show();
    ASSERT_EQ(std::system(("PATH=$PATH:/usr/sbin lpadmin -h '" + scheduler.socket() +
                           "' -p Added_Later -v file:/dev/null -E")
                              .c_str()),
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

namespace {

// One request through the window on queues of a private scheduler, with QDX_SIM_SPOOL=1.
class SpooledRequest : public ::testing::Test {
protected:
    void SetUp() override {
        qdxsim::Printers::Instance().Reset();
        ASSERT_TRUE(scheduler.started());
    }

    QString Submit(const QString& printer, Ticked ticked) {
        TMainForm form([] {
            return QStringList{"Card_Queue", "Stopped_Queue", "Rejecting_Queue", "Gone_Queue"};
        });
        EXPECT_TRUE(PrepareRequest(form, printer, ticked));
        const QString status = ::Submit(form);
        EXPECT_TRUE(Exit(form));
        return status;
    }

    TempDir out;
    ScopedEnv output{"QDX_SIM_OUTPUT", out.path().c_str()};
    PrivateScheduler scheduler{out.path() / "cups",
                               {"Card_Queue", "Stopped_Queue", "Rejecting_Queue"}};
    ScopedEnv spool{"QDX_SIM_SPOOL", "1"};
};

} // namespace

TEST_F(SpooledRequest, CheckEndsWithTheStripesErrorAndTheCardIsPrinted) {
    // The stripe cannot be written, so its read-back differs from the tracks: the stripe's message
    // comes first, and the card still goes to the queue.
    EXPECT_EQ(Submit("Card_Queue", Ticked::Front | Ticked::Back | Ticked::Check),
              "Mag Error: Encoded vs. Read; Printing Successfully completed");
    const auto cards = CardFolders(out.path() / "Card_Queue");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(ReadTextFile(cards[0] / "stripe.txt"), "track1=\ntrack2=\ntrack3=\n");
    EXPECT_NE(ReadTextFile(cards[0] / "spool.txt").find("queue=Card_Queue\njob="),
              std::string::npos);
    EXPECT_EQ(scheduler.JobCount(), 1u);
}

TEST_F(SpooledRequest, AQueueThatCannotPrintFailsTheOpenCheck) {
    ASSERT_TRUE(scheduler.Run("cupsdisable", "Stopped_Queue"));
    ASSERT_TRUE(scheduler.Run("cupsreject", "Rejecting_Queue"));
    const struct {
        QString printer;
        QString status;
    } cases[] = {
        {"Stopped_Queue", "Mag Encoder Open Error: 112"},
        {"Rejecting_Queue", "Mag Encoder Open Error: 113"},
        {"Gone_Queue", "Mag Encoder Open Error: 111"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Submit(c.printer, Ticked::Front | Ticked::Check), c.status);
    {
        ScopedEnv dead("CUPS_SERVER", (out.path() / "no-scheduler.sock").c_str());
        EXPECT_EQ(Submit("Card_Queue", Ticked::Front), "Mag Encoder Open Error: 110");
    }
    EXPECT_EQ(scheduler.JobCount(), 0u);
}

namespace {

// The jobs a queue of the scheduler still holds (not completed, not cancelled).
int JobsLeft(const PrivateScheduler& scheduler, const std::string& queue) {
    const std::string command =
        "lpstat -h '" + scheduler.socket() + "' -o '" + queue + "' 2>/dev/null | wc -l";
    FILE* lines = popen(command.c_str(), "r");
    if (!lines)
        return -1;
    int count = -1;
    if (std::fscanf(lines, "%d", &count) != 1)
        count = -1;
    pclose(lines);
    return count;
}

} // namespace

// The desktop logging out while the window's card waits for a printer that cannot be reached: the
// window does not die with the job left to print when the printer comes; the job is cancelled.
TEST(SpooledWindow, TheSessionEndingWhileACardWaitsCancelsItsJobAndTheWindowGoes) {
    qdxsim::Printers::Instance().Reset();
    TempDir out;
    ScopedEnv output{"QDX_SIM_OUTPUT", out.path().c_str()};
    const PrivateScheduler scheduler{out.path() / "cups", {}};
    ASSERT_TRUE(scheduler.started());
    ASSERT_EQ(std::system(("PATH=$PATH:/usr/sbin lpadmin -h '" + scheduler.socket() +
                           "' -p Unreachable_Queue -v ipp://127.0.0.1:9/ipp/print -E")
                              .c_str()),
              0);
    ScopedEnv spool{"QDX_SIM_SPOOL", "1"};
    ScopedEnv jobTime{"QDX_SIM_JOB_SECONDS", "120"};
    TMainForm form([] { return QStringList{"Unreachable_Queue"}; });
    ASSERT_TRUE(PrepareRequest(form, "Unreachable_Queue", Ticked::Front));
    SessionEndWatch watch;
    QObject::connect(&watch, &SessionEndWatch::ending, &form, &TMainForm::EndSession);
    QTest::mouseClick(form.findChild<QPushButton*>("btnSubmit"), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return JobsLeft(scheduler, "Unreachable_Queue") == 1; }, 30000))
        << "the card's job never reached the queue";

    std::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 30000));
    EXPECT_EQ(watch.Signal(), SIGTERM);
    EXPECT_EQ(StatusLine(form), TMainForm::StoppedWaitingText());
    EXPECT_EQ(JobsLeft(scheduler, "Unreachable_Queue"), 0) << "the job was left to print";
    StopWaitingFile::Instance().Reset();
}
