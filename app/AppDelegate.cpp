// AppDelegate's launch hook: the main screen, the sharing and WeChat client
// registrations, and the web-content cache kept in step with the build.
#include "app/AppDelegate.h"

#include "platform/content/WebContentCache.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/share/ShareClient.h"
#include "platform/wechat/WeChatClient.h"
#include "shell/MainViewController.h"
#include "util/MainInfoPlist.h"

namespace {

// The user-defaults key under which the build number of the previous launch is kept, to be
// compared with the current build on each launch.
constexpr const char* kBuildSeenKey = "hasStartedBefore";

void registerSharing(const std::optional<std::string>& wechatAppId) {
    // The shared WeChat client is attached to the share client only for the WeChat platform
    // family; other platform types are ignored.
    auto shareImportHandler = [](unsigned platformType) {
        if (platformType == kSharePlatformWeChatFamily) {
            ShareClient::shared()->attachWeChatClient(*WeChatClient::shared());
        }
    };
    auto wechatAppSecret = platform::settings::secret("wechatAppSecret");
    // The app identifier and secret are captured by value, so later configuration uses the values
    // read here, including absent ones.
    auto shareConfigurationHandler = [wechatAppId, wechatAppSecret](unsigned /*platformType*/,
                                                                   nlohmann::json& configuration) {
        ShareClient::shared()->configureWeChat(configuration, wechatAppId, wechatAppSecret);
    };
    // An absent share app key is passed on as an empty text.
    ShareClient::shared()->registerShareApp(platform::settings::secret("shareAppKey").value_or(""),
                                           {kSharePlatformWeChatFamily}, shareImportHandler,
                                           shareConfigurationHandler);
}

// A new build starts from the web application packaged with it.
void forgetCacheOfOtherBuild() {
    auto build = MainInfoPlist::appVersion();
    if (!build) platform::log("Info.plist gives no build number (CFBundleVersion): the web-content cache is reset");
    auto& defaults = platform::UserDefaults::standard();
    auto seen = defaults.stringForKey(kBuildSeenKey);
    // The cache is kept only when the current and the recorded build are both known and equal. For
    // example, recorded 41 and current 42 removes the cache and records 42.
    if (build && seen && *build == *seen) return;
    platform::content::WebContentCache::remove();
    // Recording the build after the removal means the next launch of the same build keeps the
    // cache.
    defaults.setString(kBuildSeenKey, build);
}

}  // namespace

bool AppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application& application,
                                                           const nlohmann::json& launchOptions) {
    setViewController(MainViewController::init());
    // The URL scheme named "Wechat" serves as the app identifier for both sharing and the client
    // registration, and it may be absent.
    auto wechatAppId = MainInfoPlist::urlSchemeByURLName("Wechat");
    registerSharing(wechatAppId);
    WeChatClient::shared()->registerClient(wechatAppId, "tarnlink");
    // An outdated cache is removed before leftovers are cleared and the seed is written only if
    // missing, so a new build starts from its packaged content.
    forgetCacheOfOtherBuild();
    platform::content::WebContentCache::removeLeftovers();
    platform::content::WebContentCache::seedIfMissing();
    // The shell's own launch handling runs last and gives the result.
    return ShellAppDelegate::applicationDidFinishLaunchingWithOptions(application, launchOptions);
}
