/*
 * Decides whether an address passes an origin list and whether a file address lies inside given
 * folders. A bare "*" entry admits everything, even an address without an origin. Other entries go
 * through admits, and folder checks compare resolved paths, not text.
 */
#include "platform/shell/AccessRules.h"

#include <algorithm>
#include <filesystem>

namespace shell_access {

namespace {

// "scheme://*" and nothing more stands for every host of its scheme.
bool isSchemeWildcard(const platform::Url& entry) {
    // Any user, port, path, query or fragment makes the entry an ordinary one, matched by origin
    // only.
    return entry.host() == "*" && !entry.userInfo() && entry.port() == -1 && entry.path().empty() &&
           !entry.query() && !entry.fragment();
}

bool admits(std::string entry, const platform::Url& page, const std::string& pageOrigin) {
    if (entry == "*") return true;
    while (entry.ends_with("/")) entry.pop_back();
    auto entryUrl = platform::Url::fromString(entry);
    if (!entryUrl) return false;
    if (isSchemeWildcard(*entryUrl)) return entryUrl->scheme() == page.scheme();
    return entryUrl->origin() == pageOrigin;
}

}  // namespace

std::optional<std::string> originOf(const platform::Url& url) { return url.origin(); }

bool originListAdmits(const std::vector<std::string>& origins, const platform::Url& url) {
    if (std::find(origins.begin(), origins.end(), "*") != origins.end()) return true;
    auto origin = url.origin();
    if (!origin) return false;
    return std::any_of(origins.begin(), origins.end(),
                       [&](const std::string& entry) { return admits(entry, url, *origin); });
}

bool isFileInside(const platform::Url& url, const std::vector<std::string>& folders) {
    if (!url.isFileUrl()) return false;
    std::error_code error;
    auto path = std::filesystem::weakly_canonical(url.filePath(), error);
    // A path that cannot be resolved is refused rather than compared.
    if (error) return false;
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
        std::error_code folderError;
        auto root = std::filesystem::weakly_canonical(folder, folderError);
        if (folderError || root.empty()) return false;
        auto relative = path.lexically_relative(root);
        // For folder /data, /data/a.txt gives "a.txt" and passes, while /data itself gives "." and
        // /data2/x gives "../data2/x", and both are refused.
        return !relative.empty() && relative != "." && *relative.begin() != "..";
    });
}

}  // namespace shell_access
