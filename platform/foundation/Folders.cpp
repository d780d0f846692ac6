#include "platform/foundation/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace platform {

std::string joinPath(std::string_view base, std::string_view rest) {
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    if (rest.empty()) return std::string(base);
    if (base == "/") return "/" + std::string(rest);
    return std::string(base) + "/" + std::string(rest);
}

}  // namespace platform

namespace platform::folders {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string userHome() {
    std::string home = environment("HOME");
    return home.empty() ? "/" : home;
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback below $HOME.
std::string xdgBase(const char* variable, std::string_view fallbackBelowHome) {
    std::string value = environment(variable);
    if (!value.empty() && value.front() == '/') return value;
    return joinPath(userHome(), fallbackBelowHome);
}

std::string portableRoot() { return environment("FENDARO_HOME"); }

// The folders exist whenever they are named, as they do on the platform the
// system was written for; callers create files in them without checking.
std::string ensured(std::string path) {
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

}  // namespace

std::string home() {
    std::string root = portableRoot();
    if (!root.empty()) return ensured(root);
    return ensured(joinPath(xdgBase("XDG_DATA_HOME", ".local/share"), "fendaro"));
}

std::string documents() { return ensured(joinPath(home(), "Documents")); }

std::string library() { return ensured(joinPath(home(), "Library")); }

std::string caches() {
    std::string root = portableRoot();
    if (!root.empty()) return ensured(joinPath(root, "Library/Caches"));
    return ensured(joinPath(xdgBase("XDG_CACHE_HOME", ".cache"), "fendaro"));
}

std::string tmp() {
    std::string root = portableRoot();
    if (!root.empty()) return ensured(joinPath(root, "tmp"));
    std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime.front() == '/') return ensured(joinPath(runtime, "fendaro"));
    return ensured(joinPath(xdgBase("XDG_CACHE_HOME", ".cache"), "fendaro-tmp"));
}

}  // namespace platform::folders
