#pragma once
// Desktop entries (the freedesktop.org desktop entry format) that declare
// the application, and the sandbox payment program, as the handlers of their
// URL schemes, so that opening a URL of such a scheme starts `fendaro URL`.
#include "platform/foundation/Bundle.h"

#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// The GApplication identifier; the application's desktop entry is named after it.
inline constexpr const char* kApplicationId = "org.fendaro.Fendaro";
// The URL types whose first schemes the application answers.
inline const std::vector<std::string> kReturnUrlTypes = {"Wechat", "Alipay"};

struct DesktopEntry {
    std::string name;
    std::string program;  // absolute path, given the URL as its one argument
    std::vector<std::string> schemes;
    bool noDisplay = false;
};

// The first scheme of each named URL type of the package's Info.plist, in the
// order of the names; a type that is missing or has no scheme is left out.
std::vector<std::string> firstUrlSchemes(const platform::Bundle& bundle, const std::vector<std::string>& typeNames);

// One argument of an Exec line: quoted when it holds a reserved character,
// with the string escapes of the file applied.
std::string execArgument(std::string_view argument);

// Scheme MIME types are written in lower case: GIO looks them up so.
std::string desktopEntryText(const DesktopEntry& entry);

}  // namespace desktop
