#pragma once
// The system's command delegate: every page lookup answers the start page of
// the web-content cache while that folder exists, so the running web
// application is the copy that start-up seeds and updates replace.
#include "platform/shell/CommandDelegate.h"

#include <memory>
#include <optional>
#include <string>

class MainCommandDelegate : public CommandDelegate {
public:
    std::shared_ptr<Plugin> pluginForService(const std::string& service) override;
    std::optional<std::string> resourcePath(const std::string& resource) override;
    // index.html of the web-content cache when the folder exists (the file
    // itself is not tested), else absent.
    std::optional<std::string> loadCache();
};
