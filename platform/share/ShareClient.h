#pragma once
// The social-sharing library as the system sees it: one process-wide client,
// replaceable (a headless stand-in by default; tests install a double).
// Registration runs the handlers synchronously on the calling thread.
#include "platform/foundation/ProcessWideClient.h"
#include "platform/foundation/Url.h"
#include "platform/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WeChatClient;

// The library's number for the WeChat platform family (friends, moments, favourites).
inline constexpr unsigned kSharePlatformWeChatFamily = 997;

// 0 lets the library pick the kind of content from what it is given.
enum class ShareContentType : int { Automatic = 0, Text = 1, Image = 2, WebPage = 3 };

enum class ShareState { Begin, Success, Fail, Cancel };

struct ShareSheet;

// shared() and install(): the process-wide client, a headless one until
// another is installed.
class ShareClient : public platform::ProcessWideClient<ShareClient> {
public:
    using ImportHandler = std::function<void(unsigned platformType)>;
    using ConfigurationHandler = std::function<void(unsigned platformType, nlohmann::json& configuration)>;
    // state, platform, user data, shared content, error text, end of the share.
    using StateHandler = std::function<void(ShareState state, unsigned platformType, const nlohmann::json& userData,
                                            const nlohmann::json& contentEntity,
                                            const std::optional<std::string>& error, bool end)>;

    // Keys of the share parameters that buildShareParams fills.
    static constexpr const char* kParamText = "text";
    static constexpr const char* kParamImages = "images";
    static constexpr const char* kParamUrl = "url";
    static constexpr const char* kParamTitle = "title";
    static constexpr const char* kParamContentType = "contentType";
    // Keys of a platform configuration that configureWeChat fills.
    static constexpr const char* kConfigAppId = "appId";
    static constexpr const char* kConfigAppSecret = "appSecret";

    virtual ~ShareClient() = default;

    static std::shared_ptr<ShareClient> makeDefaultClient();

    // For each listed type: a fresh configuration object is given to the
    // configuration handler and kept; the import handler follows.
    virtual void registerShareApp(const std::string& appKey, const std::vector<unsigned>& platformTypes,
                                  ImportHandler shareImportHandler,
                                  ConfigurationHandler shareConfigurationHandler) = 0;
    // An absent value is stored as JSON null.
    virtual void configureWeChat(nlohmann::json& configuration, const std::optional<std::string>& appId,
                                 const std::optional<std::string>& appSecret) = 0;
    // The client must outlive the sharing client's use of it (it is process-wide).
    virtual void attachWeChatClient(WeChatClient& client) = 0;

    // Absent values leave their key out.
    virtual void buildShareParams(nlohmann::json& params, const std::optional<std::string>& text,
                                  const std::optional<std::vector<std::string>>& images,
                                  const std::optional<platform::Url>& url, const std::optional<std::string>& title,
                                  ShareContentType contentType);
    // Shows the sheet over the view; no item list offers the registered platforms.
    // The state handler may be called several times for one share.
    virtual std::shared_ptr<ShareSheet> presentShareSheet(const std::shared_ptr<ui::View>& view,
                                                          const std::optional<std::vector<unsigned>>& items,
                                                          const nlohmann::json& params,
                                                          StateHandler shareStateHandler) = 0;
};

// A shown sheet: what it was given and what it offers.
struct ShareSheet {
    std::weak_ptr<ui::View> view;
    std::optional<std::vector<unsigned>> items;
    nlohmann::json params;
    std::vector<unsigned> offeredPlatforms;
    // The image references the sheet can use: web addresses and existing files.
    std::vector<std::string> usableImages;
    ShareClient::StateHandler stateHandler;

    void report(ShareState state, unsigned platformType, const std::optional<std::string>& error, bool end) const;
};

// The default client: keeps its registration for readers (tests, the desktop
// host), and no sheet: a sheet lives as long as its share holds it. WeChat is
// usable once registered, configured with an identifier and given a WeChat
// client that is installed; when no platform is usable, a presented sheet
// reports a failure (and is shown all the same).
class HeadlessShareClient : public ShareClient {
public:
    void registerShareApp(const std::string& appKey, const std::vector<unsigned>& platformTypes,
                          ImportHandler shareImportHandler, ConfigurationHandler shareConfigurationHandler) override;
    void configureWeChat(nlohmann::json& configuration, const std::optional<std::string>& appId,
                         const std::optional<std::string>& appSecret) override;
    void attachWeChatClient(WeChatClient& client) override;
    std::shared_ptr<ShareSheet> presentShareSheet(const std::shared_ptr<ui::View>& view,
                                                  const std::optional<std::vector<unsigned>>& items,
                                                  const nlohmann::json& params,
                                                  StateHandler shareStateHandler) override;

    const std::optional<std::string>& appKey() const { return appKey_; }
    const std::vector<unsigned>& registeredPlatforms() const { return registeredPlatforms_; }
    // The configuration kept for each registered platform type.
    const std::map<unsigned, nlohmann::json>& platformConfigurations() const { return configurations_; }
    WeChatClient* weChatClient() const { return weChatClient_; }

protected:
    bool isWeChatUsable() const;

private:
    std::optional<std::string> appKey_;
    std::vector<unsigned> registeredPlatforms_;
    std::map<unsigned, nlohmann::json> configurations_;
    WeChatClient* weChatClient_ = nullptr;
};
