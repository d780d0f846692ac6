/*
 * Builds a throwaway application package for tests. A recursive converter turns JSON into
 * property-list XML. AppPackage writes Info.plist, config.json and files below www into a
 * temporary folder, and its constructor makes that folder the main bundle path before anything is
 * written. TempHome only works out where the platform keeps its web-content cache.
 */
#include "tests/support/AppPackage.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Markup.h"

namespace fendaro::test {

namespace {

std::string plistNode(const nlohmann::json& value) {
    if (value.is_object()) {
        std::string out = "<dict>";
        // The default nlohmann::json object keeps its keys sorted, so dictionary keys come out in
        // alphabetical order.
        for (const auto& [key, item] : value.items())
            out += "<key>" + platform::escapeMarkup(key) + "</key>" + plistNode(item);
        return out + "</dict>";
    }
    if (value.is_array()) {
        std::string out = "<array>";
        for (const auto& item : value) out += plistNode(item);
        return out + "</array>";
    }
    if (value.is_boolean()) return value.get<bool>() ? "<true/>" : "<false/>";
    // Integers are tested before is_number, which is also true for them; otherwise 3 would come
    // out as <real>3</real> instead of <integer>3</integer>.
    if (value.is_number_integer()) return "<integer>" + value.dump() + "</integer>";
    if (value.is_number()) return "<real>" + value.dump() + "</real>";
    return "<string>" + platform::escapeMarkup(value.get<std::string>()) + "</string>";
}

}  // namespace

std::string plistXml(const nlohmann::json& value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + plistNode(value) + "</plist>\n";
}

// Bundle lookups see this folder from construction on, even while it is still empty.
AppPackage::AppPackage() { platform::Bundle::setMainPath(dir_.path()); }

void AppPackage::writeInfoPlist(const nlohmann::json& dictionary) const {
    writeFile(dir_ / "Info.plist", plistXml(dictionary));
}

void AppPackage::writeStandardInfoPlist(const std::optional<std::string>& buildNumber,
                                        const std::optional<std::string>& wechatScheme) const {
    nlohmann::json urlTypes = nlohmann::json::array();
    // When the Wechat entry is given it comes first, at index 0, with Alipay at 1; without it,
    // Alipay is at 0.
    if (wechatScheme) urlTypes.push_back({{"CFBundleURLName", "Wechat"}, {"CFBundleURLSchemes", {*wechatScheme}}});
    urlTypes.push_back({{"CFBundleURLName", "Alipay"}, {"CFBundleURLSchemes", {"FendaroAlipay"}}});
    nlohmann::json info = {{"CFBundleName", "Fendaro"},
                           {"CFBundleDisplayName", "Fendaro"},
                           {"CFBundleShortVersionString", "1.0.0"},
                           {"CFBundleURLTypes", urlTypes}};
    // With no build number, CFBundleVersion is left out rather than written empty.
    if (buildNumber) info["CFBundleVersion"] = *buildNumber;
    writeInfoPlist(info);
}

// dump(2) writes the JSON indented by two spaces.
void AppPackage::writeConfig(const nlohmann::json& config) const { writeFile(dir_ / "config.json", config.dump(2)); }

void AppPackage::writeWww(std::string_view relative, std::string_view bytes) const {
    // writeFile makes missing folders, so "js/app.js" creates www/js before writing the file.
    writeFile(std::filesystem::path(wwwPath()) / relative, bytes);
}

// The path comes from platform::folders::caches() when called, not from dir_, so it names the
// cache the platform code itself uses.
std::string TempHome::cacheWww() const { return platform::joinPath(platform::folders::caches(), "www"); }

}  // namespace fendaro::test
