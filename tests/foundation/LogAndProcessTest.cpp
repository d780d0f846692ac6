#include "platform/foundation/Log.h"
#include "platform/foundation/Process.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using platform::LogCapture;

TEST(Log, NestedCapturesEachSeeTheLinesOfTheirLifetime) {
    LogCapture outer;
    platform::log("first");
    std::vector<std::string> innerLines;
    {
        LogCapture inner;
        platform::log("json解析失败：");
        platform::log("");
        innerLines = inner.lines();
    }
    platform::log("last");
    EXPECT_EQ(innerLines, (std::vector<std::string>{"json解析失败：", ""}));
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"first", "json解析失败：", "", "last"}));
    EXPECT_TRUE(outer.contains("失败"));
    outer.clear();
    EXPECT_TRUE(outer.lines().empty());
}

TEST(Log, LinesFromSeveralThreadsAreAllKept) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) platform::log("line");
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(capture.lines().size(), 200u);
}

TEST(Log, NullMarkStandsForAnAbsentText) {
    EXPECT_EQ(platform::orNullMark(std::nullopt), "(null)");
    EXPECT_EQ(platform::orNullMark(std::string()), "");
}

TEST(Process, ExitHookReceivesTheStatusInsteadOfEndingTheProcess) {
    int status = -1;
    platform::process::setExitHookForTesting([&](int s) { status = s; });
    platform::process::exit(3);
    platform::process::setExitHookForTesting(nullptr);
    EXPECT_EQ(status, 3);
}

TEST(ProcessDeathTest, WithoutAHookExitEndsTheProcessWithTheStatus) {
    EXPECT_EXIT(platform::process::exit(7), testing::ExitedWithCode(7), "");
}

}  // namespace
