// AppDelegate's launch hook: the main screen, the sharing and WeChat client
// registrations, and the web-content cache kept in step with the build.
#include "app/AppDelegate.h"

#include "platform/foundation/Folders.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/share/ShareClient.h"
#include "platform/wechat/WeChatClient.h"
#include "shell/MainViewController.h"
#include "util/MainInfoPlist.h"
#include "util/dravoFile.h"

namespace {

constexpr const char* kBuildSeenKey = "hasStartedBefore";

void registerSharing(const std::optional<std::string>& wechatAppId) {
    auto shareImportHandler = [](unsigned platformType) {
        if (platformType == kSharePlatformWeChatFamily) {
            ShareClient::shared()->attachWeChatClient(*WeChatClient::shared());
        }
    };
    auto wechatAppSecret = platform::settings::secret("wechatAppSecret");
    auto shareConfigurationHandler = [wechatAppId, wechatAppSecret](unsigned /*platformType*/,
                                                                   nlohmann::json& configuration) {
        ShareClient::shared()->configureWeChat(configuration, wechatAppId, wechatAppSecret);
    };
    ShareClient::shared()->registerShareApp(platform::settings::secret("shareAppKey").value_or(""),
                                           {kSharePlatformWeChatFamily}, shareImportHandler,
                                           shareConfigurationHandler);
}

// A new build starts from the web application packaged with it.
void forgetCacheOfOtherBuild(const std::string& cachePath) {
    auto build = MainInfoPlist::appVersion();
    auto& defaults = platform::UserDefaults::standard();
    auto seen = defaults.stringForKey(kBuildSeenKey);
    if (build && seen && *build == *seen) return;
    dravoFile::deleteFile(cachePath);
    defaults.setString(kBuildSeenKey, build);
}

// A copy that stops half-way would leave a folder that counts as seeded at every
// later launch; without it the next launch copies again.
void seedCacheIfMissing(const std::string& seedPath, const std::string& cachePath) {
    if (dravoFile::ExistFile(cachePath)) return;
    if (!dravoFile::copy(seedPath, cachePath)) dravoFile::deleteFile(cachePath);
}

}  // namespace

bool AppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application& application,
                                                           const nlohmann::json& launchOptions) {
    setViewController(MainViewController::init());
    auto wechatAppId = MainInfoPlist::urlSchemeByURLName("Wechat");
    registerSharing(wechatAppId);
    WeChatClient::shared()->registerClient(wechatAppId, "tarnlink");
    std::string seedPath = platform::joinPath(dravoFile::dirResource(), "/www");
    std::string cachePath = platform::joinPath(dravoFile::dirCache(), "/www");
    forgetCacheOfOtherBuild(cachePath);
    seedCacheIfMissing(seedPath, cachePath);
    return ShellAppDelegate::applicationDidFinishLaunchingWithOptions(application, launchOptions);
}
