#include "platform/share/ShareClientDouble.h"
#include "platform/wechat/HeadlessWeChatClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using nlohmann::json;

struct Registration {
    std::vector<std::string> events;
};

// Registers the way the launch hook does: configuration for every type, the
// WeChat client only for the WeChat family.
void registerLikeTheApplication(ShareClient& client, const std::vector<unsigned>& types, WeChatClient& weChat,
                                const std::optional<std::string>& appId, Registration& seen) {
    client.registerShareApp(
        "0a1b2c3d4e5f6", types,
        [&](unsigned type) {
            seen.events.push_back("import " + std::to_string(type));
            if (type == kSharePlatformWeChatFamily) client.attachWeChatClient(weChat);
        },
        [&](unsigned type, json& configuration) {
            seen.events.push_back("configure " + std::to_string(type));
            client.configureWeChat(configuration, appId, "0123456789abcdef0123456789abcdef");
        });
}

TEST(ShareClient, RegistrationRunsTheHandlersDuringTheCallAndKeepsEachConfiguration) {
    ScopedShareClientDouble client;
    HeadlessWeChatClient weChat;
    Registration seen;
    registerLikeTheApplication(*ShareClient::shared(), {997, 22}, weChat, std::nullopt, seen);

    EXPECT_EQ(seen.events, (std::vector<std::string>{"configure 997", "import 997", "configure 22", "import 22"}));
    EXPECT_EQ(client->appKey(), "0a1b2c3d4e5f6");
    EXPECT_EQ(client->weChatClient(), &weChat);
    const auto& configuration = client->platformConfigurations().at(997);
    EXPECT_TRUE(configuration[ShareClient::kConfigAppId].is_null());
    EXPECT_EQ(configuration[ShareClient::kConfigAppSecret], "0123456789abcdef0123456789abcdef");
}

TEST(ShareClient, TheSheetOffersWeChatOnlyWhenItCanBeUsed) {
    struct Case {
        const char* name;
        std::optional<std::string> appId;
        bool installed;
        bool offered;
    };
    for (const auto& c : {Case{"usable", "wx5a7d0c1e2f3b4a59", true, true},
                          Case{"not installed", "wx5a7d0c1e2f3b4a59", false, false},
                          Case{"no identifier", std::nullopt, true, false}}) {
        SCOPED_TRACE(c.name);
        HeadlessShareClient client;
        HeadlessWeChatClient weChat;
        weChat.setInstalled(c.installed);
        Registration seen;
        registerLikeTheApplication(client, {kSharePlatformWeChatFamily}, weChat, c.appId, seen);

        std::vector<ShareState> reported;
        auto sheet = client.presentShareSheet(nullptr, std::nullopt, json::object(),
                                              [&](ShareState state, unsigned, const json&, const json&,
                                                  const std::optional<std::string>&, bool) { reported.push_back(state); });
        EXPECT_EQ(sheet->offeredPlatforms.empty(), !c.offered);
        EXPECT_EQ(reported, c.offered ? std::vector<ShareState>{} : std::vector<ShareState>{ShareState::Fail});
    }
}

// A sheet holds what the page shared and the share's callbacks; the running
// application must let each go once its share is done, however many there are.
TEST(ShareClient, TheClientKeepsNoSheetOnceItsShareIsDone) {
    HeadlessShareClient client;
    const json params = {{ShareClient::kParamText, "Spring sale"}, {ShareClient::kParamImages, {"/no/such.png"}}};
    std::vector<std::weak_ptr<ShareSheet>> sheets;
    for (int i = 0; i < 1000; ++i) sheets.push_back(client.presentShareSheet(nullptr, std::nullopt, params, {}));

    EXPECT_TRUE(std::all_of(sheets.begin(), sheets.end(), [](const auto& sheet) { return sheet.expired(); }));
}

TEST(ShareClient, TheDoubleKeepsEverySheetPresentedForTestsToRead) {
    ScopedShareClientDouble client;
    for (const char* text : {"first", "second"})
        ShareClient::shared()->presentShareSheet(nullptr, std::nullopt, {{ShareClient::kParamText, text}}, {});

    ASSERT_EQ(client->presentedSheets().size(), 2u);
    EXPECT_EQ(client->presentedSheets()[1]->params[ShareClient::kParamText], "second");
}

}  // namespace
