// What the bridge trusts: an answer reaches only the document that made the
// call, and messages without the document's token are turned away cheaply,
// with a log that stays short however many arrive.
#include "platform/shell/BridgeMessage.h"
#include "platform/shell/RefusalLog.h"
#include "shell/MainViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/RefusalLogCounts.h"

#include <algorithm>
#include <filesystem>

namespace shell_test {
namespace {

class PageBridgeTrustTest : public ShellFixture {
protected:
    void SetUp() override {
        package.writeConfig(probeConfig({{"allowNavigation", {"http://127.0.0.1:8091"}}}));
        fendaro::test::writeFile(std::filesystem::path(home.cacheWww()) / "index.html", "cached");
        controller = show(MainViewController::init());
        onRun = [this](ProbePlugin&, const PluginCommand& command) { kept.push_back(command); };
    }

    void leaveForRemotePage() { ASSERT_TRUE(engine->navigate(*platform::Url::fromString("http://127.0.0.1:8091/"))); }

    void answer(const PluginCommand& command, const std::string& text) {
        controller->commandDelegate()->sendResult(PluginResult::withText(CommandStatus::OK, text), command);
    }
    std::vector<std::string> answersRun() const {
        std::vector<std::string> answers;
        for (const auto& script : engine->evaluatedScripts())
            if (script.starts_with("fendaro.nativeCallback(")) answers.push_back(script);
        return answers;
    }
    std::size_t linesWith(const std::string& fragment) const {
        auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
    }

    std::shared_ptr<MainViewController> controller;
    std::vector<PluginCommand> kept;  // what the probe was asked, to answer later
};

// Callback identifiers repeat from one document to the next ("Probe1" in each):
// only the document tells whose call an answer is for.
TEST_F(PageBridgeTrustTest, AnAnswerReachesOnlyTheDocumentThatMadeTheCall) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;  // between the call and its answer
        bool reaches;
    };
    const std::vector<Case> cases = {
        {"the page stays", [] {}, true},
        {"the page left for a remote page", [this] { leaveForRemotePage(); }, false},
        {"the page was loaded again", [this] { load(ownPage()); }, false},
        {"the page left and came back",
         [this] {
             leaveForRemotePage();
             load(ownPage());
         },
         false},
    };
    for (const auto& c : cases) {
        load(ownPage());
        kept.clear();
        engine->callPlugin("Probe1", "Probe", "run");
        ASSERT_EQ(kept.size(), 1u) << c.name;
        c.meanwhile();
        const auto before = answersRun().size();
        log.clear();
        answer(kept[0], "late");
        drainMainQueue();
        EXPECT_EQ(answersRun().size() - before, c.reaches ? 1u : 0u) << c.name;
        EXPECT_EQ(log.contains("Answer to the page call \"Probe1\" dropped: the page that made it has gone"),
                  !c.reaches)
            << c.name;
    }
}

// A new document that makes a call under the same identifier gets its own
// answer, never the earlier document's; the check is made when the answer
// runs, so an answer sent before the page went is dropped too.
TEST_F(PageBridgeTrustTest, ANewDocumentGetsOnlyItsOwnAnswersUnderTheSameIdentifier) {
    load(ownPage());
    engine->callPlugin("Probe1", "Probe", "run");
    answer(kept[0], "sent while the first page was shown");
    load(ownPage());
    engine->callPlugin("Probe1", "Probe", "run");
    ASSERT_EQ(kept.size(), 2u);
    answer(kept[0], "for the first page");
    answer(kept[1], "for the second page");
    drainMainQueue();
    EXPECT_EQ(answersRun(),
              std::vector<std::string>{"fendaro.nativeCallback(\"Probe1\",1,\"for the second page\",false)"});
    EXPECT_EQ(linesWith("dropped: the page that made it has gone"), 2u);
}

// Page-wide scripts (keyboard events) go to whatever page is shown, as before.
TEST_F(PageBridgeTrustTest, PageWideScriptsStillReachThePageShown) {
    load(ownPage());
    leaveForRemotePage();
    controller->commandDelegate()->evaluateScript("fendaro.fireWindowEvent(\"native.keyboardhide\", {})");
    drainMainQueue();
    EXPECT_EQ(engine->evaluatedScripts().back(), "fendaro.fireWindowEvent(\"native.keyboardhide\", {})");
}

// A frame posting without end: a few lines are written, the rest counted in
// one line when the second is over, and the page's own call still goes through.
TEST_F(PageBridgeTrustTest, AFloodOfRefusedMessagesLeavesAShortLogWithTheCount) {
    load(ownPage());
    constexpr std::size_t kFlood = 20000;
    log.clear();
    for (std::size_t i = 0; i < kFlood; ++i) engine->postScriptMessage(R"(["f","Probe","run",[]])");
    engine->callPlugin("own", "Probe", "run");
    EXPECT_EQ(journal, (std::vector<std::string>{"run own", "end own"}));

    ASSERT_TRUE(
        platform::mainqueue::pumpUntil([&] { return fendaro::test::countRefusals(log.lines()).countLines > 0; }));
    auto counts = fendaro::test::countRefusals(log.lines());
    EXPECT_LE(counts.refusalLines, RefusalLog::kLinesPerSecond * counts.countLines);
    EXPECT_EQ(counts.refusalLines + counts.leftOut, kFlood);
    EXPECT_LE(counts.countLines, 2u) << "the flood took more than a second or two";
}

// The count is written when the document changes, and each document has its
// own allowance of lines.
TEST_F(PageBridgeTrustTest, ANewDocumentWritesTheCountAtOnceAndLogsAgain) {
    load(ownPage());
    log.clear();
    for (int i = 0; i < 100; ++i) engine->postScriptMessage("no token");
    load(ownPage());
    EXPECT_TRUE(log.contains("Page calls refused and left out of the log: " +
                             std::to_string(100 - RefusalLog::kLinesPerSecond)));
    log.clear();
    engine->postScriptMessage("no token");
    EXPECT_TRUE(log.contains("Page call refused: it did not come from the bridge"));
}

// The size limit counts the whole text the page posted, its token included.
TEST_F(PageBridgeTrustTest, TheSizeLimitCountsTheToken) {
    load(ownPage());
    const std::string call = R"(["l","Probe","run",[]])";
    const std::size_t token = engine->documentBridgeToken()->size();
    struct Case {
        const char* name;
        std::size_t wholeSize;
        bool accepted;
    };
    const Case cases[] = {
        {"exactly at the limit", shell_bridge::kMaxMessageBytes, true},
        {"one byte over", shell_bridge::kMaxMessageBytes + 1, false},
    };
    for (const auto& c : cases) {
        load(ownPage());
        journal.clear();
        log.clear();
        engine->deliverBridgeMessage(call + std::string(c.wholeSize - token - call.size(), ' '));
        EXPECT_EQ(!journal.empty(), c.accepted) << c.name;
        EXPECT_EQ(log.contains("Page call refused: larger than 16 MiB"), !c.accepted) << c.name;
    }
}

}  // namespace
}  // namespace shell_test
