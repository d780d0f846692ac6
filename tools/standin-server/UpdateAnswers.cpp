#include "UpdateAnswers.h"

#include "SameSecret.h"

#include <string_view>

namespace standin {
namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

nlohmann::json updateCheckAnswer(const std::optional<std::string>& secretKey,
                                 const std::optional<std::string>& versionNo,
                                 const UpdateOffer& offer) {
    const bool keyMatches =
        offer.updateCheckKey && secretKey && sameSecret(*secretKey, *offer.updateCheckKey);
    if (!keyMatches || !versionNo || trimmed(*versionNo) == trimmed(offer.version)) {
        return nlohmann::json::object();
    }
    return {{"state", 1}, {"msg", offer.archiveUrl}};
}

}  // namespace standin
