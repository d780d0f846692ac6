#pragma once
// The stand-in update server's answer to an update check.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace standin {

struct UpdateOffer {
    std::string version;                        // the version the server offers
    std::string archiveUrl;                     // where that version's archive lies
    std::optional<std::string> updateCheckKey;  // no key: every check is refused
};

// {"state": 1, "msg": <archive address>} when the key matches and the asked
// version differs from the offered one; {} otherwise. Versions are compared
// without surrounding white space, since a `version` file often ends with a
// line break and an update must not be offered again once it is installed.
nlohmann::json updateCheckAnswer(const std::optional<std::string>& secretKey,
                                 const std::optional<std::string>& versionNo,
                                 const UpdateOffer& offer);

}  // namespace standin
