/*
 * Produces the text of a desktop entry file. firstUrlSchemes reads scheme names from the bundle's
 * Info dictionary, execArgument quotes the program path for the Exec key, and desktopEntryText
 * assembles the keys, passing string values through escapedValue so that each stays on one line.
 */
#include "platform/desktop/DesktopEntry.h"

#include "platform/foundation/AsciiText.h"

#include <algorithm>
#include <cctype>

namespace desktop {
namespace {

bool isReservedInExec(char c) {
    // Any of these characters makes execArgument wrap the whole argument in double quotes.
    return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}

// A string value keeps to one line; a backslash opens an escape.
std::string escapedValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

}  // namespace

std::vector<std::string> firstUrlSchemes(const platform::Bundle& bundle, const std::vector<std::string>& typeNames) {
    std::vector<std::string> schemes;
    const auto types = bundle.objectForInfoDictionaryKey("CFBundleURLTypes");
    if (!types || !types->is_array()) return schemes;
    for (const auto& name : typeNames) {
        for (const auto& type : *types) {
            // Only the first type with a matching name is examined, even when its schemes are
            // unusable; for the names {"Wechat", "Alipay"} and a dictionary with only an Alipay
            // type, the result holds one scheme.
            if (!type.is_object() || type.value("CFBundleURLName", nlohmann::json()) != name) continue;
            const auto found = type.find("CFBundleURLSchemes");
            if (found != type.end() && found->is_array() && !found->empty() && found->front().is_string() &&
                !found->front().get_ref<const std::string&>().empty()) {
                schemes.push_back(found->front().get<std::string>());
            }
            break;
        }
    }
    return schemes;
}

std::string execArgument(std::string_view argument) {
    std::string quoted;
    for (char c : argument) {
        // A % is always doubled; the quote, backtick, dollar and backslash take a backslash. The
        // result is escaped again as a string value, so a backslash in the path ends up as four.
        if (c == '%') quoted += "%%";
        else if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += std::string("\\") + c;
        else quoted += c;
    }
    // An empty argument is quoted so that it still counts as one argument.
    const bool needsQuotes = argument.empty() || std::any_of(argument.begin(), argument.end(), isReservedInExec);
    return escapedValue(needsQuotes ? "\"" + quoted + "\"" : quoted);
}

std::string desktopEntryText(const DesktopEntry& entry) {
    std::string mimeTypes;
    for (const auto& scheme : entry.schemes) mimeTypes += "x-scheme-handler/" + platform::asciiLowerCase(scheme) + ";";
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + escapedValue(entry.name) + "\n";
    text += "Exec=" + execArgument(entry.program) + " %u\n";
    text += "Terminal=false\n";
    if (entry.noDisplay) text += "NoDisplay=true\n";
    if (!mimeTypes.empty()) text += "MimeType=" + mimeTypes + "\n";
    return text;
}

}  // namespace desktop
