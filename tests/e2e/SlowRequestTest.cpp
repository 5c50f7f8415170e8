// The window on a virtual printer that takes its time over every call, as a real one does: the
// window keeps running, shows each step as it is written, and closing waits for the card.
#include "QtPrinting.h"
#include "SimTestSupport.h"
#include "WindowDriver.h"
#include "control/Control.h"
#include "printer/Printers.h"
#include "window/TMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace simtest;

namespace {

const char* const kPrinter = "Slow Card Printer";

// Watches the window thread from a timer on it: the longest gap between two ticks, and each
// status text the window showed, in order.
class WindowThreadWatch {
public:
    explicit WindowThreadWatch(TMainForm& form) : _form(form) {
        _clock.start();
        _timer.setInterval(2);
        QObject::connect(&_timer, &QTimer::timeout, [this] { Tick(); });
        _timer.start();
    }
    qint64 LongestGapMs() const { return _longestGap; }
    const QStringList& Shown() const { return _shown; }

private:
    void Tick() {
        const qint64 now = _clock.elapsed();
        _longestGap = std::max(_longestGap, now - _last);
        _last = now;
        const QString status = StatusLine(_form);
        if (_shown.isEmpty() || _shown.last() != status)
            _shown << status;
    }

    TMainForm& _form;
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longestGap = 0;
    QStringList _shown;
};

class SlowPrinter : public ::testing::Test {
protected:
    void SetUp() override { qdxsim::Printers::Instance().Reset(); }

    TempDir out;
    ScopedEnv output{"QDX_SIM_OUTPUT", out.path().c_str()};
    ScopedEnv delay{"QDX_SIM_DELAY_MS", "150"};
};

} // namespace

TEST_F(SlowPrinter, TheWindowShowsEachStepAndKeepsRunning) {
    TMainForm form([] { return QStringList{kPrinter}; });
    ASSERT_TRUE(PrepareRequest(form, kPrinter, Ticked::Front | Ticked::Back | Ticked::Check));
    QStringList written;
    QObject::connect(&form, &TMainForm::statusWritten,
                     [&](const QString& text) { written << text; });
    WindowThreadWatch watch(form);
    EXPECT_EQ(Submit(form), "Printing Successfully completed");
    const QStringList steps = {"Got handle to driver", "Magnetic Encoding : No Errors",
                               "Printing Front & back ", "Printing Successfully completed"};
    written.removeAll(QString()); // the line is cleared first
    EXPECT_EQ(written, steps);
    // What the timer saw on the screen while the printer worked: every step, each for a frame at
    // least (the stripe's success is followed at once by the print step).
    QStringList seen = watch.Shown();
    seen.removeAll(QString());
    EXPECT_EQ(seen, steps);
    EXPECT_LE(watch.LongestGapMs(), 100) << "the window thread waited on the printer";
    EXPECT_TRUE(Exit(form));
}

TEST_F(SlowPrinter, ClosingDuringARequestFinishesTheCardAndEndsTheProgram) {
    qdxsim::Printers& printers = qdxsim::Printers::Instance();
    qdxsim::Control& control = qdxsim::Control::Instance();
    const int closesBefore = control.CallCount("QDXCloseHandle");
    const int opensBefore = control.CallsEndedWith("QDXGetHandle", 0);
    TMainForm form([] { return QStringList{kPrinter}; });
    ASSERT_TRUE(PrepareRequest(form, kPrinter, Ticked::Front | Ticked::Back));
    QTest::mouseClick(form.findChild<QPushButton*>("btnSubmit"), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return StatusLine(form) == "Printing Front & back "; }, 10000));
    form.close(); // the close box, in the middle of the card
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(StatusLine(form), TMainForm::FinishingCardText());

    // The program's message loop ends when the window finally goes.
    QTimer::singleShot(60000, qApp, &QCoreApplication::quit); // a safety net, not the expectation
    QElapsedTimer clock;
    clock.start();
    QApplication::exec();
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_FALSE(form.isVisible());

    const auto cards = CardFolders(out.path() / kPrinter);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_TRUE(LoadPng(cards[0] / "front.png"));
    EXPECT_TRUE(LoadPng(cards[0] / "back.png"));
    EXPECT_EQ(control.CallsEndedWith("QDXGetHandle", 0) - opensBefore, 1);
    EXPECT_EQ(control.CallCount("QDXCloseHandle") - closesBefore, 1);
    EXPECT_EQ(printers.OpenHandleCount(), 0u);
    EXPECT_EQ(printers.OpenGraphicsCount(), 0u);
}
