/*
 * Records each call and then hands it to the headless client. Every override appends its operation
 * name to calls_ before delegating. buildShareParams also keeps a copy of its arguments, and
 * presentShareSheet keeps each sheet it returns. ScopedShareClientDouble installs a fresh double
 * as the process-wide client and reinstalls the replaced one when it is destroyed.
 */
#include "platform/share/ShareClientDouble.h"

void ShareClientDouble::registerShareApp(const std::string& appKey, const std::vector<unsigned>& platformTypes,
                                         ImportHandler shareImportHandler,
                                         ConfigurationHandler shareConfigurationHandler) {
    // The name is recorded before delegating because registration runs the handlers synchronously,
    // so a call made from a handler, such as configureWeChat, is listed after registerShareApp.
    calls_.push_back("registerShareApp");
    HeadlessShareClient::registerShareApp(appKey, platformTypes, std::move(shareImportHandler),
                                          std::move(shareConfigurationHandler));
}

void ShareClientDouble::configureWeChat(nlohmann::json& configuration, const std::optional<std::string>& appId,
                                        const std::optional<std::string>& appSecret) {
    calls_.push_back("configureWeChat");
    HeadlessShareClient::configureWeChat(configuration, appId, appSecret);
}

void ShareClientDouble::attachWeChatClient(WeChatClient& client) {
    calls_.push_back("attachWeChatClient");
    HeadlessShareClient::attachWeChatClient(client);
}

void ShareClientDouble::buildShareParams(nlohmann::json& params, const std::optional<std::string>& text,
                                         const std::optional<std::vector<std::string>>& images,
                                         const std::optional<platform::Url>& url,
                                         const std::optional<std::string>& title, ShareContentType contentType) {
    calls_.push_back("buildShareParams");
    // The arguments are copied as given, before the base writes them into params.
    built_.push_back({text, images, url, title, contentType});
    HeadlessShareClient::buildShareParams(params, text, images, url, title, contentType);
}

std::shared_ptr<ShareSheet> ShareClientDouble::presentShareSheet(const std::shared_ptr<ui::View>& view,
                                                                 const std::optional<std::vector<unsigned>>& items,
                                                                 const nlohmann::json& params,
                                                                 StateHandler shareStateHandler) {
    calls_.push_back("presentShareSheet");
    auto sheet = HeadlessShareClient::presentShareSheet(view, items, params, std::move(shareStateHandler));
    // The headless client keeps no sheet, so holding it here keeps every presented sheet alive as
    // long as the double, and a test can still report states on it.
    sheets_.push_back(sheet);
    return sheet;
}

// double_ is declared before previous_, so it exists when install is called; install's result is
// kept for the destructor to put back.
ScopedShareClientDouble::ScopedShareClientDouble()
    : double_(std::make_shared<ShareClientDouble>()), previous_(ShareClient::install(double_)) {}

ScopedShareClientDouble::~ScopedShareClientDouble() { ShareClient::install(previous_); }
