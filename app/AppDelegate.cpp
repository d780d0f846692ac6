// AppDelegate's launch hook: the main screen, the sharing and WeChat client
// registrations, and the web-content cache kept in step with the build.
#include "app/AppDelegate.h"

#include "Plugins/update/ArchiveInstaller.h"
#include "Plugins/update/dravoSessionDownLoad.h"
#include "platform/foundation/DownloadSession.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/share/ShareClient.h"
#include "platform/wechat/WeChatClient.h"
#include "shell/MainViewController.h"
#include "util/MainInfoPlist.h"
#include "util/dravoFile.h"

#include <filesystem>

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
    if (!build) platform::log("Info.plist gives no build number (CFBundleVersion): the web-content cache is reset");
    auto& defaults = platform::UserDefaults::standard();
    auto seen = defaults.stringForKey(kBuildSeenKey);
    if (build && seen && *build == *seen) return;
    dravoFile::deleteFile(cachePath);
    defaults.setString(kBuildSeenKey, build);
}

std::string seedingFolderFor(const std::string& cachePath) { return cachePath + ".seeding"; }

// What a process that ended during a seed copy or an update install left beside
// the cache; nothing reads it, so it only takes room.
void removeLeftovers(const std::string& cachePath) {
    for (const auto& leftover : {seedingFolderFor(cachePath), update::stagingFolderFor(cachePath)}) {
        std::string error;
        if (dravoFile::ExistFile(leftover) && !dravoFile::deleteFile(leftover, &error)) platform::log(error);
    }
}

// Download bodies and downloaded archives that a process ended before it was
// done with: resume data lives only as long as its process, so nothing can
// continue or install them.
void removeLeftoverTransfers() {
    std::error_code error;
    for (std::filesystem::directory_iterator it(platform::folders::tmp(), error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with(platform::DownloadSession::kBodyFilePrefix) &&
            !name.starts_with(dravoSessionDownLoad::kKeptArchivePrefix))
            continue;
        std::error_code removal;
        std::filesystem::remove(it->path(), removal);
        if (removal) platform::log("cannot remove " + it->path().string() + ": " + removal.message());
    }
}

// The copy is made beside the cache and then renamed into place, so a process
// that ends half-way leaves no cache at all, and the next launch copies again,
// rather than a part of one that would count as seeded until the next build.
void seedCacheIfMissing(const std::string& seedPath, const std::string& cachePath) {
    if (dravoFile::ExistFile(cachePath)) return;
    std::string seeding = seedingFolderFor(cachePath);
    if (dravoFile::copy(seedPath, seeding) && dravoFile::move(seeding, cachePath)) return;
    dravoFile::deleteFile(seeding);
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
    removeLeftovers(cachePath);
    removeLeftoverTransfers();
    seedCacheIfMissing(seedPath, cachePath);
    return ShellAppDelegate::applicationDidFinishLaunchingWithOptions(application, launchOptions);
}
