// The application as a user starts it: the real program on a virtual display,
// a fresh FENDARO_HOME, the page in WebKitGTK and page calls through the bridge.
#include "platform/foundation/Folders.h"
#include "platform/foundation/Url.h"
#include "tests/e2e/ApplicationRun.h"
#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/EchoPlugin.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ArchiveMaker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <sys/mount.h>
#include <thread>

using fendaro::test::ChildProcess;
using fendaro::test::readFile;
using fendaro::test::TempDir;
using fendaro::test::writeFile;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using ApplicationRunTest = e2e_test::ApplicationRun;
using e2e_test::scriptLiteral;

TEST_F(ApplicationRunTest, ApplicationSeedsTheCacheFromItsPackageAndShowsTheStartPageFromIt) {
    std::string cacheIndex = cacheIndexPath();
    ASSERT_FALSE(fs::exists(cacheIndex));
    ChildProcess app({FENDARO_PROGRAM}, environment(), work_ / "app.log");

    ASSERT_TRUE(app.waitForLog("Page loaded: " + platform::Url::fileUrl(cacheIndex).absoluteString())) << app.log();
    EXPECT_EQ(readFile(cacheIndex), readFile(fs::path(FENDARO_PACKAGE) / "www" / "index.html"));
    EXPECT_THAT(app.log(), testing::Not(testing::HasSubstr("failed to load")));
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

TEST_F(ApplicationRunTest, CommandLineErrorsEndTheProgramWithUsage) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--bundle", work_ / "missing"}, "no application package at " + (work_ / "missing")},
        {{"--frobnicate"}, "Unknown option --frobnicate"},
        {{"--bundle"}, "Missing argument for --bundle"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> line{FENDARO_PROGRAM};
        line.insert(line.end(), cases[i].arguments.begin(), cases[i].arguments.end());
        ChildProcess app(line, environment(), work_ / ("app-" + std::to_string(i) + ".log"));
        EXPECT_EQ(app.waitForExit(), 2) << cases[i].error;
        EXPECT_THAT(app.log(),
                    testing::HasSubstr("fendaro: " + cases[i].error + "\nusage: fendaro [--bundle DIR] [URL...]"));
    }
}

TEST_F(ApplicationRunTest, HelpListsTheOptionsAndEndsWell) {
    ChildProcess app({FENDARO_PROGRAM, "--help"}, environment(), work_ / "app.log");
    EXPECT_EQ(app.waitForExit(), 0);
    EXPECT_THAT(app.log(), testing::AllOf(testing::HasSubstr("fendaro [OPTION…] [URL…]"),
                                          testing::HasSubstr("--bundle=DIR")));
}

// The start page calls the echo plug-in through the real bridge and reports
// what came back, then moves to a page of an origin that may load but may not
// call plug-ins: it has no bridge, and what it posts to the channel itself
// does not reach the plug-in.
TEST_F(ApplicationRunTest, PageCallRoundTripsThroughTheBridgeAndAForeignPageCannotCall) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    server.server().Get("/foreign.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><script>"
            "webkit.messageHandlers.fendaro.postMessage(JSON.stringify("
            "  ['f', 'Echo', 'report', [{page: location.href, bridge: typeof window.fendaro}]]));"
            "</script>",
            "text/html");
    });
    server.start();

    std::string package = work_ / "package";
    fs::copy(FENDARO_PACKAGE, package, fs::copy_options::recursive);
    json configuration = json::parse(readFile(fs::path(package) / "config.json"));
    configuration["plugins"]["Echo"] = {{"class", EchoPlugin::kClassName}};
    configuration["allowNavigation"] = {"http://127.0.0.1:" + std::to_string(server.port())};
    configuration["allowBridge"] = json::array();
    writeFile(fs::path(package) / "config.json", configuration.dump(2));
    const std::string sent = "ping </script> \"quoted\" \\ \u2028 ünïcode";
    writeFile(fs::path(package) / "www" / "index.html",
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>End-to-end</h1><script>"
              "function report(entry, then) { fendaro.exec('Echo', 'report', [entry], then, then); }"
              "fendaro.exec('Echo', 'echo', [" + scriptLiteral(sent) + "],"
              "  function (answer) { report({page: location.href, answer: answer}, function () {"
              "    location.href = " + json(server.url("/foreign.html")).dump() + "; }); },"
              "  function (error) { report({page: location.href, error: error || null}); });"
              "</script></body></html>");

    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");

    // The refusal and the plug-in's action would happen in one step on the
    // application's main thread: once refused, the report is final.
    ASSERT_TRUE(app.waitForLog("Page call refused: it did not come from the bridge")) << app.log();
    std::vector<json> entries = reports();
    ASSERT_EQ(entries.size(), 1u) << app.log();
    EXPECT_EQ(entries[0]["page"], platform::Url::fileUrl(cacheIndexPath()).absoluteString());
    EXPECT_EQ(entries[0]["answer"], sent);
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

// Megabytes go through the bridge and come back as they were sent: quotes,
// backslashes, control characters and NUL, line and paragraph separators,
// characters of every UTF-8 length, as a text and inside an object.
TEST_F(ApplicationRunTest, BigArgumentsComeBackExactly) {
    std::string package = echoPackage(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
        "var piece = 'plain text \"quoted\" back\\\\slash \\u0000 \\n\\t\\u0001 \\u2028\\u2029 '"
        "  + '\\u00e9 \\u4e2d\\u6587 \\ud83d\\ude00 <\\/script> ';"
        "var big = piece.repeat(Math.ceil(1048576 / piece.length));"
        "var nested = {list: [big, 1, null], text: piece.repeat(1000)};"
        "function report(entry) { fendaro.exec('Echo', 'report', [entry]); }"
        "fendaro.exec('Echo', 'echo', [big], function (answer) {"
        "  fendaro.exec('Echo', 'echo', [nested], function (object) {"
        "    report({length: big.length, text: answer === big,"
        "            object: JSON.stringify(object) === JSON.stringify(nested)});"
        "  }, function () { report({error: 'object'}); });"
        "}, function () { report({error: 'text'}); });"
        "</script></body></html>");

    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");

    std::vector<json> entries = firstReport();
    ASSERT_EQ(entries.size(), 1u) << app.log();
    EXPECT_GE(entries[0].value("length", 0), 1048576) << entries[0].dump();
    EXPECT_EQ(entries[0].value("text", false), true) << entries[0].dump();
    EXPECT_EQ(entries[0].value("object", false), true) << entries[0].dump();
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

// An update server that sends a crafted archive: entries that climb out of the
// cache by "..", by backslashes and through a folder, one named by the
// absolute path of a file outside, and a deleteFiles list that names files
// outside the same ways. The page's own update goes through the real program;
// only the cache may change.
TEST_F(ApplicationRunTest, AHostileUpdateArchiveChangesNothingOutsideTheCache) {
    const fs::path victim = home_ / "victim.txt";
    writeFile(victim, "mine");
    const std::string fromCache = "../../../victim.txt";  // the cache is <home>/Library/Caches/www
    std::string archive = work_ / "hostile.zip";
    fendaro::test::makeZip(archive, {
        {"updated.txt", "new"},
        {"../escaped-dotdot.txt", "x"},
        {"..\\escaped-backslash.txt", "x"},
        {"folder/../../escaped-folder.txt", "x"},
        {"../../../victim.txt", "overwritten"},
        {victim.string(), "overwritten"},
        {"deleteFiles", fromCache + "\n" + victim.string() + "\nfolder/../" + fromCache + "\nobsolete.txt\n"},
    });
    fendaro::test::LocalHttpServer server;
    server.server().Get("/hostile.zip", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(readFile(archive), "application/zip");
    });
    server.start();
    std::string package = echoPackage(
        "<!DOCTYPE html><script>"
        "function report(entry) { fendaro.exec('Echo', 'report', [entry]); }"
        "fendaro.exec('AutoUpgrade', 'downloadUpdates', [" + json(server.url("/hostile.zip")).dump() + "],"
        "  function () { report({outcome: 'installed'}); }, function () { report({outcome: 'failed'}); });"
        "</script>");
    writeFile(fs::path(package) / "www" / "obsolete.txt", "to be deleted by the list");

    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");
    std::vector<json> entries = firstReport();
    EXPECT_EQ(app.terminate(), 0) << app.log();

    ASSERT_EQ(entries.size(), 1u) << app.log();
    EXPECT_EQ(entries[0]["outcome"], "installed") << app.log();
    const fs::path cache = fs::path(cacheIndexPath()).parent_path();
    EXPECT_EQ(readFile(cache / "updated.txt"), "new");
    EXPECT_FALSE(fs::exists(cache / "obsolete.txt")) << "the list still works inside the cache";
    EXPECT_EQ(readFile(victim), "mine");
    // The absolute name landed inside the cache, where the list's absolute name removed it again.
    EXPECT_TRUE(fs::is_directory(cache / victim.relative_path().parent_path()));
    EXPECT_FALSE(fs::exists(cache / victim.relative_path()));
    for (const std::string& root : {home_.path(), work_.path()})
        for (const auto& item : fs::recursive_directory_iterator(root))
            EXPECT_EQ(item.path().filename().string().rfind("escaped-", 0), std::string::npos) << item.path();
}

// An update server that announces a body past the size limit, and one whose
// body never ends, written to a tmp folder on a small file system: each
// download answers Error once it passes a bound (the announced size at once,
// the room that must stay free a few MiB in), no file of it stays in tmp, and
// the cache is as the seed left it.
TEST_F(ApplicationRunTest, AnUpdateDownloadPastTheLimitsAnswersErrorAndLeavesNothing) {
    const std::string tmp = home_ / "tmp";
    fs::create_directories(tmp);
    if (::mount("tmpfs", tmp.c_str(), "tmpfs", 0, "size=80m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs on " << tmp << ": " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{tmp};
    fendaro::test::LocalHttpServer server;
    server.server().Get("/endless.zip", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
            static const std::string chunk(256 * 1024, 'e');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    server.server().Get("/huge.zip", [](const httplib::Request&, httplib::Response& response) {
        auto slowly = [](size_t, size_t, httplib::DataSink& sink) {
            static const std::string chunk(1024, 'h');
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return sink.write(chunk.data(), chunk.size());
        };
        response.set_content_provider(std::size_t{1} << 40, "application/zip", slowly);
    });
    server.start();
    std::string package = echoPackage(updatingPage({server.url("/huge.zip"), server.url("/endless.zip")}));

    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");
    std::vector<json> entries = reportsOnceThereAre(2);
    EXPECT_EQ(app.terminate(), 0) << app.log();

    ASSERT_EQ(entries.size(), 2u) << app.log();
    for (const auto& entry : entries) EXPECT_EQ(entry["outcome"], "failed") << entry.dump();
    EXPECT_THAT(transfersLeft(), testing::IsEmpty());
    const fs::path cache = fs::path(cacheIndexPath()).parent_path();
    EXPECT_EQ(readFile(cache / "index.html"), readFile(fs::path(package) / "www" / "index.html"));
}

// Under a file-size limit (ulimit -f) the seed fails as on a full disk, and the
// page comes from the package; a download past the limit answers Error. The
// program lives through both.
TEST_F(ApplicationRunTest, UnderAFileSizeLimitTheSeedAndADownloadFailAndTheProgramLives) {
    fendaro::test::LocalHttpServer server;
    std::string archive = work_ / "big.zip";
    std::string noise(4 << 20, '\0');
    std::mt19937 random(9);
    for (auto& byte : noise) byte = static_cast<char>(random());
    fendaro::test::makeZip(archive, {{"index.html", "new"}, {"noise.bin", noise, true}});
    server.server().Get("/big.zip", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(readFile(archive), "application/zip");
    });
    server.start();
    std::string package = echoPackage(updatingPage({server.url("/big.zip")}));
    writeFile(fs::path(package) / "www" / "big.bin", std::string(2 << 20, 'b'));

    // 1024 blocks are at most 1 MiB, whether the shell counts 512 or 1024 bytes a block.
    ChildProcess app({"/bin/sh", "-c", "ulimit -f 1024 && exec \"$0\" \"$@\"", ECHO_HOST_PROGRAM, "--bundle", package},
                     environment(), work_ / "app.log");
    std::vector<json> entries = reportsOnceThereAre(1);
    EXPECT_EQ(app.terminate(), 0) << app.log();

    ASSERT_EQ(entries.size(), 1u) << app.log();
    EXPECT_EQ(entries[0]["outcome"], "failed");
    EXPECT_THAT(app.log(), testing::HasSubstr("The web-content cache was not seeded: "));
    std::string packagedIndex = (fs::path(package) / "www" / "index.html").string();
    EXPECT_THAT(app.log(),
                testing::HasSubstr("Page loaded: " + platform::Url::fileUrl(packagedIndex).absoluteString()));
    EXPECT_FALSE(fs::exists(fs::path(cacheIndexPath()).parent_path()));
    EXPECT_THAT(transfersLeft(), testing::IsEmpty());
}

// The attack on the bridge, step by step, against the real program: the
// application's page follows a link to a remote page, which looks for the
// bridge and its token everywhere it can and sends home what it finds; a
// script of the application's own page takes over everything the bridge
// sends with; back on the application's page, a frame of the remote origin
// posts an update with every token found so far. Nothing may reach a plug-in
// and the web-content cache must stay as it was.
TEST_F(ApplicationRunTest, RemotePagesAndFramesCannotReachPluginsOrTheCache) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    std::mutex mutex;
    json stolen;
    bool archiveRequested = false;
    server.server().Get("/remote.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><input id='field'><script>"
            "var found = {bridge: typeof window.fendaro, texts: []};"
            "Object.getOwnPropertyNames(window).forEach(function (name) {"
            "  try { var v = window[name]; if (typeof v === 'string') found.texts.push(v); } catch (e) {} });"
            "var handler = window.webkit && webkit.messageHandlers.fendaro;"
            "var post = Object.getPrototypeOf(handler).postMessage;"
            "Object.getPrototypeOf(handler).postMessage = function (m) { found.texts.push(String(m)); };"
            "handler.postMessage = function (m) { found.texts.push(String(m)); };"
            "try { fendaro.exec('AutoUpgrade', 'downloadUpdates', ['/web.zip']); } catch (e) { found.exec = e.name; }"
            "document.getElementById('field').focus();"
            "post.call(handler, '{\"editing\":true}');"
            "post.call(handler, JSON.stringify(['r', 'AutoUpgrade', 'downloadUpdates', ['/web.zip']]));"
            "fetch('/stolen', {method: 'POST', body: JSON.stringify(found)}).then(function () { history.back(); });"
            "</script>",
            "text/html");
    });
    server.server().Post("/stolen", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        stolen = json::parse(request.body);
        response.set_content("{}", "application/json");
    });
    server.server().Get("/frame.html", [&](const httplib::Request&, httplib::Response& response) {
        json tokens = json::array({std::string(32, 'a'), ""});
        {
            std::lock_guard lock(mutex);
            for (const auto& text : stolen.value("texts", json::array())) tokens.push_back(text);
        }
        response.set_content(
            "<!DOCTYPE html><script>"
            "var post = webkit.messageHandlers.fendaro.postMessage.bind(webkit.messageHandlers.fendaro);"
            "(" + tokens.dump() + ").forEach(function (token) {"
            "  post(token + JSON.stringify(['f', 'AutoUpgrade', 'downloadUpdates', ['/web.zip']]));"
            "  post(token + '{\"editing\":true}'); });"
            "parent.postMessage('frame done', '*');"
            "</script>",
            "text/html");
    });
    server.server().Get("/web.zip", [&](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex);
        archiveRequested = true;
        response.status = 404;
    });
    server.start();

    std::string package = work_ / "package";
    fs::copy(FENDARO_PACKAGE, package, fs::copy_options::recursive);
    json configuration = json::parse(readFile(fs::path(package) / "config.json"));
    configuration["plugins"]["Echo"] = {{"class", EchoPlugin::kClassName}};
    configuration["allowNavigation"] = {server.url("/")};
    configuration["allowBridge"] = json::array();
    writeFile(fs::path(package) / "config.json", configuration.dump(2));
    const std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><input id=\"field\"><script>"
        "function report(entry, then) { fendaro.exec('Echo', 'report', [entry], then, then); }"
        "if (location.hash !== '#back') {"
        "  var seen = [];"
        "  var keep = function (value) { seen.push(String(value)); };"
        "  var handler = webkit.messageHandlers.fendaro;"
        "  Object.getPrototypeOf(handler).postMessage = keep;"
        "  handler.postMessage = keep;"
        "  var stringify = JSON.stringify;"
        "  JSON.stringify = function (v) { var text = stringify(v); keep(text); return text; };"
        "  var concat = String.prototype.concat;"
        "  String.prototype.concat = function () { keep(this); return concat.apply(this, arguments); };"
        "  var join = Array.prototype.join;"
        "  Array.prototype.join = function (s) { var text = join.call(this, s); keep(text); return text; };"
        "  fendaro.exec('Echo', 'echo', ['hostile'], function (answer) {"
        "    document.getElementById('field').focus();"
        "    document.getElementById('field').blur();"
        "    report({phase: 'own', answer: answer, seen: seen}, function () {"
        "      location.hash = 'back';"
        "      location.href = " + json(server.url("/remote.html")).dump() + "; });"
        "  });"
        "} else {"
        "  window.addEventListener('message', function (e) {"
        "    if (e.data === 'frame done') report({phase: 'frame done'}); });"
        "  var frame = document.createElement('iframe');"
        "  frame.src = " + json(server.url("/frame.html")).dump() + ";"
        "  document.body.appendChild(frame);"
        "}"
        "</script></body></html>";
    writeFile(fs::path(package) / "www" / "index.html", page);

    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");
    auto framesDone = [&] {
        for (const auto& entry : reports())
            if (entry.value("phase", "") == "frame done") return true;
        return false;
    };
    for (int wait = 0; wait < 600 && !framesDone(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(framesDone()) << app.log();

    std::vector<json> entries = reports();
    ASSERT_EQ(entries.size(), 2u) << app.log();
    EXPECT_EQ(entries[0]["answer"], "hostile");
    const std::regex tokenLike("[0-9a-f]{32}");
    for (const auto& text : entries[0]["seen"])
        EXPECT_FALSE(std::regex_search(text.get<std::string>(), tokenLike)) << text;

    std::lock_guard lock(mutex);
    EXPECT_EQ(stolen["bridge"], "undefined");
    EXPECT_EQ(stolen["exec"], "ReferenceError");
    for (const auto& text : stolen["texts"])
        EXPECT_FALSE(std::regex_search(text.get<std::string>(), tokenLike)) << text;
    EXPECT_FALSE(archiveRequested);
    EXPECT_EQ(readFile(cacheIndexPath()), page);
    EXPECT_THAT(app.log(), testing::Not(testing::HasSubstr("AutoUpgrade")));
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

// Addresses that name the allowed origin where a careless reading would find
// it (user information, fragment, query, letter case) but load from another
// server: each page there reports whether it sees the bridge, then goes on to
// the next; the last address is the allowed origin itself, behind user
// information, and calls the plug-in through the bridge.
TEST_F(ApplicationRunTest, OnlyTheAllowedOriginGetsTheBridgeWhateverItsAddressLooksLike) {
    fendaro::test::LocalHttpServer shop;
    fendaro::test::LocalHttpServer elsewhere;
    // Filled once both servers have their ports, before the application starts.
    std::string shopAuthority;
    std::string elsewhereAuthority;
    std::vector<std::string> hostile;
    std::string allowed;
    std::mutex mutex;
    std::vector<json> seen;
    elsewhere.server().set_keep_alive_timeout(0);
    elsewhere.server().Get("/page", [&](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex);
        const std::string next = seen.size() + 1 < hostile.size() ? hostile[seen.size() + 1] : allowed;
        response.set_content("<!DOCTYPE html><script>"
                             // fetch refuses an address with user information, which '/seen' would inherit.
                             "fetch(" + json("http://" + elsewhereAuthority + "/seen").dump() + ", {method: 'POST',"
                             "  body: JSON.stringify({page: location.href,"
                             "  bridge: typeof window.fendaro})}).then(function () {"
                             "  location.href = " + json(next).dump() + "; });"
                             "</script>",
                             "text/html");
    });
    elsewhere.server().Post("/seen", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        seen.push_back(json::parse(request.body));
        response.set_content("{}", "application/json");
    });
    shop.server().set_keep_alive_timeout(0);
    shop.server().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<!DOCTYPE html><script>"
                             "fendaro.exec('Echo', 'report', [{page: location.href}]);"
                             "</script>",
                             "text/html");
    });
    elsewhere.start();
    shop.start();
    shopAuthority = "127.0.0.1:" + std::to_string(shop.port());
    elsewhereAuthority = "127.0.0.1:" + std::to_string(elsewhere.port());
    hostile = {
        "http://" + shopAuthority + "@" + elsewhereAuthority + "/page",
        "http://" + elsewhereAuthority + "/page#@" + shopAuthority + "/",
        "http://" + elsewhereAuthority + "/page?@" + shopAuthority + "/",
        "HTTP://" + elsewhereAuthority + "/page",
    };
    allowed = "http://user:secret-word@" + shopAuthority + "/page";

    std::string package = work_ / "package";
    fs::copy(FENDARO_PACKAGE, package, fs::copy_options::recursive);
    json configuration = json::parse(readFile(fs::path(package) / "config.json"));
    configuration["plugins"]["Echo"] = {{"class", EchoPlugin::kClassName}};
    configuration["allowNavigation"] = {"http://" + elsewhereAuthority};
    configuration["allowBridge"] = {"http://" + shopAuthority};
    writeFile(fs::path(package) / "config.json", configuration.dump(2));
    writeFile(fs::path(package) / "www" / "index.html",
              "<!DOCTYPE html><script>location.href = " + json(hostile[0]).dump() + ";</script>");

    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");
    for (int wait = 0; wait < 600 && reports().empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<json> entries = reports();
    ASSERT_EQ(entries.size(), 1u) << app.log();
    EXPECT_THAT(entries[0]["page"].get<std::string>(), testing::HasSubstr(shopAuthority + "/page"));

    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), hostile.size()) << app.log();
    for (const auto& page : seen) EXPECT_EQ(page["bridge"], "undefined") << page.dump();
    EXPECT_EQ(app.terminate(), 0) << app.log();
    EXPECT_THAT(app.log(), testing::HasSubstr("Page loaded: http://" + shopAuthority + "/page"));
    EXPECT_THAT(app.log(), testing::Not(testing::HasSubstr("secret-word")));
}

}  // namespace
