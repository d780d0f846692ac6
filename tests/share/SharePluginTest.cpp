#include "Plugins/share/DravoShare.h"
#include "platform/share/ShareClientDouble.h"
#include "platform/shell/PluginRegistry.h"
#include "tests/screens/ScreenFixture.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

class SharePlugin : public ::testing::Test {
protected:
    SharePlugin()
        : screen({{"plugins", {{"Share", {{"class", "DravoShare"}}}}}},
                 [] { return std::make_shared<ShellViewController>(); }) {}

    static void SetUpTestSuite() {
        PluginRegistry::shared().registerClass("DravoShare", [] { return std::make_shared<DravoShare>(); });
    }

    void share(const json& arguments) { screen.engine->callPlugin("Share1", "Share", "share", arguments); }
    Strings alertMessages() const {
        Strings messages;
        for (const auto& alert : ui::shownAlerts()) {
            EXPECT_EQ(alert->title(), "提示");
            EXPECT_EQ(alert->buttonTitle(), "确定");
            messages.push_back(alert->message());
        }
        return messages;
    }

    screen_test::Screen<ShellViewController> screen;
    ScopedShareClientDouble client;
};

TEST_F(SharePlugin, ArgumentsThatOpenNoSheetShowAnAlert) {
    struct Case {
        const char* name;
        json arguments;
        const char* alert;
    };
    const std::vector<Case> cases = {
        {"no argument", json::array(), "请传入分享的参数!"},
        {"null", json::array({nullptr}), "参数错误!"},
        {"a text", json::array({"https://shop.example/item/7"}), "参数错误!"},
        {"a number", json::array({7}), "参数错误!"},
        {"a list", json::array({json::array({"title"})}), "参数错误!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::shownAlerts().clear();
        share(c.arguments);
        EXPECT_EQ(alertMessages(), Strings{c.alert});
    }
    EXPECT_TRUE(client->calls().empty());
    EXPECT_FALSE(screen.anyPageCallbackAnswered());
}

TEST_F(SharePlugin, TheShareObjectBecomesTheSheetsParameters) {
    struct Expected {
        std::optional<std::string> text, title, url;
        std::optional<Strings> images;
    };
    struct Case {
        const char* name;
        json object;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"empty object", json::object(), {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"every entry",
         {{"title", "Spring tea"}, {"content", "Fresh from the hills"}, {"url", "https://shop.example/item?id=7&c=2"},
          {"imagePath", "https://img.example/tea.png"}, {"price", 12}},
         {"Fresh from the hills", "Spring tea", "https://shop.example/item?id=7&c=2",
          Strings{"https://img.example/tea.png"}}},
        {"a url with a blank", {{"title", "t"}, {"url", "https://shop.example/a b"}}, {std::nullopt, "t", std::nullopt, std::nullopt}},
        {"a url with a line break", {{"url", "https://shop.example/a\nb"}}, {}},
        {"a url with a bar", {{"url", "https://shop.example/a|b"}}, {}},
        {"null entries", {{"title", nullptr}, {"content", nullptr}, {"url", nullptr}, {"imagePath", nullptr}}, {}},
        {"entries that are not texts",
         {{"title", 5}, {"content", json::array({"x"})}, {"url", json::object()}, {"imagePath", true}},
         {}},
        {"a local image path", {{"imagePath", "/nowhere/tea.png"}}, {std::nullopt, std::nullopt, std::nullopt, Strings{"/nowhere/tea.png"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = client->builtParams().size();
        share(json::array({c.object}));
        ASSERT_EQ(client->builtParams().size(), before + 1);
        const auto& built = client->builtParams().back();
        EXPECT_EQ(built.text, c.expected.text);
        EXPECT_EQ(built.title, c.expected.title);
        EXPECT_EQ(built.url ? std::optional(built.url->absoluteString()) : std::nullopt, c.expected.url);
        EXPECT_EQ(built.images, c.expected.images);
        EXPECT_EQ(built.contentType, ShareContentType::Automatic);

        const auto& sheet = client->presentedSheets().back();
        EXPECT_EQ(sheet->view.lock(), screen.controller->view());
        EXPECT_FALSE(sheet->items.has_value());
        EXPECT_EQ(sheet->params[ShareClient::kParamContentType], 0);
    }
    EXPECT_TRUE(ui::shownAlerts().empty());
    EXPECT_FALSE(screen.anyPageCallbackAnswered());
}

// A page may send texts of any length: the share gets each as it was given
// (only the sheet cuts what it shows).
TEST_F(SharePlugin, LongTextsAreHandedOnWhole) {
    const std::string address = "https://shop.example/item?q=" + std::string(5020 - 28, 'q');
    const std::string huge(5 * 1024 * 1024, 'x');  // three in one message, under the bridge's limit
    const std::string wide = std::string(4095, 'a') + "\u8336";  // a character across the old limit
    share(json::array({{{"title", huge}, {"content", wide}, {"url", address}, {"imagePath", "/pictures/" + huge}}}));
    ASSERT_EQ(client->builtParams().size(), 1u);
    const auto& built = client->builtParams().back();
    EXPECT_EQ(built.title, huge);
    EXPECT_EQ(built.text, wide);
    ASSERT_EQ(address.size(), 5020u);
    ASSERT_TRUE(built.url);
    EXPECT_EQ(built.url->absoluteString(), address);
    EXPECT_EQ(built.images, Strings{"/pictures/" + huge});
}

TEST_F(SharePlugin, EachShareBuildsThenPresentsWithFreshParameters) {
    share(json::array({{{"title", "first"}}}));
    share(json::array({{{"content", "second"}}}));
    EXPECT_EQ(client->calls(), (Strings{"buildShareParams", "presentShareSheet", "buildShareParams", "presentShareSheet"}));
    const auto& second = client->presentedSheets().back()->params;
    EXPECT_FALSE(second.contains(ShareClient::kParamTitle));
    EXPECT_EQ(second[ShareClient::kParamText], "second");
}

// The sheet drops what it cannot use; whatever it reports, the page hears nothing.
TEST_F(SharePlugin, TheOutcomeOfAShareReachesNoPage) {
    fendaro::test::TempDir pictures;
    fendaro::test::writeFile(pictures / "tea.png", "png");
    share(json::array({{{"imagePath", pictures / "tea.png"}}}));
    share(json::array({{{"imagePath", pictures / "missing.png"}}}));
    const auto& sheets = client->presentedSheets();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0]->usableImages, Strings{pictures / "tea.png"});
    EXPECT_TRUE(sheets[1]->usableImages.empty());

    // Without WeChat installed the sheet has already reported a failure.
    EXPECT_TRUE(sheets[0]->offeredPlatforms.empty());
    for (auto state : {ShareState::Begin, ShareState::Success, ShareState::Fail, ShareState::Cancel}) {
        sheets[0]->report(state, kSharePlatformWeChatFamily, std::nullopt, state != ShareState::Begin);
    }
    EXPECT_TRUE(ui::shownAlerts().empty());
    EXPECT_FALSE(screen.anyPageCallbackAnswered());
}

}  // namespace
