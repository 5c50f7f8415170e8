// What ends a command-line run from outside, as the watch notes it: the signals on Linux, the
// console's events on Windows (whose close, logoff and shutdown no test can send: the handler the
// console calls is called here as the console would, on a thread of its own).
#include "cli/Interrupt.h"
#include "request/StopWaiting.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

struct Ending {
    const char* what;
    int sent; // the signal, or the console's event
    const char* name;
    int status;
};

} // namespace

#ifndef _WIN32

// SIGTERM and SIGHUP stop the card's wait at once (the program's stop file made) and end the run
// with 128 and the signal's number; one Ctrl-C stops nothing but the run, after the card.
TEST(Interrupt, AnEndingSignalStopsTheWaitAndIsToldByName) {
    const Ending cases[] = {
        {"SIGTERM", SIGTERM, "SIGTERM", 143},
        {"SIGHUP", SIGHUP, "SIGHUP", 129},
        {"one Ctrl-C", SIGINT, nullptr, 0},
    };
    const StopWaitingFile& stop = StopWaitingFile::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stop.Reset();
        // As from a terminal: a signal ignored from the start (nohup, a background job) is left
        // ignored by the watch.
        std::signal(c.sent, SIG_DFL);
        {
            const InterruptWatch watch(stop, "");
            ASSERT_EQ(raise(c.sent), 0);
            EXPECT_TRUE(watch.Interrupted());
            EXPECT_EQ(watch.StoppedWaiting(), c.name != nullptr);
            EXPECT_EQ(stop.Stopped(), c.name != nullptr) << "the card's wait is stopped at once";
            EXPECT_EQ(std::string(watch.EndedBy() ? watch.EndedBy() : ""),
                      std::string(c.name ? c.name : ""));
            EXPECT_EQ(watch.EndingStatus(), c.status);
        }
        stop.Reset();
    }
}

#else

// The console's close, a logoff and a shutdown end the run as SIGHUP and SIGTERM do on Linux: the
// card's wait stopped at once, the status 129 or 143. The handler holds on, as Windows ends the
// program once it returns: the run ends it, from main, after the clean-up.
TEST(Interrupt, TheConsolesCloseLogoffAndShutdownEndTheRunOnceItHasCleanedUp) {
    const Ending cases[] = {
        {"the console's close", CTRL_CLOSE_EVENT, "CTRL_CLOSE_EVENT", 129},
        {"a logoff", CTRL_LOGOFF_EVENT, "CTRL_LOGOFF_EVENT", 143},
        {"a shutdown", CTRL_SHUTDOWN_EVENT, "CTRL_SHUTDOWN_EVENT", 143},
    };
    const StopWaitingFile& stop = StopWaitingFile::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stop.Reset();
        const InterruptWatch watch(stop, "");
        auto returned = std::make_shared<std::atomic<bool>>(false);
        std::thread console([event = static_cast<DWORD>(c.sent), returned] {
            OnConsoleEvent(event);
            *returned = true;
        });
        for (int i = 0; i < 500 && !watch.StoppedWaiting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(watch.StoppedWaiting());
        EXPECT_TRUE(stop.Stopped()) << "the card's wait is stopped at once";
        EXPECT_EQ(std::string(watch.EndedBy() ? watch.EndedBy() : ""), c.name);
        EXPECT_EQ(watch.EndingStatus(), c.status);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_FALSE(*returned) << "the handler holds the program until its run has ended";
        // The process's end takes the handler with it, as the run's end does.
        console.detach();
    }
    stop.Reset();
}

// Ctrl-C and Ctrl-Break are absorbed and counted: the second stops the wait; the run ends 130.
// Without a watch every event is the system's.
TEST(Interrupt, CtrlCIsAbsorbedAndTheSecondStopsTheWait) {
    const StopWaitingFile& stop = StopWaitingFile::Instance();
    stop.Reset();
    {
        const InterruptWatch watch(stop, "");
        EXPECT_TRUE(OnConsoleEvent(CTRL_C_EVENT));
        EXPECT_TRUE(watch.Interrupted());
        EXPECT_FALSE(watch.StoppedWaiting());
        EXPECT_TRUE(OnConsoleEvent(CTRL_BREAK_EVENT));
        EXPECT_TRUE(watch.StoppedWaiting());
        EXPECT_TRUE(stop.Stopped());
        EXPECT_EQ(watch.EndedBy(), nullptr);
        EXPECT_EQ(watch.EndingStatus(), 0);
    }
    stop.Reset();
    EXPECT_FALSE(OnConsoleEvent(CTRL_C_EVENT));
    EXPECT_FALSE(OnConsoleEvent(CTRL_CLOSE_EVENT)) << "no watch: the system's way, at once";
}

#endif
