// The window's side of a request: what it hands the request, what it shows, and that it stays
// responsive but takes no second request while one runs.
#include "FakeScripts.h"
#include "WindowFixture.h"
#include "request/StopWaiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <future>

using namespace fakeqdx;

TEST_F(Window, SubmitRunsTheRequestWithTheTickedBoxesAndShowsItsFinalLine) {
    const struct {
        bool pick;
        Ticked ticked;
        Names calls;
        QString status;
    } cases[] = {
        {false, Ticked::Front, {}, "No Printer Selected"},
        {true, Ticked::Front | Ticked::Back | Ticked::Check, Join({kOpen, kMagNoEject, kBoth}),
         "Printing Successfully completed"},
        {true, Ticked::Check, Join({kOpen, kMagEject}), "Front must be checked for printing"},
    };
    for (const auto& c : cases) {
        Start();
        if (c.pick)
            Pick("Card A");
        Tick(c.ticked);
        fakeqdx::Reset();
        Submit();
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(CallNames(), c.calls);
        if (c.pick) {
            EXPECT_EQ(CallsTo("QDXGetHandle").at(0)["drvName"].text, "Card A");
        }
    }
}

TEST_F(Window, TheWindowIsBusyAndTakesNoSecondRequestWhileOneRuns) {
    Start();
    Pick("Card A");
    Tick(Ticked::Front);
    fakeqdx::Reset();
    std::promise<void> operatorDone;
    const Response working = WorkingUntil(operatorDone);
    fakeqdx::Script("QDXGDIPrintGraphics", working);

    QTest::mouseClick(Get<QPushButton>("btnSubmit"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Status() == "Printing front only"; }, 10000));
    EXPECT_TRUE(QApplication::overrideCursor() &&
                QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    // The operator clicks Submit again and the boxes while the printer works: nothing happens.
    QTest::mouseClick(Get<QPushButton>("btnSubmit"), Qt::LeftButton);
    QTest::mouseClick(Get<QCheckBox>("chkboxBack"), Qt::LeftButton);
    QTest::keyClick(Get<QCheckBox>("chkboxMagEncoder"), Qt::Key_Space);
    EXPECT_FALSE(Get<QCheckBox>("chkboxBack")->isChecked());
    EXPECT_FALSE(Get<QCheckBox>("chkboxMagEncoder")->isChecked());
    // A click that passes no event (a shortcut, an accessibility tool) reaches Submit itself, which
    // refuses too.
    Get<QPushButton>("btnSubmit")->click();
    operatorDone.set_value();
    WaitForLibrary();

    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(fakeqdx::Count("QDXGetHandle"), 1);
    EXPECT_EQ(Status(), "Printing Successfully completed");
    fakeqdx::Script("QDXGDIPrintGraphics", Response{});
    Submit(); // and the window takes the next request as usual
    EXPECT_EQ(fakeqdx::Count("QDXGetHandle"), 2);
}

TEST_F(Window, ARequestThatThrowsShowsWhyAndTheNextOneWorks) {
    Start();
    Pick("Card A");
    Tick(Ticked::Front | Ticked::Check);
    fakeqdx::Reset();
    fakeqdx::Script("QDXPRNWriteMag", Throws());
    Submit();
    EXPECT_EQ(Status(), "Request failed: scripted failure");
    EXPECT_EQ(fakeqdx::Count("QDXCloseHandle"), 2) << "the stripe job still closed its handle";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    fakeqdx::Reset();
    Submit();
    EXPECT_EQ(Status(), "Printing Successfully completed");
}

TEST_F(Window,
       ClosingDuringARequestFinishesTheCardThenClosesTheHandleOnceAndClosingAgainStopsTheWait) {
    Start();
    Pick("Card A");
    Tick(Ticked::Front | Ticked::Back);
    fakeqdx::Reset();
    std::promise<void> printed;
    const Response working = WorkingUntil(printed);
    fakeqdx::ScriptCall("QDXGDIPrintGraphics", 1, working);

    QTest::mouseClick(Get<QPushButton>("btnSubmit"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Status() == "Printing Front & back "; }, 10000));
    QTest::mouseClick(Get<QPushButton>("btnExit"), Qt::LeftButton);
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible()) << "the window waits for the card";
    EXPECT_EQ(Status(), TMainForm::FinishingCardText());
    QTest::qWait(50); // a frame and more: the text stays
    EXPECT_EQ(Status(), TMainForm::FinishingCardText());
    const StopWaitingFile& stop = StopWaitingFile::Instance();
    EXPECT_FALSE(stop.Stopped()) << "the first close waits for the card as it is";
    // Closed again: the wait for a print scheduler ends (the virtual printer cancels a spooled
    // card's job); the window still goes only once the card is finished.
    QTest::mouseClick(Get<QPushButton>("btnExit"), Qt::LeftButton);
    EXPECT_EQ(Status(), TMainForm::StoppedWaitingText());
    EXPECT_TRUE(stop.Stopped());
    EXPECT_TRUE(QFile::exists(
        qEnvironmentVariable("QDX_SIM_STOP_WAITING").split(QDir::listSeparator()).first()))
        << "the virtual printer finds the file its setting names first";
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(Get<QPushButton>("btnExit"), Qt::LeftButton); // a third time: nothing more
    EXPECT_EQ(Status(), TMainForm::StoppedWaitingText());
    printed.set_value();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 10000));
    EXPECT_EQ(Status(), TMainForm::StoppedWaitingText()) << "until the window went";
    stop.Reset();
    EXPECT_EQ(CallNames(), Join({kOpen, kBoth, {"QDXCloseHandle"}}));
}
