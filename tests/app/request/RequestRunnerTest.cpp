// The runner on the recording fakes, without widgets: one request at a time, the status texts a
// face shows, the close that finishes the card first, and every handle closed exactly once however
// the run ends.
#include "request/RequestRunner.h"
#include "CQDXPrinter.h"
#include "FakeScripts.h"
#include "QtPrinting.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <future>
#include <gtest/gtest.h>
#include <new>

using namespace fakeqdx;

namespace {

const QString kPrinter = QStringLiteral("Card A");

// Records what the runner says, in order.
struct Heard {
    explicit Heard(RequestRunner& runner) {
        QObject::connect(&runner, &RequestRunner::statusWritten,
                         [this](const QString& text) { written << text; });
        QObject::connect(&runner, &RequestRunner::statusShown,
                         [this](const QString& text) { shown << text; });
        QObject::connect(&runner, &RequestRunner::requestEnded,
                         [this](const RequestOutcome& outcome) { outcomes.push_back(outcome); });
        QObject::connect(&runner, &RequestRunner::versionsRead,
                         [this](const LibraryVersions& v) { versions.push_back(v); });
        QObject::connect(&runner, &RequestRunner::closed, [this] { ++closed; });
    }
    QStringList written;
    QStringList shown;
    std::vector<RequestOutcome> outcomes;
    std::vector<LibraryVersions> versions;
    int closed = 0;
};

bool WaitUntilIdle(RequestRunner& runner) {
    return QTest::qWaitFor([&] { return !runner.IsWorking(); }, 20000);
}

// A print step that lasts until the test lets it end, as a slow printer's.
struct SlowPrint {
    SlowPrint() {
        Response working;
        working.during = [release = release] { release.wait(); };
        Script("QDXGDIPrintGraphics", working);
    }
    void End() { done.set_value(); }
    std::promise<void> done;
    std::shared_future<void> release = done.get_future().share();
};

class Runner : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
};

} // namespace

TEST_F(Runner, TextsArriveInOrderAndTheFinalLineIsAlwaysShown) {
    const struct {
        const char* what;
        QString printer;
        Ticked ticked;
        QStringList written;
    } cases[] = {
        {"no printer", QString(), Ticked::Front, {"", "No Printer Selected"}},
        {"front and check",
         kPrinter,
         Ticked::Front | Ticked::Check,
         {"", "Got handle to driver", "Magnetic Encoding : No Errors", "Printing front only",
          "Printing Successfully completed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RequestRunner runner;
        Heard heard(runner);
        ASSERT_TRUE(runner.Submit({c.printer, c.ticked}));
        ASSERT_TRUE(WaitUntilIdle(runner));
        EXPECT_EQ(heard.written, c.written);
        // What was shown is the written texts with some skipped, never reordered, ending with the
        // final line.
        ASSERT_FALSE(heard.shown.isEmpty());
        EXPECT_EQ(heard.shown.last(), c.written.last());
        int from = 0;
        for (const QString& text : heard.shown) {
            from = static_cast<int>(c.written.indexOf(text, from));
            ASSERT_GE(from, 0) << text.toStdString();
        }
        ASSERT_EQ(heard.outcomes.size(), 1u);
        EXPECT_EQ(heard.outcomes[0].finalLine, c.written.last());
        EXPECT_FALSE(runner.IsRunning());
    }
}

TEST_F(Runner, AWrittenTextIsShownWithinAFewFramesWhileThePrinterWorks) {
    // Longer than a few screen frames, a text held back is lag a person sees. Each written text
    // starts a timer of that length; the thread's timers fire in the order they fall due however
    // late it runs, so whenever one fires the line must show its text or a later one.
    constexpr int kFewFramesMs = 4 * 16;
    SlowPrint print; // the final line waits for the card: only the frame can show the others
    RequestRunner runner;
    QStringList written;
    int shownUpTo = 0; // how many of the written texts the line has caught up with
    QStringList late;
    int checked = 0;
    QObject::connect(&runner, &RequestRunner::statusShown,
                     [&](const QString&) { shownUpTo = static_cast<int>(written.size()); });
    QObject::connect(&runner, &RequestRunner::statusWritten, [&](const QString& text) {
        written << text;
        const int count = static_cast<int>(written.size());
        QTimer::singleShot(kFewFramesMs, Qt::PreciseTimer, &runner, [&, count, text] {
            if (shownUpTo < count)
                late << text;
            ++checked;
        });
    });
    ASSERT_TRUE(runner.Submit({kPrinter, Ticked::Front | Ticked::Check}));
    const QStringList beforeTheCard = {"", "Got handle to driver", "Magnetic Encoding : No Errors",
                                       "Printing front only"};
    const bool checkedBeforeTheCard =
        QTest::qWaitFor([&] { return checked == beforeTheCard.size(); }, 20000);
    print.End();
    ASSERT_TRUE(checkedBeforeTheCard);
    ASSERT_TRUE(WaitUntilIdle(runner));
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked == written.size(); }));
    EXPECT_EQ(written, beforeTheCard + QStringList{"Printing Successfully completed"});
    EXPECT_EQ(late, QStringList()) << "held back while the printer worked";
}

TEST_F(Runner, OneRequestAtATimeAndNoneOnceClosing) {
    SlowPrint print;
    RequestRunner runner;
    ASSERT_TRUE(runner.Submit({kPrinter, Ticked::Front}));
    EXPECT_TRUE(runner.IsRunning());
    EXPECT_FALSE(runner.Submit({kPrinter, Ticked::Front})) << "a second request while one runs";
    print.End();
    ASSERT_TRUE(WaitUntilIdle(runner));
    EXPECT_EQ(Count("QDXGetHandle"), 1);
    EXPECT_TRUE(runner.Submit({kPrinter, Ticked::Front})) << "the next one, after the first";
    ASSERT_TRUE(WaitUntilIdle(runner));
    runner.Close();
    EXPECT_FALSE(runner.Submit({kPrinter, Ticked::Front}));
    ASSERT_TRUE(WaitUntilIdle(runner));
    EXPECT_EQ(Count("QDXGetHandle"), 2);
}

TEST_F(Runner, CloseDuringASlowRequestFinishesTheCardClosesTheHandleOnceThenSaysClosed) {
    SlowPrint print;
    RequestRunner runner;
    Heard heard(runner);
    ASSERT_TRUE(runner.Submit({kPrinter, Ticked::Front | Ticked::Back}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.written.contains("Printing Front & back "); }));
    const QStringList shownBeforeClose = heard.shown;
    runner.Close();
    runner.Close(); // asked twice: still one close
    EXPECT_TRUE(runner.IsClosing());
    QTest::qWait(50);
    EXPECT_EQ(heard.closed, 0) << "the card is still being printed";
    print.End();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.closed > 0; }, 20000));
    ASSERT_TRUE(WaitUntilIdle(runner));
    EXPECT_EQ(heard.closed, 1);
    EXPECT_EQ(CallNames(), Join({kOpen, kBoth, {"QDXCloseHandle"}}));
    EXPECT_EQ(ClosedHandles(), HandedOutHandles());
    // The face's closing text stays: nothing more is shown once Close was asked.
    EXPECT_EQ(heard.shown, shownBeforeClose);
    ASSERT_EQ(heard.outcomes.size(), 1u);
    EXPECT_EQ(heard.outcomes[0].finalLine, "Printing Successfully completed");
}

TEST_F(Runner, WorkThatThrowsStillCompletesAndTheRunnerStaysUsable) {
    bool failNext = true;
    RequestRunner runner([&failNext]() -> std::unique_ptr<TQDXPrinter> {
        if (failNext) {
            failNext = false;
            throw std::bad_alloc();
        }
        return std::make_unique<TQDXPrinter>();
    });
    Heard heard(runner);
    ASSERT_TRUE(runner.Submit({kPrinter, Ticked::Front}));
    ASSERT_TRUE(WaitUntilIdle(runner));
    ASSERT_EQ(heard.outcomes.size(), 1u);
    EXPECT_EQ(heard.outcomes[0].finalLine, "Request failed: std::bad_alloc");
    EXPECT_EQ(heard.shown.last(), "Request failed: std::bad_alloc");
    EXPECT_FALSE(heard.outcomes[0].Succeeded());
    EXPECT_FALSE(runner.IsRunning());

    ASSERT_TRUE(runner.Submit({kPrinter, Ticked::Front}));
    ASSERT_TRUE(WaitUntilIdle(runner));
    EXPECT_EQ(heard.outcomes.back().finalLine, "Printing Successfully completed");

    failNext = true; // the version read's wrapper fails too: its completion still comes
    runner.ReadVersions();
    ASSERT_TRUE(WaitUntilIdle(runner));
    ASSERT_EQ(heard.versions.size(), 1u);
    EXPECT_TRUE(heard.versions[0].printer.isEmpty());
    runner.Close();
    ASSERT_TRUE(WaitUntilIdle(runner));
    EXPECT_EQ(heard.closed, 1);
    EXPECT_EQ(ClosedHandles(), HandedOutHandles());
}

TEST_F(Runner, EveryWayOutClosesTheRequestsHandleExactlyOnce) {
    enum class End { Close, VersionReadThenClose, Destroyed, VersionReadThenDestroyed };
    const struct {
        const char* what;
        End end;
    } cases[] = {
        {"closed", End::Close},
        {"a late version read replaces the wrapper, then closed", End::VersionReadThenClose},
        {"destroyed without a close (the application quit)", End::Destroyed},
        {"a late version read, then destroyed", End::VersionReadThenDestroyed},
    };
    // A close that throws is tried all the same, and the face still hears it may go.
    for (const bool closeThrows : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (closeThrows ? ", the close throws" : ""));
            Reset();
            if (closeThrows)
                Script("QDXCloseHandle", Throws());
            {
                RequestRunner runner;
                Heard heard(runner);
                runner.ReadVersions();
                ASSERT_TRUE(runner.Submit({kPrinter, Ticked::Front}));
                ASSERT_TRUE(WaitUntilIdle(runner));
                ASSERT_EQ(Count("QDXCloseHandle"), 0) << "the request leaves its handle open";
                if (c.end == End::VersionReadThenClose || c.end == End::VersionReadThenDestroyed) {
                    runner.ReadVersions();
                    ASSERT_TRUE(WaitUntilIdle(runner));
                }
                if (c.end == End::Close || c.end == End::VersionReadThenClose) {
                    runner.Close();
                    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.closed > 0; }, 20000));
                    EXPECT_FALSE(runner.IsWorking());
                    EXPECT_EQ(heard.closed, 1);
                }
            }
            EXPECT_EQ(ClosedHandles(), HandedOutHandles());
        }
    }
}
