/*
 * Builds share parameters as a JSON object and presents a headless share sheet that only records
 * the request and decides what could be offered. registerShareApp stores the platform list and one
 * configuration object per platform; presentShareSheet reads both. Nothing is offered until
 * registration has stored a WeChat-family configuration with a non-empty app ID and a WeChat
 * client is attached and installed. Image references are filtered when the sheet is made. A sheet
 * with no platform reports failure at once.
 */
#include "platform/share/ShareClient.h"

#include "platform/wechat/WeChatClient.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

bool isWebAddress(const std::string& reference) {
    return reference.starts_with("http://") || reference.starts_with("https://");
}

// A reference the sheet can attach: a web address, a file URL or path to an
// existing file.
bool isUsableImage(const std::string& reference) {
    if (isWebAddress(reference)) return true;
    std::string path = reference;
    // A file URL is decoded to its path; any other text, including a URL of another scheme, is
    // checked as a plain path.
    if (auto url = platform::Url::fromString(reference); url && url->isFileUrl()) path = url->filePath();
    // The error_code overload turns an unreadable path into false instead of an exception.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::shared_ptr<ShareClient> ShareClient::makeDefaultClient() { return std::make_shared<HeadlessShareClient>(); }

void ShareClient::buildShareParams(nlohmann::json& params, const std::optional<std::string>& text,
                                   const std::optional<std::vector<std::string>>& images,
                                   const std::optional<platform::Url>& url, const std::optional<std::string>& title,
                                   ShareContentType contentType) {
    // Keys already in an object are kept unless set below; anything that is not an object is
    // replaced.
    if (!params.is_object()) params = nlohmann::json::object();
    if (text) params[kParamText] = *text;
    if (images) params[kParamImages] = *images;
    if (url) params[kParamUrl] = url->absoluteString();
    if (title) params[kParamTitle] = *title;
    params[kParamContentType] = static_cast<int>(contentType);
}

void ShareSheet::report(ShareState state, unsigned platformType, const std::optional<std::string>& error,
                        bool end) const {
    // The third argument is always an empty JSON value; without a handler, nothing happens.
    if (stateHandler) stateHandler(state, platformType, nlohmann::json(), params, error, end);
}

void HeadlessShareClient::registerShareApp(const std::string& appKey, const std::vector<unsigned>& platformTypes,
                                           ImportHandler shareImportHandler,
                                           ConfigurationHandler shareConfigurationHandler) {
    // Registering again replaces the key and the list, but configurations of platforms no longer
    // listed stay in configurations_.
    appKey_ = appKey;
    registeredPlatforms_ = platformTypes;
    for (unsigned type : platformTypes) {
        nlohmann::json configuration = nlohmann::json::object();
        // Each platform's configuration starts as an empty object for the handler to fill; the
        // import handler runs after it, once per listed type.
        if (shareConfigurationHandler) shareConfigurationHandler(type, configuration);
        configurations_[type] = std::move(configuration);
        if (shareImportHandler) shareImportHandler(type);
    }
}

void HeadlessShareClient::configureWeChat(nlohmann::json& configuration, const std::optional<std::string>& appId,
                                          const std::optional<std::string>& appSecret) {
    if (!configuration.is_object()) configuration = nlohmann::json::object();
    // An absent value is stored as null, so both keys always exist; a null app ID makes
    // isWeChatUsable false.
    configuration[kConfigAppId] = appId ? nlohmann::json(*appId) : nlohmann::json();
    configuration[kConfigAppSecret] = appSecret ? nlohmann::json(*appSecret) : nlohmann::json();
}

// Only the pointer is kept, so the client must outlive its use here.
void HeadlessShareClient::attachWeChatClient(WeChatClient& client) { weChatClient_ = &client; }

bool HeadlessShareClient::isWeChatUsable() const {
    auto found = configurations_.find(kSharePlatformWeChatFamily);
    if (found == configurations_.end() || !weChatClient_ || !weChatClient_->isClientInstalled()) return false;
    const auto& appId = found->second.value(kConfigAppId, nlohmann::json());
    return appId.is_string() && !appId.get<std::string>().empty();
}

std::shared_ptr<ShareSheet> HeadlessShareClient::presentShareSheet(const std::shared_ptr<ui::View>& view,
                                                                   const std::optional<std::vector<unsigned>>& items,
                                                                   const nlohmann::json& params,
                                                                   StateHandler shareStateHandler) {
    auto sheet = std::make_shared<ShareSheet>();
    sheet->view = view;
    sheet->items = items;
    sheet->params = params;
    sheet->stateHandler = std::move(shareStateHandler);
    // Without items, the registered list is used. Only the WeChat family is ever offered, and a
    // type listed twice is offered twice.
    for (unsigned type : items.value_or(registeredPlatforms_)) {
        if (type == kSharePlatformWeChatFamily && isWeChatUsable()) sheet->offeredPlatforms.push_back(type);
    }
    if (params.is_object() && params.contains(kParamImages) && params[kParamImages].is_array()) {
        for (const auto& image : params[kParamImages]) {
            if (image.is_string() && isUsableImage(image.get_ref<const std::string&>()))
                sheet->usableImages.push_back(image.get_ref<const std::string&>());
        }
    }
    // The failure is reported before the sheet is returned, so the handler runs before the caller
    // holds the sheet.
    if (sheet->offeredPlatforms.empty())
        sheet->report(ShareState::Fail, kSharePlatformWeChatFamily, "no platform available", true);
    return sheet;
}
