/*
 * Plugin lookups go straight to the shell's delegate. Resource lookups ask loadCache first and
 * reach the shell's resourcePath only when loadCache yields nothing.
 */
#include "shell/MainCommandDelegate.h"

#include "platform/content/WebContentCache.h"
#include "platform/foundation/Folders.h"
#include "util/dravoFile.h"

std::shared_ptr<Plugin> MainCommandDelegate::pluginForService(const std::string& service) {
    return CommandDelegate::pluginForService(service);
}

std::optional<std::string> MainCommandDelegate::resourcePath(const std::string& resource) {
    if (auto cached = loadCache()) return cached;
    return CommandDelegate::resourcePath(resource);
}

std::optional<std::string> MainCommandDelegate::loadCache() {
    std::string cache = platform::content::WebContentCache::path();
    // Without the cache folder, resourcePath falls through to CommandDelegate::resourcePath.
    if (!dravoFile::ExistFile(cache)) return std::nullopt;
    return platform::joinPath(cache, "index.html");
}
