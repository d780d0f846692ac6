/*
 * Reads Info.plist values from the package folder. A localised InfoPlist.strings table is checked
 * before the file itself. Each strings table is parsed as a property list first and as the quoted
 * text form when that fails, and libplist nodes are turned into JSON by recursion. The main bundle
 * is a function-local static built on first use; setMainPath later replaces its folder. Every
 * lookup reads the files again, because nothing is cached.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/JsonReading.h"

#include <glib.h>
#include <plist/plist.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Serialises calls to setMainPath that write the main bundle's folder.
std::mutex mainPathMutex;

// Prefers a package subfolder beside the executable and falls back to the executable's own folder.
// If the link cannot be read, the parent is empty, so "package" is looked up relative to the
// working directory, and otherwise the empty string is returned.
std::string defaultPackageFolder() {
    std::error_code code;
    auto executableFolder = std::filesystem::read_symlink("/proc/self/exe", code).parent_path();
    auto beside = executableFolder / "package";
    return std::filesystem::is_directory(beside, code) ? beside.string() : executableFolder.string();
}

// Declared ahead because dictionaryToJson and arrayToJson recurse through it for nested nodes.
nlohmann::json toJson(plist_t node);

nlohmann::json dictionaryToJson(plist_t node) {
    nlohmann::json object = nlohmann::json::object();
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    // libplist signals the end of iteration by leaving key null. Each key is a heap copy, freed
    // after use, and the iterator is released with free.
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (!key) break;
        object[key] = toJson(value);
        free(key);
    }
    free(it);
    return object;
}

nlohmann::json arrayToJson(plist_t node) {
    nlohmann::json array = nlohmann::json::array();
    for (uint32_t i = 0; i < plist_array_get_size(node); ++i) array.push_back(toJson(plist_array_get_item(node, i)));
    return array;
}

nlohmann::json stringToJson(plist_t node) {
    char* text = nullptr;
    plist_get_string_val(node, &text);
    // A string node without a value becomes "" rather than JSON null.
    nlohmann::json value = text ? text : "";
    free(text);
    return value;
}

nlohmann::json toJson(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: return dictionaryToJson(node);
    case PLIST_ARRAY: return arrayToJson(node);
    case PLIST_STRING: return stringToJson(node);
    case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return flag != 0;
    }
    case PLIST_UINT: {
        uint64_t number = 0;
        plist_get_uint_val(node, &number);
        return number;
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return number;
    }
    // Any other node type, such as date or data, becomes JSON null, so the key still exists but
    // holds no value.
    default: return nullptr;
    }
}

// An XML or binary property list whose top level is a dictionary.
std::optional<nlohmann::json> readPlistDictionary(const std::string& bytes) {
    // plist_from_memory takes a 32-bit length, so larger input is refused rather than truncated.
    // Empty input is refused before parsing.
    if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    // Frees the tree on every return below. dictionaryToJson copies everything into JSON before
    // that happens.
    std::unique_ptr<void, decltype(&plist_free)> owner(root, &plist_free);
    if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    return dictionaryToJson(root);
}

// The text form of a .strings file: "key" = "value"; pairs with C comments.
class StringsParser {
public:
    // Holds only a view, so the text must outlive the parser. pos_ is never reset, so parse works
    // once per instance.
    explicit StringsParser(std::string_view text) : text_(text) {}

    std::optional<nlohmann::json> parse() {
        nlohmann::json table = nlohmann::json::object();
        for (skipSpace(); pos_ < text_.size(); skipSpace()) {
            auto key = quoted();
            skipSpace();
            if (!key || !take('=')) return std::nullopt;
            skipSpace();
            auto value = quoted();
            skipSpace();
            if (!value || !take(';')) return std::nullopt;
            table[*key] = *value;
        }
        return table;
    }

private:
    bool take(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    // Loops because whitespace and comments may alternate. A line comment stops at its newline,
    // which the next pass skips. An unterminated block comment consumes the rest of the text.
    void skipSpace() {
        for (;;) {
            while (pos_ < text_.size() && g_ascii_isspace(text_[pos_])) ++pos_;
            if (text_.substr(pos_, 2) == "//") {
                pos_ = std::min(text_.find('\n', pos_), text_.size());
            } else if (text_.substr(pos_, 2) == "/*") {
                auto end = text_.find("*/", pos_ + 2);
                pos_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else {
                return;
            }
        }
    }

    std::optional<std::string> quoted() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            // A backslash copies the next character through unescape, so \" puts a quote into the
            // string. A backslash at the very end stays literal, after which the missing closing
            // quote fails the string.
            if (c == '\\' && pos_ < text_.size()) c = unescape(text_[pos_++]);
            out.push_back(c);
        }
        return take('"') ? std::optional(out) : std::nullopt;
    }

    // Only n, t and r are translated; any other escaped character stands for itself.
    static char unescape(char c) {
        switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'r': return '\r';
        default: return c;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<nlohmann::json> readStringsTable(const std::string& path) {
    auto bytes = files::readAll(path);
    if (!bytes) return std::nullopt;
    if (auto table = readPlistDictionary(*bytes)) return table;
    // The text form is UTF-8, or UTF-16 with a byte-order mark as Xcode writes it.
    auto text = decodeUtf8(*bytes);
    if (!text) {
        gsize written = 0;
        g_autofree gchar* converted =
            g_convert(bytes->data(), static_cast<gssize>(bytes->size()), "UTF-8", "UTF-16", nullptr, &written, nullptr);
        if (!converted) return std::nullopt;
        text = std::string(converted, written);
    }
    // A UTF-8 byte-order mark would otherwise make the first quoted() fail, because skipSpace does
    // not skip it.
    if (text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
    return StringsParser(*text).parse();
}

// Folder names to try, most preferred first: "zh_CN.UTF-8" gives zh_CN, zh-CN, zh.
std::vector<std::string> localisationFolders() {
    std::vector<std::string> names;
    for (const gchar* const* name = g_get_language_names(); *name; ++name) {
        std::string language = *name;
        // Skips the locale-neutral names and variants carrying an encoding or modifier, since the
        // shorter forms follow in the list anyway.
        if (language == "C" || language == "POSIX" || language.find_first_of(".@") != std::string::npos) continue;
        names.push_back(language + ".lproj");
        std::string dashed = language;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        if (dashed != language) names.push_back(dashed + ".lproj");
    }
    // Base.lproj is always tried last, after every user language.
    names.push_back("Base.lproj");
    return names;
}

std::optional<nlohmann::json> localisedValue(const std::string& packageFolder, const std::string& key) {
    for (const auto& folder : localisationFolders()) {
        auto table = readStringsTable(joinPath(joinPath(packageFolder, folder), "InfoPlist.strings"));
        // The first folder whose table holds the key wins. Missing or unparsable tables are passed
        // over.
        if (table && table->contains(key)) return (*table)[key];
    }
    return std::nullopt;
}

}  // namespace

Bundle& Bundle::main() {
    static Bundle bundle(defaultPackageFolder());
    return bundle;
}

void Bundle::setMainPath(const std::string& packageFolder) {
    std::lock_guard lock(mainPathMutex);
    main().path_ = packageFolder;
}

Bundle::Bundle(std::string packageFolder) : path_(std::move(packageFolder)) {}

// A localised value shadows Info.plist entirely. A missing file, a top level that is not a
// dictionary, and a missing key all give nullopt.
std::optional<nlohmann::json> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (auto localised = localisedValue(path_, key)) return localised;
    auto bytes = files::readAll(joinPath(path_, "Info.plist"));
    if (!bytes) return std::nullopt;
    auto info = readPlistDictionary(*bytes);
    if (!info || !info->contains(key)) return std::nullopt;
    return (*info)[key];
}

std::optional<std::string> Bundle::stringForInfoDictionaryKey(const std::string& key) const {
    auto value = objectForInfoDictionaryKey(key);
    // Values of other JSON types, such as numbers or arrays, are reported as absent rather than
    // converted.
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace platform
