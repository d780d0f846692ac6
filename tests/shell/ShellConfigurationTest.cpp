#include "platform/foundation/LogCapture.h"
#include "platform/shell/ShellConfiguration.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellConfigurationTest, ReadsEveryEntry) {
    auto configuration = ShellConfiguration::parse(R"({
        "startPage": "home.html?x=1", "errorPage": "oops.html",
        "plugins": { "Keyboard": {"class": "TarvoKeyboard", "onload": true},
                     "AutoUpgrade": {"class": "dravoAutoUpgrade", "onload": false} },
        "allowNavigation": ["https://*"], "allowBridge": ["http://127.0.0.1:8090"],
        "preferences": { "DisallowOverscroll": "true", "Depth": 3, "On": false } })");

    EXPECT_EQ(configuration.startPage, "home.html?x=1");
    EXPECT_EQ(configuration.errorPage, "oops.html");
    EXPECT_EQ(configuration.pluginClasses,
              (std::map<std::string, std::string>{{"keyboard", "TarvoKeyboard"}, {"autoupgrade", "dravoAutoUpgrade"}}));
    EXPECT_EQ(configuration.startupPlugins, std::vector<std::string>{"Keyboard"});
    EXPECT_EQ(configuration.allowNavigation, std::vector<std::string>{"https://*"});
    EXPECT_EQ(configuration.allowBridge, std::vector<std::string>{"http://127.0.0.1:8090"});
    EXPECT_EQ(configuration.preferences,
              (std::map<std::string, std::string>{{"DisallowOverscroll", "true"}, {"Depth", "3"}, {"On", "false"}}));
}

TEST(ShellConfigurationTest, WrongEntriesAreLeftOutWithALogLine) {
    const char* cases[] = {
        R"({"startPage": 5})",
        R"({"plugins": []})",
        R"({"plugins": {"Share": {"klass": "DravoShare"}}})",
        R"({"allowBridge": "http://127.0.0.1:8090"})",
        R"({"allowBridge": [7]})",
        R"({"preferences": {"x": {"nested": 1}}})",
        R"([1, 2])",
        "not json",
    };
    for (const char* text : cases) {
        platform::LogCapture log;
        auto configuration = ShellConfiguration::parse(text);
        EXPECT_EQ(configuration.startPage, "index.html") << text;
        EXPECT_TRUE(configuration.pluginClasses.empty()) << text;
        EXPECT_TRUE(configuration.allowBridge.empty()) << text;
        EXPECT_TRUE(configuration.preferences.empty()) << text;
        EXPECT_FALSE(log.lines().empty()) << text;
    }
}

TEST(ShellConfigurationTest, MissingFileGivesTheDefaults) {
    platform::LogCapture log;
    auto configuration = ShellConfiguration::load("/nonexistent/config.json");
    EXPECT_EQ(configuration.startPage, "index.html");
    EXPECT_EQ(configuration.errorPage, std::nullopt);
    EXPECT_TRUE(log.contains("cannot read /nonexistent/config.json"));
}

}  // namespace
