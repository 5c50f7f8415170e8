// The session ending under the window (SIGTERM, SIGHUP): it goes as if closed twice, a card in
// progress finished without waiting for a print scheduler, and never dies in the middle of one.
#include "window/SessionEnd.h"
#include "FakeScripts.h"
#include "WindowFixture.h"
#include "request/StopWaiting.h"

#include <csignal>
#include <future>

using namespace fakeqdx;

namespace {

// Whether the watch passed a signal on to the window.
bool Ended(const SessionEndWatch& watch) {
    return QTest::qWaitFor([&watch] { return watch.Signal() != 0; }, 5000);
}

} // namespace

TEST_F(Window, ASignalDuringARequestStopsTheWaitFinishesTheCardAndClosesTheWindow) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Restart();
        Start();
        Pick("Card A");
        Tick(Ticked::Front | Ticked::Back);
        fakeqdx::Reset();
        std::promise<void> printed;
        const Response working = WorkingUntil(printed);
        fakeqdx::ScriptCall("QDXGDIPrintGraphics", 1, working);
        SessionEndWatch watch;
        QObject::connect(&watch, &SessionEndWatch::ending, form.get(), &TMainForm::EndSession);

        QTest::mouseClick(Get<QPushButton>("btnSubmit"), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return Status() == "Printing Front & back "; }, 10000));
        const StopWaitingFile& stop = StopWaitingFile::Instance();
        ASSERT_FALSE(stop.Stopped());
        std::raise(signal);
        ASSERT_TRUE(Ended(watch));
        EXPECT_EQ(watch.Signal(), signal);
        EXPECT_TRUE(stop.Stopped()) << "the wait for the printer ends at once";
        EXPECT_EQ(Status(), TMainForm::StoppedWaitingText());
        EXPECT_TRUE(form->isVisible()) << "the card in the printer is finished first";
        printed.set_value();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 10000));
        stop.Reset();
        EXPECT_EQ(CallNames(), Join({kOpen, kBoth, {"QDXCloseHandle"}}));
    }
}

TEST_F(Window, ASignalWithNoRequestClosesTheWindowAndTheHandleOnce) {
    Start();
    Pick("Card A");
    Tick(Ticked::Front);
    Submit(); // a handle to close
    fakeqdx::Reset();
    SessionEndWatch watch;
    QObject::connect(&watch, &SessionEndWatch::ending, form.get(), &TMainForm::EndSession);
    std::raise(SIGTERM);
    std::raise(SIGTERM); // a second one while the window goes: nothing more
    ASSERT_TRUE(Ended(watch));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 10000));
    EXPECT_FALSE(StopWaitingFile::Instance().Stopped()) << "no card was waiting";
    QTest::qWait(50);
    EXPECT_EQ(CallNames(), Names{"QDXCloseHandle"});
    EXPECT_EQ(watch.Signal(), SIGTERM);
}

TEST(SessionEndWatch, ASignalIgnoredAtStartStaysIgnoredAndTheOldHandlingComesBack) {
    { const SessionEndWatch earlier; } // one that watched SIGHUP leaves nothing behind
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    struct sigaction during = {};
    {
        SessionEndWatch watch; // as under nohup
        sigaction(SIGHUP, nullptr, &during);
        std::raise(SIGHUP);
        QTest::qWait(100);
        EXPECT_EQ(watch.Signal(), 0);
    }
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    struct sigaction hangUpAfter = {};
    sigaction(SIGHUP, nullptr, &hangUpAfter);
    EXPECT_EQ(hangUpAfter.sa_handler, SIG_IGN) << "still ignored once the watch is gone";
    struct sigaction after = {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << "SIGTERM's handling from before the watch";
    sigaction(SIGHUP, &before, nullptr);
}
