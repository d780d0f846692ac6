#include "platform/desktop/HostOptions.h"

#include "platform/foundation/Url.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace desktop {
namespace {

HostOptionsOrError failure(std::string error) { return {std::nullopt, std::move(error), false}; }

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" and something after it.
bool isAbsoluteUrl(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), isSchemeCharacter) &&
           platform::Url::fromString(text).has_value();
}

}  // namespace

HostOptionsOrError parseHostOptions(const std::vector<std::string>& arguments, const std::string& executablePath) {
    std::optional<std::string> bundle;
    std::vector<std::string> urls;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") return {std::nullopt, {}, true};
        if (isAbsoluteUrl(argument)) {
            urls.push_back(argument);
        } else if (bundle) {
            return failure("unexpected argument: " + argument);
        } else if (argument == "--bundle") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) return failure("--bundle needs a folder");
            bundle = arguments[++i];
        } else if (argument.starts_with("--bundle=") && argument.size() > 9) {
            bundle = argument.substr(9);
        } else {
            return failure("unexpected argument: " + argument);
        }
    }
    if (!bundle) bundle = (std::filesystem::path(executablePath).parent_path() / "package").string();
    std::error_code error;
    if (!std::filesystem::is_directory(*bundle, error)) return failure("no application package at " + *bundle);
    std::filesystem::path folder = std::filesystem::absolute(*bundle, error).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    return {HostOptions{folder.string(), std::move(urls)}, {}, false};
}

std::string currentExecutablePath(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self.string();
    return std::filesystem::absolute(argv0 ? argv0 : "", error).string();
}

}  // namespace desktop
