#pragma once
// The application's standard folders. XDG locations with a "fendaro" subfolder;
// FENDARO_HOME, when set, puts every one of them below that folder instead.
#include <string>
#include <string_view>

namespace platform::folders {

std::string home();
std::string documents();
std::string library();
std::string caches();
std::string tmp();

}  // namespace platform::folders

namespace platform {

// Appends `rest` below `base` whether or not `rest` begins with "/", collapsing
// the doubled separator: joinPath("/c", "/www") == joinPath("/c", "www") == "/c/www".
std::string joinPath(std::string_view base, std::string_view rest);

}  // namespace platform
