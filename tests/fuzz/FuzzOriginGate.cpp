// Any bytes as a page address: the gate admits it only when it names one of the
// listed origins, and an origin it reads is one a browser could reach, that
// reads back as itself.
#include "platform/shell/AccessRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string> kAllowed = {"http://127.0.0.1:8090", "https://shop.example/", "http://[::1]:8091"};
const std::vector<std::string> kAllowedOrigins = {"http://127.0.0.1:8090", "https://shop.example", "http://[::1]:8091"};

bool isListed(const std::string& origin) {
    for (const auto& listed : kAllowedOrigins)
        if (origin == listed) return true;
    return false;
}

void checkOrigin(const std::string& origin) {
    auto separator = origin.find("://");
    if (separator == std::string::npos) std::abort();
    if (origin.find_first_of("/?#@\\", separator + 3) != std::string::npos) std::abort();
    auto again = platform::Url::fromString(origin);
    if (!again || again->origin() != origin) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = platform::Url::fromBrowserString(text);
    if (!url) return 0;
    auto origin = shell_access::originOf(*url);
    if (origin) checkOrigin(*origin);
    bool admitted = shell_access::originListAdmits(kAllowed, *url);
    if (admitted != (origin && isListed(*origin))) std::abort();
    (void)shell_access::isFileInside(*url, {"/nonexistent-fendaro-www"});
    return 0;
}
