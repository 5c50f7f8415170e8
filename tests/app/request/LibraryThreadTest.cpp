// The library thread runs what is posted one item at a time, in order, and everything posted before
// Stop, even when an item throws.
#include "request/LibraryThread.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(LibraryThread, RunsEveryItemPostedBeforeStopInOrderOnOneThread) {
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    {
        LibraryThread library;
        for (int i = 0; i < 200; ++i) {
            library.Post([&ran, &threads, i] {
                if (i % 50 == 7)
                    throw std::runtime_error("an item that throws"); // the next still runs
                ran.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        library.Stop();                              // at once: the queue is still full
        library.Post([&ran] { ran.push_back(-1); }); // after Stop: dropped
    }
    std::vector<int> expected;
    for (int i = 0; i < 200; ++i)
        if (i % 50 != 7)
            expected.push_back(i);
    EXPECT_EQ(ran, expected);
    ASSERT_FALSE(threads.empty());
    EXPECT_NE(threads[0], std::this_thread::get_id());
    for (const auto& id : threads)
        EXPECT_EQ(id, threads[0]);
}
