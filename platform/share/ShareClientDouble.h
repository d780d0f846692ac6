#pragma once
// A share client for tests: the headless client that also keeps the order of
// calls, the contents given to buildShareParams and every sheet presented.
// ScopedShareClientDouble installs one as the process-wide client.
#include "platform/share/ShareClient.h"

#include <memory>
#include <string>
#include <vector>

class ShareClientDouble : public HeadlessShareClient {
public:
    struct BuiltParams {
        std::optional<std::string> text;
        std::optional<std::vector<std::string>> images;
        std::optional<platform::Url> url;
        std::optional<std::string> title;
        ShareContentType contentType;
    };

    void registerShareApp(const std::string& appKey, const std::vector<unsigned>& platformTypes,
                          ImportHandler shareImportHandler, ConfigurationHandler shareConfigurationHandler) override;
    void configureWeChat(nlohmann::json& configuration, const std::optional<std::string>& appId,
                         const std::optional<std::string>& appSecret) override;
    void attachWeChatClient(WeChatClient& client) override;
    void buildShareParams(nlohmann::json& params, const std::optional<std::string>& text,
                          const std::optional<std::vector<std::string>>& images,
                          const std::optional<platform::Url>& url, const std::optional<std::string>& title,
                          ShareContentType contentType) override;
    std::shared_ptr<ShareSheet> presentShareSheet(const std::shared_ptr<ui::View>& view,
                                                  const std::optional<std::vector<unsigned>>& items,
                                                  const nlohmann::json& params,
                                                  StateHandler shareStateHandler) override;

    // Operation names in call order.
    const std::vector<std::string>& calls() const { return calls_; }
    const std::vector<BuiltParams>& builtParams() const { return built_; }
    const std::vector<std::shared_ptr<ShareSheet>>& presentedSheets() const { return sheets_; }

private:
    std::vector<std::string> calls_;
    std::vector<BuiltParams> built_;
    std::vector<std::shared_ptr<ShareSheet>> sheets_;
};

// Installs a fresh double as the shared client and puts the previous one back.
class ScopedShareClientDouble {
public:
    ScopedShareClientDouble();
    ~ScopedShareClientDouble();
    ScopedShareClientDouble(const ScopedShareClientDouble&) = delete;
    ScopedShareClientDouble& operator=(const ScopedShareClientDouble&) = delete;

    ShareClientDouble& operator*() const { return *double_; }
    ShareClientDouble* operator->() const { return double_.get(); }

private:
    std::shared_ptr<ShareClientDouble> double_;
    std::shared_ptr<ShareClient> previous_;
};
