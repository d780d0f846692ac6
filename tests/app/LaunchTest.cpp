/*
 * These tests drive launches through LaunchFixture and check three outcomes. The first is whether
 * the cache keeps an update or is reseeded from the package, given the stored and packaged build
 * numbers. The second is which controller, queue and delegate the window shows. The third is how
 * the WeChat and sharing clients are registered. Each table row is an independent launch on its
 * own folders.
 */
#include "platform/foundation/LogCapture.h"
#include "shell/MainCommandDelegate.h"
#include "shell/MainCommandQueue.h"
#include "shell/MainViewController.h"
#include "tests/app/LaunchFixture.h"
#include "tests/support/CaseName.h"

namespace app_test {
namespace {

// One row: stored build, cache state and package build go in; whether the update survives comes
// out.
struct LaunchCase {
    const char* name;
    std::optional<std::string> stored;  // "hasStartedBefore" before the launch
    bool updatedCache;                   // else no cache folder
    std::optional<std::string> build;    // CFBundleVersion of the package
    bool expectUpdateKept;               // else a fresh copy of the package
};

// Failure output names a row by its name, matching the test name that CaseName builds.
void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }

class LaunchTableTest : public LaunchFixture, public testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchTableTest, CacheAndStoredBuildFollowTheBuildNumber) {
    const auto& c = GetParam();
    package.writeStandardInfoPlist(c.build, kWeChatScheme);
    platform::UserDefaults::standard().setString("hasStartedBefore", c.stored);
    if (c.updatedCache) installUpdate();
    // Snapshot taken before the launch; with no cache folder it is empty.
    auto updated = filesBelow(home.cacheWww());

    ASSERT_TRUE(launch());

    // Rows that keep the update compare with the snapshot; the others must equal the package's www
    // tree, which means a reseed.
    EXPECT_EQ(filesBelow(home.cacheWww()), c.expectUpdateKept ? updated : filesBelow(package.wwwPath()));
    // Every row stores the package's build afterwards, including an absent one.
    EXPECT_EQ(storedBuild(), c.build);
    // Whether kept or reseeded, the start page comes from the cache.
    EXPECT_EQ(loadedStartPage(), cachedIndexAddress());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchTableTest,
    testing::Values(LaunchCase{"FirstLaunch", std::nullopt, false, "12", false},
                    LaunchCase{"SameBuildAfterAnUpdate", "12", true, "12", true},
                    LaunchCase{"SameBuildFolderMissing", "12", false, "12", false},
                    LaunchCase{"NewBuild12To13", "12", true, "13", false},
                    LaunchCase{"OnePointZeroIsNotOnePointZeroZero", "1.0", true, "1.0.0", false},
                    LaunchCase{"NoBuildNumberAfterABuild", "12", true, std::nullopt, false},
                    LaunchCase{"NoBuildNumberAgain", std::nullopt, true, std::nullopt, false}),
    fendaro::test::CaseName());

TEST_F(LaunchFixture, LaunchShowsTheMainScreenWithTheSystemCommandWiring) {
    package.writeStandardInfoPlist("12", kWeChatScheme);
    ASSERT_TRUE(launch());

    // The root controller must be a MainViewController, and its queue and delegate the system
    // subclasses.
    auto controller = std::dynamic_pointer_cast<MainViewController>(delegate->viewController());
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MainCommandQueue>(controller->commandQueue()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MainCommandDelegate>(controller->commandDelegate()), nullptr);
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_EQ(delegate->window()->rootViewController(), controller);
    EXPECT_TRUE(delegate->window()->isKeyWindow());
}

TEST_F(LaunchFixture, LaunchRegistersWithTheWeChatAndSharingClients) {
    // The key and secret come from the environment; the loop below checks that neither appears in
    // any log line.
    fendaro::test::ScopedEnv key("FENDARO_SHAREAPPKEY", "1a2b3c4d5e6f7");
    fendaro::test::ScopedEnv secret("FENDARO_WECHATAPPSECRET", "0123456789abcdef0123456789abcdef");
    package.writeStandardInfoPlist("12", kWeChatScheme);
    platform::LogCapture log;
    ASSERT_TRUE(launch());

    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("1a2b3c4d5e6f7"), std::string::npos) << line;
        // Searching for the secret's first 20 characters also flags lines that print only part of
        // it.
        EXPECT_EQ(line.find("0123456789abcdef0123"), std::string::npos) << line;
    }
    EXPECT_EQ(weChat->registeredAppId(), kWeChatScheme);
    EXPECT_EQ(weChat->registeredDescription(), "tarnlink");
    EXPECT_EQ(sharing->appKey(), "1a2b3c4d5e6f7");
    // Exactly one platform type is registered: the WeChat family.
    EXPECT_EQ(sharing->registeredPlatforms(), std::vector<unsigned>{kSharePlatformWeChatFamily});
    ASSERT_EQ(sharing->platformConfigurations().count(kSharePlatformWeChatFamily), 1u);
    const auto& configuration = sharing->platformConfigurations().at(kSharePlatformWeChatFamily);
    EXPECT_EQ(configuration[ShareClient::kConfigAppId], kWeChatScheme);
    EXPECT_EQ(configuration[ShareClient::kConfigAppSecret], "0123456789abcdef0123456789abcdef");
    // The sharing client is attached to the same installed WeChat client instance.
    EXPECT_EQ(sharing->weChatClient(), weChat.get());
}

TEST_F(LaunchFixture, WithoutAWechatUrlTypeTheLaunchStillShowsTheStartPage) {
    package.writeStandardInfoPlist("12", std::nullopt);

    ASSERT_TRUE(launch());

    EXPECT_EQ(weChat->registeredAppId(), std::nullopt);
    // The configuration entry still exists, with a null app id, when Info.plist has no WeChat
    // scheme.
    EXPECT_TRUE(sharing->platformConfigurations().at(kSharePlatformWeChatFamily)[ShareClient::kConfigAppId].is_null());
    EXPECT_EQ(loadedStartPage(), cachedIndexAddress());
}

// A sharing library that also runs the launch's handlers for a type it was not given.
class EagerShareClient : public HeadlessShareClient {
public:
    void registerShareApp(const std::string& appKey, const std::vector<unsigned>& platformTypes,
                          ImportHandler shareImportHandler, ConfigurationHandler shareConfigurationHandler) override {
        HeadlessShareClient::registerShareApp(appKey, platformTypes, shareImportHandler, shareConfigurationHandler);
        // Both handlers are called for type 1 after the normal registration, and the launch's
        // handlers must cope with this.
        shareImportHandler(1);
        nlohmann::json other = nlohmann::json::object();
        shareConfigurationHandler(1, other);
        // Keeps what the configuration handler wrote for the extra type.
        otherConfiguration = other;
    }
    void attachWeChatClient(WeChatClient& client) override {
        ++attachments;
        HeadlessShareClient::attachWeChatClient(client);
    }
    int attachments = 0;
    nlohmann::json otherConfiguration;
};

TEST_F(LaunchFixture, HandlersAttachWeChatOnlyForItsFamilyButConfigureEveryType) {
    auto eager = std::make_shared<EagerShareClient>();
    ShareClient::install(eager);
    package.writeStandardInfoPlist("12", kWeChatScheme);

    ASSERT_TRUE(launch());

    // Attaching happens once, from the WeChat-family call, not from the extra type-1 call.
    EXPECT_EQ(eager->attachments, 1);
    // Yet the extra type still receives the WeChat app id.
    EXPECT_EQ(eager->otherConfiguration[ShareClient::kConfigAppId], kWeChatScheme);
}

}  // namespace
}  // namespace app_test
