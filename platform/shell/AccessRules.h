#pragma once
// Which pages the shell lets load and which may call plug-ins.
#include "platform/foundation/Url.h"

#include <optional>
#include <string>
#include <vector>

namespace shell_access {

// "scheme://host[:port]" in lower case, without a default port; absent for an
// address without a host (file:, about:, data: ...).
std::optional<std::string> originOf(const platform::Url& url);

// Whether an entry of an origin list admits the address: "*" admits all,
// "scheme://*" every host of that scheme, any other entry its own origin.
bool originListAdmits(const std::vector<std::string>& origins, const platform::Url& url);

// A file address naming something inside one of the folders (after resolving
// "..", "." and symbolic links); never the folder itself.
bool isFileInside(const platform::Url& url, const std::vector<std::string>& folders);

}  // namespace shell_access
