/*
 * Checks that platform::log hands each line both to stderr and to every LogCapture alive at the
 * time. It also checks how log escapes control and non-UTF-8 bytes and cuts long lines, and that
 * orNullMark writes a placeholder for an absent text. Separately, process::exit calls an installed
 * exit handler instead of ending the process, and ends the process only when no handler is
 * installed.
 */
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/Process.h"

#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <utility>

namespace {

using platform::LogCapture;

// Captures nest rather than replace each other. The inner capture sees only the lines from its own
// lifetime, so its lines are copied out before it is destroyed. The outer capture sees every line,
// and an empty text still counts as a line.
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
    // 4 threads each log 50 lines, so the capture has to hold all 200 with none lost to concurrent
    // appends.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) platform::log("line");
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(capture.lines().size(), 200u);
}

// A logged value cannot start a line of its own or hide itself from a terminal.
TEST(Log, ControlCharactersLineBreaksAndNonUtf8BytesAreEscaped) {
    struct Case {
        std::string text;
        std::string logged;
    } const cases[] = {
        {"order 42\n2026-12-14 Payment confirmed", "order 42\\n2026-12-14 Payment confirmed"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1B[2Jcleared\x7F", "\\x1B[2Jcleared\\x7F"},
        {"next\u0085line\u2028sep\u2029para\u009B", "next\\u0085line\\u2028sep\\u2029para\\u009B"},
        {"\xFF\xFE \xC0\xAF \xED\xA0\x80 \xE2\x82", "\\xFF\\xFE \\xC0\\xAF \\xED\\xA0\\x80 \\xE2\\x82"},
        {"支付 ok, a \\n as text, 😀", "支付 ok, a \\n as text, 😀"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        testing::internal::CaptureStderr();
        platform::log(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged + "\n");
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.logged});
    }
}

// Builds the escaped form of limit/2 newlines, each of which becomes the two bytes "\n".
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(Log, LineLongerThanTheLimitIsCutAtACharacterBoundary) {
    // The cut notice is appended after the limit and reports dropped input bytes, not escaped
    // bytes. A three-byte character that would cross the limit is dropped whole, which reports 3.
    // Half the limit in newlines escapes to exactly the limit, so one more newline reports 1. An
    // input of 1<<20 bytes reports 1048576 minus the limit.
    constexpr std::size_t limit = platform::kMaxLogLineBytes;
    struct Case {
        std::string text;
        std::string logged;
    } const cases[] = {
        {std::string(limit, 'a'), std::string(limit, 'a')},
        {std::string(limit + 1, 'a'), std::string(limit, 'a') + " [cut: 1 more bytes]"},
        {std::string(limit - 1, 'a') + "中", std::string(limit - 1, 'a') + " [cut: 3 more bytes]"},
        {std::string(limit / 2, '\n'), repeated("\\n", limit / 2)},
        {std::string(limit / 2 + 1, '\n'), repeated("\\n", limit / 2) + " [cut: 1 more bytes]"},
        {std::string(1 << 20, 'b'), std::string(limit, 'b') + " [cut: " + std::to_string((1 << 20) - limit) + " more bytes]"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        platform::log(c.text);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.logged}) << c.text.size();
    }
}

TEST(Log, NullMarkStandsForAnAbsentText) {
    // An absent text is shown as "(null)", while an empty text stays empty.
    EXPECT_EQ(platform::orNullMark(std::nullopt), "(null)");
    EXPECT_EQ(platform::orNullMark(std::string()), "");
}

TEST(Process, InstalledExitHandlerReceivesTheStatusInsteadOfEndingTheProcess) {
    int status = -1;
    // installExitHandler returns the handler it replaced. Putting it back returns the test's
    // lambda, which tests true and shows that the lambda had been installed.
    auto previous = platform::process::installExitHandler([&](int s) { status = s; });
    platform::process::exit(3);
    EXPECT_TRUE(platform::process::installExitHandler(std::move(previous)));
    EXPECT_EQ(status, 3);
}

TEST(ProcessDeathTest, WithoutAHandlerExitEndsTheProcessWithTheStatus) {
    // This runs in a child process, which has to end with exactly the status passed. No stderr
    // text is required.
    EXPECT_EXIT(platform::process::exit(7), testing::ExitedWithCode(7), "");
}

}  // namespace
