/*
 * Checks the main queue: tasks posted from any thread run later, in order, on the main thread.
 * They run while pumpUntil or run drives the queue, and run returns once a task calls quit.
 */
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueuePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

namespace mainqueue = platform::mainqueue;

TEST(MainQueue, TasksPostedFromAWorkerRunOnTheMainThreadInOrder) {
    std::vector<int> order;
    std::atomic<bool> allOnMain{true};
    // order is touched only by the tasks, which all run on the test's thread, so only allOnMain is
    // atomic. It collects the check from every task.
    std::thread worker([&] {
        EXPECT_FALSE(mainqueue::isMainThread());
        for (int i = 0; i < 100; ++i)
            mainqueue::post([&, i] {
                allOnMain = allOnMain && mainqueue::isMainThread();
                order.push_back(i);
            });
    });
    worker.join();
    // The worker is joined first, so all 100 posts are queued before pumping starts, and they must
    // come out in posting order.
    ASSERT_TRUE(mainqueue::pumpUntil([&] { return order.size() == 100; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(MainQueue, PostNeverRunsTheTaskInsideTheCall) {
    bool ran = false;
    mainqueue::post([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(mainqueue::pumpUntil([&] { return ran; }));
}

TEST(MainQueue, TaskPostedByATaskRunsAfterIt) {
    std::vector<int> order;
    mainqueue::post([&] {
        // The nested task is queued behind the running one, so 1 is pushed before 2 even though
        // the post comes first.
        mainqueue::post([&] { order.push_back(2); });
        order.push_back(1);
    });
    ASSERT_TRUE(mainqueue::pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainQueue, RunReturnsWhenATaskQuits) {
    mainqueue::post([] { mainqueue::quit(); });
    mainqueue::run();
    SUCCEED();
}

TEST(MainQueue, PumpUntilGivesUpAtTheDeadline) {
    auto start = std::chrono::steady_clock::now();
    // A condition that never holds makes pumpUntil return false, but only after the full 50 ms.
    EXPECT_FALSE(mainqueue::pumpUntil([] { return false; }, std::chrono::milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace
