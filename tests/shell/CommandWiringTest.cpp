#include "platform/foundation/NotificationCenter.h"
#include "shell/MainCommandDelegate.h"
#include "shell/MainCommandQueue.h"
#include "shell/MainViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/CaseName.h"

#include <functional>

namespace shell_test {
namespace {

using Make = std::function<std::shared_ptr<ShellViewController>()>;

struct ControllerKind {
    const char* name;
    Make make;
};

void PrintTo(const ControllerKind& kind, std::ostream* out) { *out << kind.name; }

const ControllerKind kControllers[] = {
    {"Stock", [] { return std::make_shared<ShellViewController>(); }},
    {"MainInit", [] { return std::static_pointer_cast<ShellViewController>(MainViewController::init()); }},
    {"MainDesignated",
     [] { return std::static_pointer_cast<ShellViewController>(MainViewController::initWithNibName(std::nullopt, nullptr)); }},
};

class CommandWiringTest : public ShellFixture, public testing::WithParamInterface<ControllerKind> {
protected:
    void SetUp() override {
        package.writeConfig(probeConfig());
        controller = show(GetParam().make());
    }

    std::shared_ptr<ShellViewController> controller;
};

TEST_P(CommandWiringTest, ResultSentDuringAnActionReachesThePageBeforeTheNextCallRuns) {
    onRun = [this](ProbePlugin& plugin, const PluginCommand& command) {
        if (command.callbackId == "a") {
            plugin.commandDelegate()->sendResult(PluginResult::withText(CommandStatus::OK, "done"), command);
            engine->callPlugin("b", "Probe", "run");  // the page calls again meanwhile
        } else {
            journal.push_back("scripts " + std::to_string(engine->evaluatedScripts().size()));
        }
    };

    engine->callPlugin("a", "Probe", "run");

    EXPECT_EQ(journal, (std::vector<std::string>{"run a", "end a", "run b", "scripts 1", "end b"}));
    EXPECT_EQ(engine->evaluatedScripts(), std::vector<std::string>{"fendaro.nativeCallback(\"a\",1,\"done\",false)"});
}

TEST_P(CommandWiringTest, PageCallMadeInsideACallbackIsExecuted) {
    engine->setScriptHandler([this](const std::string& script) -> std::optional<std::string> {
        if (script.find("(\"first\"") != std::string::npos) engine->callPlugin("second", "Probe", "run");
        if (script.find("(\"later\"") != std::string::npos) engine->callPlugin("third", "Probe", "run");
        return "null";
    });
    onRun = [](ProbePlugin& plugin, const PluginCommand& command) {
        auto* delegate = plugin.commandDelegate();
        if (command.callbackId == "first")
            delegate->sendResult(PluginResult::withText(CommandStatus::OK, "x"), command);
        if (command.callbackId == "later") {
            // answered after the call has ended, from the main queue
            platform::mainqueue::post(
                [delegate, command] { delegate->sendResult(PluginResult::withText(CommandStatus::OK, "y"), command); });
        }
    };

    engine->callPlugin("first", "Probe", "run");
    EXPECT_EQ(journal, (std::vector<std::string>{"run first", "end first", "run second", "end second"}));

    journal.clear();
    engine->callPlugin("later", "Probe", "run");
    drainMainQueue();
    drainMainQueue();
    EXPECT_EQ(journal, (std::vector<std::string>{"run later", "end later", "run third", "end third"}));
}

TEST_P(CommandWiringTest, ScriptOutsideAPageCallWaitsForTheMainQueue) {
    controller->commandDelegate()->evaluateScript("window.x = 1;");
    EXPECT_TRUE(engine->evaluatedScripts().empty());
    drainMainQueue();
    EXPECT_EQ(engine->evaluatedScripts(), std::vector<std::string>{"window.x = 1;"});
}

TEST_P(CommandWiringTest, PluginIsMadeOnceIgnoringCaseAndAttachedBeforeItStarts) {
    auto& delegate = *controller->commandDelegate();
    auto first = delegate.pluginForService("Probe");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(delegate.pluginForService("PROBE"), first);
    EXPECT_EQ(delegate.pluginForService("probe"), first);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->starts, 1);
    EXPECT_TRUE(probes[0]->attachedBeforeStart);
    EXPECT_EQ(first->commandDelegate(), controller->commandDelegate().get());
    EXPECT_EQ(first->webView(), controller->webView());
    EXPECT_EQ(first->viewController(), controller);
}

struct ExecuteCase {
    const char* service;
    const char* action;
    bool performed;
    const char* logged;  // nullptr: nothing
};

TEST_P(CommandWiringTest, ExecuteCommandAnswersFalseAndLogsForWhatItCannotRun) {
    const ExecuteCase cases[] = {
        {"", "run", false, "names no service or no action"},
        {"Probe", "", false, "names no service or no action"},
        {"Nobody", "run", false, "no plug-in serves the service \"Nobody\""},
        {"Probe", "fly", false, "has no action \"fly\""},
        {"Ghost", "run", false, "The plug-in class \"GhostPlugin\" is not registered"},
        {"pRoBe", "run", true, nullptr},
    };
    package.writeConfig(probeConfig({{"plugins", {{"Probe", {{"class", "ProbePlugin"}}}, {"Ghost", {{"class", "GhostPlugin"}}}}}}));
    controller = show(GetParam().make());
    for (const auto& c : cases) {
        log.clear();
        PluginCommand command{"id", c.service, c.action};
        EXPECT_EQ(controller->commandQueue()->executeCommand(command), c.performed) << c.service << "." << c.action;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST_P(CommandWiringTest, FailingActionIsLoggedAndTheCallsBehindItStillRun) {
    onRun = [this](ProbePlugin&, const PluginCommand& command) {
        if (command.callbackId != "boom") return;
        engine->callPlugin("after", "Probe", "run");
        (void)command.arguments.at(5);  // the page sent fewer arguments than the action reads
    };

    engine->callPlugin("boom", "Probe", "run", {1});
    engine->callPlugin("next", "Probe", "run");

    EXPECT_EQ(journal, (std::vector<std::string>{"run boom", "run after", "end after", "run next", "end next"}));
    EXPECT_TRUE(log.contains("Page call \"Probe\".\"run\" failed"));
}

INSTANTIATE_TEST_SUITE_P(Controllers, CommandWiringTest, testing::ValuesIn(kControllers),
                         fendaro::test::CaseName());

class MainControllerTest : public ShellFixture {};

TEST_F(MainControllerTest, InitialisersInstallTheSystemQueueAndADelegateBoundToIt) {
    package.writeConfig(probeConfig());
    for (const auto& controller : {MainViewController::init(), MainViewController::initWithNibName("Main", nullptr)}) {
        EXPECT_NE(std::dynamic_pointer_cast<MainCommandQueue>(controller->commandQueue()), nullptr);
        EXPECT_NE(std::dynamic_pointer_cast<MainCommandDelegate>(controller->commandDelegate()), nullptr);
    }
    // The delegate's queue link is the installed queue: a result sent during a
    // call through it is evaluated at once.
    auto controller = show(MainViewController::init());
    onRun = [](ProbePlugin& plugin, const PluginCommand& command) {
        plugin.commandDelegate()->sendResult(PluginResult::withText(CommandStatus::OK, std::nullopt), command);
    };
    engine->callPlugin("c", "Probe", "run");
    EXPECT_EQ(engine->evaluatedScripts(), std::vector<std::string>{"fendaro.nativeCallback(\"c\",1,null,false)"});
}

struct ScriptCase {
    const char* name;
    PluginResult result;
    std::string callbackId;
    std::string script;
};

TEST(CallbackScriptTest, EncodesEveryNativeTextAsJson) {
    const ScriptCase cases[] = {
        {"Text", PluginResult::withText(CommandStatus::OK, "done"), "Probe1",
         "fendaro.nativeCallback(\"Probe1\",1,\"done\",false)"},
        {"NoMessage", PluginResult::withText(CommandStatus::Error, std::nullopt), "Probe2",
         "fendaro.nativeCallback(\"Probe2\",9,null,false)"},
        {"Parts", PluginResult::withParts(CommandStatus::OK, {"Fendaro", "1.0.0", "12"}), "Probe3",
         "fendaro.nativeCallback(\"Probe3\",1,[\"Fendaro\",\"1.0.0\",\"12\"],false)"},
        {"KeepCallback", PluginResult{CommandStatus::OK, "50%", true}, "Probe4",
         "fendaro.nativeCallback(\"Probe4\",1,\"50%\",true)"},
        {"Hostile", PluginResult::withText(CommandStatus::Error, "\");alert(1);(\"\n\u2028"), "x\");evil(\"",
         "fendaro.nativeCallback(\"x\\\");evil(\\\"\",9,\"\\\");alert(1);(\\\"\\n\u2028\",false)"},
        {"NotUtf8", PluginResult::withText(CommandStatus::OK, std::string("a\xff" "b")), "Probe5",
         "fendaro.nativeCallback(\"Probe5\",1,\"a\xEF\xBF\xBD" "b\",false)"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandDelegate::callbackScript(c.result, c.callbackId), c.script) << c.name;
}

TEST_F(MainControllerTest, ResultForAnAbsentCallbackIdentifierReachesNoPage) {
    package.writeConfig(probeConfig());
    auto controller = show(MainViewController::init());
    onRun = [](ProbePlugin& plugin, const PluginCommand& command) {
        plugin.commandDelegate()->sendResult(PluginResult::withText(CommandStatus::OK, "x"), command);
    };
    engine->deliverBridgeMessage(R"([null,"Probe","run",[]])");
    drainMainQueue();
    EXPECT_EQ(journal, (std::vector<std::string>{"run -", "end -"}));
    EXPECT_TRUE(engine->evaluatedScripts().empty());
}

TEST_F(MainControllerTest, PluginsMarkedOnloadAreMadeAtStart) {
    package.writeConfig(probeConfig({{"plugins", {{"Probe", {{"class", "ProbePlugin"}, {"onload", true}}}}}}));
    show(MainViewController::init());
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->starts, 1);
    EXPECT_NE(probes[0]->webView(), nullptr);
}

TEST_F(MainControllerTest, DestroyedPluginHearsNoMoreNotifications) {
    package.writeConfig(probeConfig());
    auto controller = show(MainViewController::init());
    int heard = 0;
    onRun = [&heard](ProbePlugin& plugin, const PluginCommand&) {
        platform::NotificationCenter::defaultCenter().addObserver(&plugin, "ProbeNote",
                                                                  [&heard](const platform::Notification&) { ++heard; });
    };
    engine->callPlugin("n", "Probe", "run");
    platform::NotificationCenter::defaultCenter().post("ProbeNote", nullptr);
    ASSERT_EQ(heard, 1);

    window.reset();
    controller.reset();
    probes.clear();
    platform::NotificationCenter::defaultCenter().post("ProbeNote", nullptr);
    EXPECT_EQ(heard, 1);
}

TEST_F(MainControllerTest, ScriptsForAGoneControllerAreDropped) {
    package.writeConfig(probeConfig());
    auto controller = show(MainViewController::init());
    auto delegate = controller->commandDelegate();
    delegate->evaluateScript("queued()");
    window.reset();
    controller.reset();
    delegate->evaluateScript("after()");
    drainMainQueue();
    EXPECT_TRUE(engine->evaluatedScripts().empty());
}

}  // namespace
}  // namespace shell_test
