#include "platform/shell/AccessRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace shell_access {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string withoutDefaultPort(const std::string& scheme, const std::string& hostAndPort) {
    if ((scheme == "http" || scheme == "ws") && hostAndPort.ends_with(":80"))
        return hostAndPort.substr(0, hostAndPort.size() - 3);
    if ((scheme == "https" || scheme == "wss") && hostAndPort.ends_with(":443"))
        return hostAndPort.substr(0, hostAndPort.size() - 4);
    return hostAndPort;
}

std::optional<std::string> originOfText(const std::string& text) {
    auto separator = text.find("://");
    if (separator == std::string::npos || separator == 0) return std::nullopt;
    std::string scheme = lowerCase(text.substr(0, separator));
    std::string authority = text.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    auto at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    if (authority.empty()) return std::nullopt;
    return scheme + "://" + withoutDefaultPort(scheme, lowerCase(authority));
}

bool admits(const std::string& entry, const std::string& origin) {
    if (entry == "*") return true;
    std::string trimmed = entry;
    while (trimmed.ends_with("/")) trimmed.pop_back();
    if (trimmed.ends_with("://*")) return origin.starts_with(lowerCase(trimmed.substr(0, trimmed.size() - 1)));
    auto entryOrigin = originOfText(trimmed);
    return entryOrigin && *entryOrigin == origin;
}

}  // namespace

std::optional<std::string> originOf(const platform::Url& url) {
    if (url.isFileUrl()) return std::nullopt;
    return originOfText(url.absoluteString());
}

bool originListAdmits(const std::vector<std::string>& origins, const platform::Url& url) {
    if (std::find(origins.begin(), origins.end(), "*") != origins.end()) return true;
    auto origin = originOf(url);
    if (!origin) return false;
    return std::any_of(origins.begin(), origins.end(), [&](const std::string& entry) { return admits(entry, *origin); });
}

bool isFileInside(const platform::Url& url, const std::vector<std::string>& folders) {
    if (!url.isFileUrl()) return false;
    std::error_code error;
    auto path = std::filesystem::weakly_canonical(url.filePath(), error);
    if (error) return false;
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        std::error_code folderError;
        auto root = std::filesystem::weakly_canonical(folder, folderError);
        if (folderError || root.empty()) return false;
        auto relative = path.lexically_relative(root);
        return !relative.empty() && relative != "." && *relative.begin() != "..";
    });
}

}  // namespace shell_access
