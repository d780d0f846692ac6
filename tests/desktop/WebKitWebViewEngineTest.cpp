// The WebKitGTK engine with the page bridge, in a real web view on a virtual display.
#include "platform/desktop/WebKitWebViewEngine.h"
#include "platform/foundation/CookieStore.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueuePump.h"
#include "platform/shell/BridgeScript.h"
#include "platform/shell/PageBridge.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/foundation/UrlLoading.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/desktop/KeyboardRecorder.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

using desktop::WebKitWebViewEngine;
using fendaro::test::TempDir;
using nlohmann::json;
using platform::mainqueue::pumpFor;
using platform::mainqueue::pumpUntil;
using namespace std::chrono_literals;
using fendaro::test::KeyboardRecorder;

namespace {

// The shell's end of the bridge, recording the page calls it accepts.
class RecordingDelegate : public WebViewEngineDelegate {
public:
    // Every page call that the bridge accepted, in the order it arrived.
    std::vector<PluginCommand> calls;
    // The URL of each committed document, which may be empty, in commit order.
    std::vector<std::optional<platform::Url>> committed;
    std::vector<std::string> scripts;  // every bridge script handed out, oldest first
    // A running count. load() waits for it to pass the value it had before, so an earlier finish
    // cannot end the wait.
    int finishedLoads = 0;
    std::vector<std::string> failures;
    // Allows everything by default. Tests swap it to refuse chosen URLs, both for canLoadRequest
    // and for navigations made by a page.
    std::function<bool(const platform::Url&)> navigationRule = [](const platform::Url&) { return true; };
    // Tells the bridge whether the document at this URL may call plug-ins. Tests limit it to file
    // URLs.
    std::function<bool(const platform::Url&)> bridgeRule = [](const platform::Url&) { return true; };
    // Runs synchronously right after an accepted call is recorded. The cookie test makes its
    // native request from here.
    std::function<void()> onMessage;
    PageBridge bridge{[this](PluginCommand command) {
        calls.push_back(std::move(command));
        if (onMessage) onMessage();
    }};

    // Every script handed out is kept, so a test can later take the token of an earlier document
    // out of it.
    std::optional<std::string> engineScriptForDocument(const platform::Url& url) override {
        auto script = bridge.scriptForDocument(url, bridgeRule(url));
        if (script) scripts.push_back(*script);
        return script;
    }
    // Passes the commit on, so the bridge's idea of the current document moves in step with the
    // engine.
    void engineDidCommitDocument(const std::optional<platform::Url>& url) override {
        committed.push_back(url);
        bridge.documentCommitted(url);
    }
    // Raw messages go to bridge.receive, which alone decides whether they become entries in calls.
    void engineDidReceiveScriptMessage(ScriptMessage& message) override { bridge.receive(message); }
    void engineDidFinishLoad() override { ++finishedLoads; }
    void engineDidFailLoad(const std::string& description) override { failures.push_back(description); }
    bool engineShouldAllowNavigation(const platform::Url& url) override { return navigationRule(url); }
};

// One engine per test, shown in a 400x600 offscreen window. delegate_ is declared before engine_,
// so it is destroyed after the engine that points to it.
class WebKitEngineTest : public testing::Test {
protected:
    // Without a display gtk_init_check fails, and the suite stops with "no display".
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        // The process's one web context keeps its data below the first FENDARO_HOME.
        home_ = new TempDir("fendaro-engine-home");
        // Both objects live for the whole suite, so FENDARO_HOME is set before any engine exists
        // and stays set while tests run.
        homeEnv_ = new fendaro::test::ScopedEnv("FENDARO_HOME", home_->path().c_str());
    }
    static void TearDownTestSuite() {
        // The variable is restored before its folder is deleted.
        delete homeEnv_;
        delete home_;
    }

    // The delegate is set before the widget is shown and before any load, so no callback is
    // missed.
    void SetUp() override {
        engine_ = std::make_unique<WebKitWebViewEngine>();
        engine_->setDelegate(&delegate_);
        window_ = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window_), 400, 600);
        gtk_container_add(GTK_CONTAINER(window_), engine_->widget());
        gtk_widget_show_all(window_);
    }

    void TearDown() override {
        // The engine goes first while its widget is still in the window; destroying the window
        // then removes what is left.
        engine_.reset();
        gtk_widget_destroy(window_);
    }

    // Wraps body in a full UTF-8 HTML document and returns the file URL of pages_/name.
    platform::Url writePage(const std::string& name, const std::string& body) {
        fendaro::test::writeFile(pages_ / name,
                                 "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body +
                                     "</body></html>");
        return platform::Url::fileUrl((pages_ / name).string());
    }

    // A request may carry no URL at all; a test uses that to check that such a request is refused.
    static platform::UrlRequest requestFor(std::optional<platform::Url> url) {
        platform::UrlRequest request;
        request.url = std::move(url);
        return request;
    }

    // Waits for a new finish. A load that fails never finishes, so this then fails with the URL it
    // tried.
    void load(const platform::Url& url) {
        int finishedBefore = delegate_.finishedLoads;
        engine_->loadRequest(requestFor(url));
        ASSERT_TRUE(pumpUntil([&] { return delegate_.finishedLoads > finishedBefore; })) << url.absoluteString();
    }

    // The value is nullopt when the script throws, as the ScriptValuesComeBackAsJson cases show.
    // EXPECT is used rather than ASSERT because the function must return a value.
    std::optional<std::string> evaluate(const std::string& script) {
        bool done = false;
        std::optional<std::string> value;
        engine_->evaluateScript(script, [&](std::optional<std::string> result) {
            value = std::move(result);
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; })) << script;
        return value;
    }

    // A missing value becomes the string "<no value>", so it compares unequal to any expected JSON
    // instead of failing to parse.
    json evaluateJson(const std::string& script) {
        auto value = evaluate(script);
        return value ? json::parse(*value) : json("<no value>");
    }

    void waitForCalls(std::size_t count) {
        ASSERT_TRUE(pumpUntil([&] { return delegate_.calls.size() >= count; }))
            << "page calls: " << delegate_.calls.size();
    }

    // Makes a page call whose callbacks record into window.answers; answers its id.
    std::string callWithRecordingCallbacks() {
        // The callbacks push ['ok', ...args] or ['error', ...args], so a test sees which callback
        // ran and with what. window.answers is reset for each new call.
        std::size_t before = delegate_.calls.size();
        evaluate(
            "window.answers = [];"
            "fendaro.exec('Echo', 'say', ['hi'],"
            "  function () { answers.push(['ok'].concat(Array.prototype.slice.call(arguments))); },"
            "  function () { answers.push(['error'].concat(Array.prototype.slice.call(arguments))); });");
        waitForCalls(before + 1);
        // value() throws if the call carried no callback id.
        return delegate_.calls.back().callbackId.value();
    }

    static inline TempDir* home_ = nullptr;
    static inline fendaro::test::ScopedEnv* homeEnv_ = nullptr;
    TempDir folder_{"fendaro-engine-pages"};
    // Pages sit in a www subfolder of the temporary folder.
    std::filesystem::path pages_ = std::filesystem::path(folder_.path()) / "www";
    RecordingDelegate delegate_;
    std::unique_ptr<WebKitWebViewEngine> engine_;
    GtkWidget* window_ = nullptr;
};

// The page calls exec while it loads. The answer's message holds "</script>" and U+2028 to show
// that it reaches the callback unchanged; dump() quotes the callback id as a JS string.
TEST_F(WebKitEngineTest, PageCallReachesTheShellAndTheAnswerReachesTheCallback) {
    platform::Url page = writePage("index.html",
                                   "<script>fendaro.exec('Echo', 'say', ['hi', {\"n\": 1}],"
                                   " function (m) { window.answer = m; }, function () {});</script>");
    load(page);
    waitForCalls(1);

    const PluginCommand& call = delegate_.calls[0];
    EXPECT_EQ(call.service, "Echo");
    EXPECT_EQ(call.action, "say");
    EXPECT_EQ(call.arguments, json::parse(R"(["hi", {"n": 1}])"));
    EXPECT_EQ(delegate_.committed.back(), page);

    evaluate("fendaro.nativeCallback(" + json(*call.callbackId).dump() + ", 1, \"back </script> \\u2028\", false)");
    EXPECT_EQ(evaluateJson("window.answer"), "back </script> \u2028");
}

// The arguments after the id are status, message and keep flag. Status 1 runs the success callback
// and 9 the error callback. A kept id keeps answering until an answer without keep retires it, so
// in the last case "d" reaches nothing.
TEST_F(WebKitEngineTest, CallbackIdentifierIsAnsweredByStatusAndRetiredUnlessKept) {
    load(writePage("index.html", ""));
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // argument lists for nativeCallback after the id
        json expected;
    };
    const std::vector<Case> cases = {
        {"OK calls the success callback", {"1, \"done\", false"}, json::parse(R"([["ok", "done"]])")},
        {"Error calls the error callback", {"9, \"bad\", false"}, json::parse(R"([["error", "bad"]])")},
        {"a list message arrives whole", {"1, [\"a\", 2], false"}, json::parse(R"([["ok", ["a", 2]]])")},
        {"no message calls without argument", {"1, null, false"}, json::parse(R"([["ok"]])")},
        {"a second answer reaches nothing", {"1, \"a\", false", "1, \"b\", false"}, json::parse(R"([["ok", "a"]])")},
        {"a kept identifier keeps answering",
         {"1, \"a\", true", "9, \"b\", true", "1, \"c\", false", "1, \"d\", false"},
         json::parse(R"([["ok", "a"], ["error", "b"], ["ok", "c"]])")},
    };
    // Each case makes a fresh call, so answers and the callback id never leak between cases.
    for (const auto& testCase : cases) {
        std::string callbackId = callWithRecordingCallbacks();
        for (const auto& answer : testCase.answers)
            evaluate("fendaro.nativeCallback(" + json(callbackId).dump() + ", " + answer + ")");
        EXPECT_EQ(evaluateJson("answers"), testCase.expected) << testCase.name;
    }
}

TEST_F(WebKitEngineTest, UnknownCallbackIdentifierIsIgnored) {
    load(writePage("index.html", ""));
    // The trailing string comes back only if nativeCallback with an unknown id did not throw.
    EXPECT_EQ(evaluateJson("fendaro.nativeCallback('nobody', 1, 'x', false); 'still running'"), "still running");
}

// The page's first script already sees fendaro. Its attempts to replace the object or its exec are
// swallowed and change nothing. isVisible can still be set although fendaro is frozen.
TEST_F(WebKitEngineTest, BridgeIsFrozenDefinedBeforePageScriptsAndKeepsTheKeyboardFlagWritable) {
    load(writePage("index.html",
                   "<script>window.seenFirst = typeof window.fendaro;"
                   "try { window.fendaro = {}; } catch (e) {}"
                   "try { fendaro.exec = null; } catch (e) {}</script>"));
    EXPECT_EQ(evaluateJson("seenFirst"), "object");
    EXPECT_EQ(evaluateJson("Object.isFrozen(fendaro) && typeof fendaro.exec === 'function'"), true);
    EXPECT_EQ(evaluateJson("fendaro.keyboard.isVisible"), false);
    EXPECT_EQ(evaluateJson("fendaro.keyboard.isVisible = true; fendaro.keyboard.isVisible"), true);
}

TEST_F(WebKitEngineTest, ArgumentsThatAreNotAListAreRefusedInThePage) {
    load(writePage("index.html", ""));
    // A string for the arguments throws TypeError in the page. The single call counted afterwards
    // proves that nothing was sent for it.
    EXPECT_EQ(evaluateJson("try { fendaro.exec('Echo', 'say', 'text'); 'sent' } catch (e) { e.name }"), "TypeError");
    evaluate("fendaro.exec('Echo', 'noArguments')");
    waitForCalls(1);
    ASSERT_EQ(delegate_.calls.size(), 1u);
    // Arguments left out arrive as an empty list.
    EXPECT_EQ(delegate_.calls[0].arguments, json::array());
}

TEST_F(WebKitEngineTest, WindowEventCarriesItsDataAsEventProperties) {
    load(writePage("index.html",
                   "<script>window.heard = [];"
                   "window.addEventListener('native.keyboardshow', function (e) {"
                   "  heard.push([e.type, e.keyboardHeight, e.isTrusted]); });</script>"));
    // The data becomes properties of the event, but isTrusted stays false even when the data asks
    // for true. Without data, keyboardHeight is undefined and reads back as null.
    evaluate("fendaro.fireWindowEvent(\"native.keyboardshow\", {\"keyboardHeight\": 216, \"isTrusted\": true})");
    evaluate("fendaro.fireWindowEvent(\"native.keyboardshow\")");
    EXPECT_EQ(evaluateJson("heard"), json::parse(R"([["native.keyboardshow", 216, false],
                                                     ["native.keyboardshow", null, false]])"));
}

// A frame of another origin inside the page can reach the message handler but
// not the bridge's token: whatever it posts is dropped, and it has no bridge.
TEST_F(WebKitEngineTest, InnerFrameHasNoBridgeAndCannotPostPageCalls) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    // The frame comes from the local server, another origin than the file page. It posts one
    // message starting with a made-up 32-hex-digit string and one without any prefix. Neither may
    // become a call.
    server.server().Get("/inner.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<script>"
            "var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.fendaro;"
            "if (handler) {"
            "  handler.postMessage('0123456789abcdef0123456789abcdef' + JSON.stringify(['x1', 'Echo', 'say', []]));"
            "  handler.postMessage(JSON.stringify(['x2', 'Echo', 'say', []]));"
            "}"
            "parent.postMessage({sawBridge: typeof window.fendaro, hadHandler: !!handler}, '*');"
            "</script>",
            "text/html");
    });
    server.start();
    platform::LogCapture log;
    load(writePage("index.html", "<script>window.addEventListener('message', function (e) { window.inner = e.data; });"
                                 "</script><iframe src=\"" + server.url("/inner.html") + "\"></iframe>"));
    // The frame reports what it saw only after its posts were made.
    ASSERT_TRUE(pumpUntil([&] { return evaluateJson("window.inner !== undefined") == true; }));
    // Messages arrive in order: once this call is here, the frame's are handled.
    evaluate("fendaro.exec('Echo', 'after', [])");
    waitForCalls(1);

    json inner = evaluateJson("window.inner");
    EXPECT_EQ(inner["sawBridge"], "undefined");
    ASSERT_EQ(delegate_.calls.size(), 1u);
    EXPECT_EQ(delegate_.calls[0].action, "after");
    // The frame may not have the handler at all. The refusal is logged only when it did post.
    if (inner["hadHandler"] == true) {
        EXPECT_TRUE(log.contains("Page call refused: it did not come from the bridge"));
    }
}

// A page that may not call plug-ins gets no bridge: nothing named fendaro and
// no token anywhere it can look; a frame that posts the token of an earlier
// document of the application is refused, while the current document's calls
// go through.
TEST_F(WebKitEngineTest, RemotePageHasNoBridgeAndAnEarlierDocumentsTokenIsRefused) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    std::string earlierToken;
    server.server().Get("/remote.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>remote</p>", "text/html");
    });
    // earlierToken is captured by reference and read when the frame is served, after it has been
    // filled in below.
    server.server().Get("/frame.html", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content("<script>webkit.messageHandlers.fendaro.postMessage(" +
                                 json(earlierToken + R"(["stale","Echo","say",[]])").dump() +
                                 ");parent.postMessage('posted', '*');</script>",
                             "text/html");
    });
    server.start();
    // Only file pages get a bridge; the remote page gets none.
    delegate_.bridgeRule = [](const platform::Url& url) { return url.isFileUrl(); };
    load(writePage("index.html", ""));
    ASSERT_TRUE(delegate_.bridge.documentMayCallPlugins());
    ASSERT_EQ(delegate_.scripts.size(), 1u);
    // Only one script has been handed out, so its token belongs to the first document.
    earlierToken = *shell_bridge::tokenOfBridgeScript(delegate_.scripts[0]);

    load(*platform::Url::fromString(server.url("/remote.html")));
    EXPECT_FALSE(delegate_.bridge.documentMayCallPlugins());
    EXPECT_EQ(evaluateJson("typeof window.fendaro"), "undefined");
    // Scans every own property of window for a 32-hex-digit string, to show that no token is
    // reachable from the remote page.
    EXPECT_EQ(evaluateJson("Object.getOwnPropertyNames(window).filter(function (n) {"
                           "  try { return /[0-9a-f]{32}/.test(String(window[n])); } catch (e) { return false; } })"),
              json::array());

    // Captures only what is logged from here on, so the refusal found must come from the frame's
    // stale post.
    platform::LogCapture log;
    load(writePage("frames.html", "<script>window.addEventListener('message', function (e) { window.heard = e.data; });"
                                  "</script><iframe src=\"" + server.url("/frame.html") + "\"></iframe>"));
    // The frame posts 'posted' after its stale call, so its message has been sent before the
    // page's own call below.
    ASSERT_TRUE(pumpUntil([&] { return evaluateJson("window.heard") == "posted"; }));
    evaluate("fendaro.exec('Echo', 'after', [])");
    waitForCalls(1);
    ASSERT_EQ(delegate_.calls.size(), 1u);
    EXPECT_EQ(delegate_.calls[0].action, "after");
    EXPECT_TRUE(log.contains("Page call refused: it did not come from the bridge"));
}

// Results are serialized as JSON. undefined comes back as the text "null", and a thrown error as
// no value.
TEST_F(WebKitEngineTest, ScriptValuesComeBackAsJson) {
    load(writePage("index.html", ""));
    struct Case {
        const char* script;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"1 + 1", "2"},
        {"'a\"b'", R"("a\"b")"},
        {"({a: [1, null]})", R"({"a":[1,null]})"},
        {"undefined", "null"},
        {"throw new Error('broken')", std::nullopt},
    };
    for (const auto& testCase : cases) EXPECT_EQ(evaluate(testCase.script), testCase.expected) << testCase.script;
}

TEST_F(WebKitEngineTest, NavigationRulesDecideLoadsAndPageNavigations) {
    platform::Url allowed = writePage("index.html", "");
    platform::Url other = writePage("other.html", "");
    delegate_.navigationRule = [&](const platform::Url& url) { return url != other; };
    platform::LogCapture log;

    EXPECT_TRUE(engine_->canLoadRequest(requestFor(allowed)));
    EXPECT_FALSE(engine_->canLoadRequest(requestFor(other)));
    // A request without a URL is refused whatever the rule says.
    EXPECT_FALSE(engine_->canLoadRequest(requestFor(std::nullopt)));

    load(allowed);
    engine_->loadRequest(requestFor(other));
    evaluate("location.href = 'other.html'");
    // A refused load finishes nothing to wait for, so a fixed pause gives both refusals time to
    // happen.
    pumpFor(300ms);
    EXPECT_EQ(engine_->url(), allowed);
    EXPECT_TRUE(log.contains("Refused to load " + other.absoluteString()));

    delegate_.navigationRule = [](const platform::Url&) { return true; };
    int finishedBefore = delegate_.finishedLoads;
    // Once the rule allows everything, the same navigation goes through and keeps its query.
    evaluate("location.href = 'other.html?x=1'");
    ASSERT_TRUE(pumpUntil([&] { return delegate_.finishedLoads > finishedBefore; }));
    EXPECT_EQ(engine_->url()->absoluteString(), other.absoluteString() + "?x=1");
}

// "a:/.//x" (as browsers write a host-less path that begins with "//") has
// no form that GLib writes back; the refusal is logged all the same, without
// the query.
TEST_F(WebKitEngineTest, RefusedAddressWithAHostlessDoubleSlashPathIsLogged) {
    load(writePage("index.html", ""));
    // Only file URLs are allowed, so the page's move to a custom scheme is refused and logged.
    delegate_.navigationRule = [](const platform::Url& url) { return url.isFileUrl(); };
    platform::LogCapture log;
    evaluate("location.href = 'fendarox:/.//x?secret=1'");
    // The refusal is waited for first, so the absence of the query below is not read too early.
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Refused to load "); }));
    EXPECT_TRUE(log.contains("Refused to load fendarox:/.//x"));
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(WebKitEngineTest, NativeHtmlLoadsWithItsBaseAddressWhateverTheRules) {
    // The rule refuses everything, yet loadHtmlString loads. url() reports the base address, and
    // exactly one load finishes in this fresh fixture.
    delegate_.navigationRule = [](const platform::Url&) { return false; };
    auto base = platform::Url::fromString("http://127.0.0.1:9/app/");
    engine_->loadHtmlString("<p id=\"p\">error text</p>", base);
    ASSERT_TRUE(pumpUntil([&] { return delegate_.finishedLoads == 1; }));
    EXPECT_EQ(engine_->url(), base);
    EXPECT_EQ(evaluateJson("document.getElementById('p').textContent"), "error text");
}

TEST_F(WebKitEngineTest, FailedLoadIsReportedButAReplacedLoadIsNot) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    // The slow answer takes 1 s, so the file load replaces it while it is still pending.
    server.server().Get("/slow", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(1s);
        response.set_content("late", "text/plain");
    });
    server.start();

    engine_->loadRequest(requestFor(platform::Url::fromString(server.url("/slow"))));
    pumpFor(100ms);
    load(writePage("index.html", ""));
    // A replaced load that was going to report a failure would have done so in this time; none may
    // arrive.
    pumpFor(200ms);
    EXPECT_THAT(delegate_.failures, testing::IsEmpty());

    // A file that does not exist must be reported as a failure.
    engine_->loadRequest(requestFor(platform::Url::fileUrl((pages_ / "missing.html").string())));
    ASSERT_TRUE(pumpUntil([&] { return !delegate_.failures.empty(); }));
}

TEST_F(WebKitEngineTest, EndEditingTakesTheFocusFromTheFocusedField) {
    load(writePage("index.html", "<input id=\"field\"><script>document.getElementById('field').focus();</script>"));
    ASSERT_EQ(evaluateJson("document.activeElement.id"), "field");
    engine_->endEditing();
    EXPECT_EQ(evaluateJson("document.activeElement === document.body"), true);
}

// Records the keyboard's will-show and will-hide notifications as "show" and "hide".
// Focus moves in the page by script; each move is followed, in a later task, by
// a page call, so once that call has arrived, the editing notices of the move
// (also those sent when the page's mutations are delivered) have too.
TEST_F(WebKitEngineTest, EditableElementsOfThePageBringTheKeyboardUpAndDown) {
    // Each step lists only the notifications sent during that step. Checkboxes, readonly inputs
    // and buttons never bring the keyboard.
    load(writePage("index.html",
                   "<input id=\"text\"><input id=\"search\" type=\"search\"><input id=\"box\" type=\"checkbox\">"
                   "<input id=\"fixed\" readonly><textarea id=\"area\"></textarea><button id=\"button\">b</button>"
                   "<div id=\"editable\" contenteditable=\"true\">e</div><div id=\"form\"><input id=\"inner\"></div>"));
    struct Step {
        const char* move;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        {"focus('text')", {"show"}},
        {"focus('search')", {"show"}},  // from one editable element to another: up again, never down
        {"document.activeElement.blur()", {"hide"}},
        {"focus('box')", {}},
        {"focus('fixed')", {}},
        {"focus('button')", {}},
        {"focus('area')", {"show"}},
        {"focus('box')", {"hide"}},
        {"focus('editable')", {"show"}},
        {"document.activeElement.blur()", {"hide"}},
        // A focused element taken out of the page sends no focusout of its own.
        {"focus('text')", {"show"}},
        {"document.getElementById('text').remove()", {"hide"}},
        {"focus('inner')", {"show"}},
        {"document.getElementById('form').remove()", {"hide"}},
        {"document.body.appendChild(document.createElement('p'))", {}},
        {"focus('search')", {"show"}},
        {"document.getElementById('box').remove()", {}},
    };
    // Replaces window.focus with a helper that takes an element id.
    evaluate("window.focus = function (id) { document.getElementById(id).focus(); };");
    // Made after the load, so the recorder starts from a lowered shared keyboard and hears only
    // the steps.
    KeyboardRecorder keyboard;
    for (const auto& step : steps) {
        keyboard.events.clear();
        std::size_t before = delegate_.calls.size();
        // setTimeout with 0 puts the Echo call into a later task, so once it arrives, the notices
        // caused by the move have been sent.
        evaluate(std::string(step.move) + "; setTimeout(function () { fendaro.exec('Echo', 'moved', []); }, 0);");
        waitForCalls(before + 1);
        EXPECT_EQ(keyboard.events, step.expected) << step.move;
    }
}

// A field in a frame of the page's own origin brings the keyboard as one of
// the page does; a frame of another origin (another port) brings nothing.
TEST_F(WebKitEngineTest, FieldsInFramesOfThePagesOriginBringTheKeyboardAndOthersNothing) {
    // Two servers on different ports, so their frames are of different origins. Each frame focuses
    // its field on any message and then tells its parent.
    fendaro::test::LocalHttpServer page, other;
    for (auto* server : {&page, &other}) {
        server->server().set_keep_alive_timeout(0);
        server->server().Get("/frame.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<input id=\"field\"><input id=\"box\" type=\"checkbox\"><script>"
                                 "window.addEventListener('message', function () {"
                                 "  document.getElementById('field').focus(); parent.postMessage('focused', '*');"
                                 "});</script>",
                                 "text/html");
        });
    }
    page.start();
    other.start();
    page.server().Get("/index.html", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content("<input id=\"top\"><iframe id=\"same\" src=\"/frame.html\"></iframe>"
                             "<iframe id=\"other\" src=\"" + other.url("/frame.html") + "\"></iframe><script>"
                             "window.addEventListener('message', function () { moved(); });"
                             "</script>",
                             "text/html");
    });
    load(*platform::Url::fromString(page.url("/index.html")));
    ASSERT_TRUE(pumpUntil([&] { return evaluateJson("document.readyState") == "complete"; }));
    // inFrame reaches the same-origin frame through contentDocument. The other frame can only be
    // reached through postMessage.
    evaluate("window.moved = function () { setTimeout(function () { fendaro.exec('Echo', 'moved', []); }, 0); };"
             "window.inFrame = function (id) { return document.getElementById('same').contentDocument"
             "  .getElementById(id); };");
    struct Step {
        const char* move;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        {"inFrame('field').focus()", {"show"}},
        {"inFrame('field').blur()", {"hide"}},
        {"inFrame('field').focus()", {"show"}},
        {"inFrame('box').focus()", {"hide"}},
        {"inFrame('field').focus()", {"show"}},
        {"document.getElementById('top').focus()", {"show"}},  // between documents: never down
        {"inFrame('field').focus()", {"show"}},
        {"document.getElementById('other').contentWindow.postMessage('focus', '*')", {"hide"}},
        {"document.getElementById('top').focus()", {"show"}},
        {"document.activeElement.blur()", {"hide"}},
        {"document.getElementById('other').contentWindow.postMessage('focus', '*')", {}},
        {"inFrame('field').focus()", {"show"}},
        {"inFrame('field').remove()", {"hide"}},
        {"inFrame('box').insertAdjacentHTML('afterend', '<textarea id=\"area\"></textarea>');"
         "inFrame('area').focus()", {"show"}},
        {"document.getElementById('same').remove()", {"hide"}},
    };
    KeyboardRecorder keyboard;
    // Before the steps: a field in a frame brings the keyboard up, and endEditing takes it down
    // again.
    evaluate("inFrame('field').focus(); moved();");
    waitForCalls(1);
    engine_->endEditing();  // the keyboard plug-in's close
    evaluate("moved();");
    waitForCalls(2);
    EXPECT_EQ(keyboard.events, (std::vector<std::string>{"show", "hide"}));
    for (const auto& step : steps) {
        keyboard.events.clear();
        std::size_t before = delegate_.calls.size();
        // A frame that has been posted to answers its parent, whose listener calls moved() itself.
        // Adding moved() here as well would make a second call.
        bool answeredByFrame = std::string_view(step.move).find("postMessage") != std::string_view::npos;
        evaluate(std::string(step.move) + (answeredByFrame ? "" : "; moved();"));
        waitForCalls(before + 1);
        EXPECT_EQ(keyboard.events, step.expected) << step.move;
    }
}

TEST_F(WebKitEngineTest, PageLeavingEditingKeepsTheKeyboardOfAFocusedTextField) {
    // A native window with a text field, next to a page whose field is focused before the recorder
    // starts.
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    auto field = std::make_shared<ui::TextField>(ui::Rect{0, 0, 100, 30});
    window->addSubview(field);
    load(writePage("index.html", "<input id=\"text\">"));
    evaluate("document.getElementById('text').focus(); fendaro.exec('Echo', 'focused', []);");
    waitForCalls(1);
    KeyboardRecorder keyboard;
    // The native field takes the keyboard, which is recorded as the only "show".
    ASSERT_TRUE(field->becomeFirstResponder());

    // The page gives up its editing. The keyboard must stay up for the native field, with no
    // "hide".
    evaluate("document.activeElement.blur(); fendaro.exec('Echo', 'blurred', []);");
    waitForCalls(2);
    EXPECT_EQ(keyboard.events, std::vector<std::string>{"show"});
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    // The keyboard is handed back, so the next test does not start with a native field holding it.
    field->resignFirstResponder();
}

// Pages and native requests see one cookie store: the cookies of a page's
// answers go with the native requests of its later page calls, lasting or for
// the session, and the cookies of a native answer go with later page loads.
TEST_F(WebKitEngineTest, PagesAndNativeRequestsShareOneCookieStore) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    std::vector<std::string> pageCookies;
    server.server().Get("/login", [](const httplib::Request&, httplib::Response& response) {
        // Two Set-Cookie headers: one lasting an hour and one for the session only.
        response.set_header("Set-Cookie", "session=web-login; Max-Age=3600; Path=/");
        response.headers.emplace("Set-Cookie", "visit=this-launch; Path=/");
        response.set_content("<script>fendaro.exec('Echo', 'pay', []);</script>", "text/html");
    });
    server.server().Get("/order", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Set-Cookie", "native=from-order; Max-Age=3600; Path=/");
        // Echoes back the Cookie header the native request carried.
        response.set_content(request.get_header_value("Cookie"), "text/plain");
    });
    server.server().Get("/page", [&pageCookies](const httplib::Request& request, httplib::Response& response) {
        pageCookies.push_back(request.get_header_value("Cookie"));
        response.set_content("<p>page</p>", "text/html");
    });
    server.start();
    // The page call makes the native request at once, as a payment plug-in does.
    std::optional<std::string> orderCookies;
    // Runs inside delivery of the page's call, so the native request is made while the page's
    // cookies are already stored.
    delegate_.onMessage = [&] {
        auto answer = platform::sendSynchronousRequest(requestFor(platform::Url::fromString(server.url("/order"))));
        orderCookies = answer ? answer->body : "<failed>";
    };

    load(*platform::Url::fromString(server.url("/login")));
    ASSERT_TRUE(pumpUntil([&] { return orderCookies.has_value(); }));
    EXPECT_THAT(*orderCookies, testing::HasSubstr("session=web-login"));
    EXPECT_THAT(*orderCookies, testing::HasSubstr("visit=this-launch"));

    // The page load must carry both the cookie from the native /order answer and the page's own
    // earlier cookie.
    load(*platform::Url::fromString(server.url("/page")));
    ASSERT_EQ(pageCookies.size(), 1u);
    EXPECT_THAT(pageCookies[0], testing::HasSubstr("native=from-order"));
    EXPECT_THAT(pageCookies[0], testing::HasSubstr("session=web-login"));
}

// A cookie that a page's script deletes is gone from the store and its file;
// one that it adds is there.
TEST_F(WebKitEngineTest, CookiesThePageChangesChangeTheStore) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    server.server().Get("/set", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "doomed=yes; Max-Age=3600; Path=/");
    });
    server.server().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>page</p>", "text/html");
    });
    server.start();
    // True when the shared store holds a cookie of this name, whatever its value.
    auto storeHolds = [](const std::string& name) {
        auto cookies = platform::CookieStore::current().cookies();
        return std::any_of(cookies.begin(), cookies.end(), [&](const auto& cookie) { return cookie.name == name; });
    };
    // The cookie is set by a native request, and the page then reads it through document.cookie.
    ASSERT_TRUE(platform::sendSynchronousRequest(requestFor(platform::Url::fromString(server.url("/set")))));
    load(*platform::Url::fromString(server.url("/page")));
    EXPECT_EQ(evaluateJson("document.cookie.indexOf('doomed=yes') >= 0"), true);

    // Max-Age=0 deletes doomed, and a second write adds a new cookie.
    evaluate("document.cookie = 'doomed=; Max-Age=0; Path=/'; document.cookie = 'added=by-script; Path=/';");
    // Page writes reach the store later than evaluate returns, so the store is polled.
    ASSERT_TRUE(pumpUntil([&] { return !storeHolds("doomed") && storeHolds("added"); }));
    // The file on disk must no longer hold the deleted name either.
    EXPECT_EQ(fendaro::test::readFile(platform::cookieStorePath()).find("doomed"), std::string::npos);
}

// A page's cookie whose value holds tabs would, written unchecked, be a line of
// the store's file naming another cookie; it never reaches the store.
TEST_F(WebKitEngineTest, APageCannotSmuggleACookieIntoTheStoresFile) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    server.server().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<p>page</p>", "text/html");
    });
    server.start();
    load(*platform::Url::fromString(server.url("/page")));
    auto storeHolds = [](const std::string& name) {
        auto cookies = platform::CookieStore::current().cookies();
        return std::any_of(cookies.begin(), cookies.end(), [&](const auto& cookie) { return cookie.name == name; });
    };

    // The value holds tab characters laid out like a further line of the store file. marker is
    // written after it.
    evaluate("document.cookie = 'evil=x\\t.127.0.0.1\\tTRUE\\t/\\tFALSE\\t0\\tinjected\\tyes; Path=/';"
             "document.cookie = 'marker=after; Path=/';");
    // Once marker is stored, the write before it has been handled, so checking for its absence is
    // meaningful.
    ASSERT_TRUE(pumpUntil([&] { return storeHolds("marker"); }));
    EXPECT_FALSE(storeHolds("injected"));
    // The raw file is checked as well as the parsed store, so the name cannot be hiding in the
    // file alone.
    EXPECT_EQ(fendaro::test::readFile(platform::cookieStorePath()).find("injected"), std::string::npos);
}

}  // namespace
