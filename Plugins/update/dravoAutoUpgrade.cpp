/*
 * Plug-in actions for web-content updates. checkUpdates builds the check address from settings and
 * the cached version file, asks the server, and hands the answer's msg text to a view-less
 * downloader whose success reloads the page. downloadUpdates hands the page's address to a
 * downloader bound to the web view, with listed-file deletion on, then answers the page and shows
 * a restart alert. Completions capture self(), so the plug-in outlives the action's return.
 */
#include "Plugins/update/dravoAutoUpgrade.h"

#include "Plugins/update/dravoSessionDownLoad.h"
#include "platform/content/WebContentCache.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Process.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Url.h"
#include "platform/shell/CommandDelegate.h"
#include "platform/shell/PluginResult.h"
#include "platform/shell/WebView.h"
#include "util/dravoFile.h"
#include "util/dravoHttp.h"

namespace {

// Both settings are required; without either the check is logged and skipped. The key and the text
// read from the cache's version file are percent-encoded as query values.
std::optional<std::string> checkAddress() {
    auto server = platform::settings::value("updateServerUrl");
    auto key = platform::settings::secret("updateCheckKey");
    if (!server || !key) {
        platform::log("更新检查未配置：缺少 updateServerUrl 或 updateCheckKey");
        return std::nullopt;
    }
    auto version = dravoFile::readFile(platform::joinPath(platform::content::WebContentCache::path(), "version"));
    return *server + "/appVersion/version/checkUpload?secret_key=" + platform::percentEncodeQueryValue(*key) +
           "&version_no=" + platform::percentEncodeQueryValue(platform::orNullMark(version));
}

}  // namespace

dravoAutoUpgrade::dravoAutoUpgrade() {
    registerAction("downloadUpdates", &dravoAutoUpgrade::downloadUpdates);
    registerAction("checkUpdates", &dravoAutoUpgrade::checkUpdates);
    registerAction("getVersionInfo", &dravoAutoUpgrade::getVersionInfo);
}

std::shared_ptr<dravoAutoUpgrade> dravoAutoUpgrade::self() {
    return std::static_pointer_cast<dravoAutoUpgrade>(shared_from_this());
}

void dravoAutoUpgrade::onPluginStart() {}

void dravoAutoUpgrade::downloadUpdates(const PluginCommand& command) {
    const nlohmann::json* address = command.argumentAt(0);
    // Without an argument the call returns with no answer to the page.
    if (!address) return;
    // Holds a shared pointer to the plug-in and a copy of the command, so it can still answer
    // after this action has returned.
    auto downloadUpdatesCompletion = [plugin = self(), command](bool installed) {
        if (!installed) {
            plugin->commandDelegate()->sendResult(PluginResult::withText(CommandStatus::Error, std::nullopt), command);
            return;
        }
        plugin->commandDelegate()->sendResult(PluginResult::withText(CommandStatus::OK, std::nullopt), command);
        plugin->showRestartAlert();
    };
    auto downloader = dravoSessionDownLoad::init(webView());
    downloader->setDeletesListedFiles(true);
    downloader->startDownloadUrl(*address, downloadUpdatesCompletion);
}

void dravoAutoUpgrade::showRestartAlert() {
    auto alert = std::make_shared<ui::AlertView>("恭喜", "更新成功,请重新启动APP!", self(), "确认");
    alert->show();
}

// Any button, whatever its index, ends the process with status 0.
void dravoAutoUpgrade::alertViewClickedButtonAtIndex(ui::AlertView&, long) { platform::process::exit(0); }

void dravoAutoUpgrade::checkUpdates(const PluginCommand&) {
    auto address = checkAddress();
    if (!address) return;
    auto body = dravoHttp::httpGet(*address);
    if (!body) return;
    auto answer = dravoHttp::toDictByData(*body);
    // Each malformed step ends silently with no answer to the page; the answer needs a state
    // member and a text msg, which is taken as the archive address.
    if (!answer || !answer->is_object() || !answer->contains("state")) return;
    auto message = answer->find("msg");
    if (message == answer->end() || !message->is_string()) return;
    auto checkUpdatesCompletion = [plugin = self()](bool installed) {
        if (installed) plugin->commandDelegate()->evaluateScript("window.location.reload();");
    };
    dravoSessionDownLoad::init()->startDownloadUrl(*message, checkUpdatesCompletion);
}

void dravoAutoUpgrade::getVersionInfo(const PluginCommand& command) {
    nlohmann::json parts = nlohmann::json::array();
    for (const char* key : {"CFBundleDisplayName", "CFBundleShortVersionString", "CFBundleVersion"}) {
        auto value = platform::Bundle::main().stringForInfoDictionaryKey(key);
        // The parts stop at the first key missing from the info dictionary, so a missing display
        // name yields an empty array.
        if (!value) break;
        parts.push_back(*value);
    }
    commandDelegate()->sendResult(PluginResult::withParts(CommandStatus::OK, parts), command);
}

// A text that is not UTF-8 is written with replacement characters rather than
// ending the caller with an exception.
std::string dravoAutoUpgrade::toJsonString(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}
