#pragma once
// The application's standard folders, created when named. XDG locations with a
// "fendaro" subfolder: home $XDG_DATA_HOME/fendaro (documents and library below
// it), caches $XDG_CACHE_HOME/fendaro, tmp $XDG_RUNTIME_DIR/fendaro. FENDARO_HOME,
// when set, puts every one of them below that folder instead: Documents,
// Library, Library/Caches, tmp.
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
