// The window on a virtual printer that takes its time over every call, as a real one does: the
// window keeps running, shows each step as it is written, and closing waits for the card.
#include "QtPrinting.h"
#include "SimTestSupport.h"
#include "WindowDriver.h"
#include "base/Errors.h"
#include "control/Control.h"
#include "control/Settings.h"
#include "printer/Printers.h"
#include "window/TMainForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

using namespace simtest;

namespace {

const char* const kPrinter = "Slow Card Printer";

// Whether the virtual printer is inside a call that has not ended yet (every call of a request that
// succeeds ends with code 0; the version calls record no ending).
bool PrinterIsInACall() {
    qdxsim::Control& control = qdxsim::Control::Instance();
    for (const std::string& function : qdxsim::LibraryFunctionNames()) {
        if (function.find("GetSDKVer") == std::string::npos &&
            control.CallCount(function) > control.CallsEndedWith(function, qdxsim::kOk))
            return true;
    }
    return false;
}

// Watches the window from its own thread, as a person would: each status text the line showed, in
// order (a timer ticks every 2 ms, and the thread's timers fire in the order they fall due, so a
// text shown for a frame is seen), and which texts a tick found and the line painted while the
// printer was inside a call.
class WindowWatch : public QObject {
public:
    explicit WindowWatch(TMainForm& form)
        : _form(form), _status(form.findChild<QLabel*>("lblStatus")) {
        _status->installEventFilter(this);
        _timer.setInterval(2);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, [this] { Tick(); });
        _timer.start();
    }
    const QStringList& Shown() const { return _shown; }
    const QSet<QString>& TickedDuringACall() const { return _tickedDuringACall; }
    const QSet<QString>& PaintedDuringACall() const { return _paintedDuringACall; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _status && event->type() == QEvent::Paint && PrinterIsInACall())
            _paintedDuringACall << _status->text();
        return false;
    }

private:
    void Tick() {
        const QString status = StatusLine(_form);
        if (_shown.isEmpty() || _shown.last() != status)
            _shown << status;
        if (PrinterIsInACall())
            _tickedDuringACall << status;
    }

    TMainForm& _form;
    QLabel* _status;
    QTimer _timer;
    QStringList _shown;
    QSet<QString> _tickedDuringACall;
    QSet<QString> _paintedDuringACall;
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
    WindowWatch watch(form);
    EXPECT_EQ(Submit(form), "Printing Successfully completed");
    EXPECT_FALSE(PrinterIsInACall()) << "a call of the request did not end well";
    const QStringList steps = {"Got handle to driver", "Magnetic Encoding : No Errors",
                               "Printing Front & back ", "Printing Successfully completed"};
    written.removeAll(QString()); // the line is cleared first
    EXPECT_EQ(written, steps);
    // What the line showed while the printer worked: every step, each for a frame at least (the
    // stripe's success is followed at once by the print step).
    QStringList seen = watch.Shown();
    seen.removeAll(QString());
    EXPECT_EQ(seen, steps);
    // The window kept answering while the printer was inside a call, through both jobs: its timers
    // fired and the line painted the step the printer was working on.
    for (const QString& working : {steps[0], steps[2]}) {
        SCOPED_TRACE(working.toStdString());
        EXPECT_TRUE(watch.TickedDuringACall().contains(working));
        EXPECT_TRUE(watch.PaintedDuringACall().contains(working));
    }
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
