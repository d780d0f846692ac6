#pragma once
// The application delegate: the launch hook (seeding the web-content cache)
// and the URL entry points that route payment returns.
#include "platform/shell/ShellAppDelegate.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

class AppDelegate : public ShellAppDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(ui::Application& application,
                                                  const nlohmann::json& launchOptions) override;

    bool applicationHandleOpenURL(ui::Application& application, const platform::Url& url) override;
    bool applicationOpenURLSourceApplicationAnnotation(ui::Application& application, const platform::Url& url,
                                                       const std::string& sourceApplication,
                                                       const nlohmann::json& annotation) override;
    bool applicationOpenURLOptions(ui::Application& application, const platform::Url& url,
                                   const nlohmann::json& options) override;

    bool handleReturnApp(const platform::Url& url);
    // The standby callback given to the Alipay client; holds this delegate.
    std::function<void(const nlohmann::json& resultDictionary)> alipayReturnHandler();
};
