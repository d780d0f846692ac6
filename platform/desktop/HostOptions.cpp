#include "platform/desktop/HostOptions.h"

#include <filesystem>
#include <system_error>

namespace desktop {
namespace {

HostOptionsOrError failure(std::string error) { return {std::nullopt, std::move(error), false}; }

}  // namespace

HostOptionsOrError parseHostOptions(const std::vector<std::string>& arguments, const std::string& executablePath) {
    std::optional<std::string> bundle;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") return {std::nullopt, {}, true};
        if (bundle) return failure("unexpected argument: " + argument);
        if (argument == "--bundle") {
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
    return {HostOptions{folder.string()}, {}, false};
}

std::string currentExecutablePath(const char* argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self.string();
    return std::filesystem::absolute(argv0 ? argv0 : "", error).string();
}

}  // namespace desktop
