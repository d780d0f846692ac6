#pragma once
// Text helpers for URLs. Every operation answers absent for an absent text.
#include <map>
#include <optional>
#include <string>

class UrlUtil {
public:
    using Query = std::map<std::string, std::string>;

    // The part before the first "://"; absent when the text holds none.
    static std::optional<std::string> source(const std::optional<std::string>& text);
    // The part after the first "?", or the whole text when it holds none.
    static std::optional<std::string> queryString(const std::optional<std::string>& text);
    // The query split at "&" and "=", raw (nothing decoded); the later of two
    // equal keys wins, a piece without "=" is skipped.
    static std::optional<Query> getData(const std::optional<std::string>& text);
    // Percent-escapes, byte by byte of the UTF-8 form, every character that may
    // not stand in a URL: controls, space, non-ASCII, and " # % < > [ \ ] ^ ` { | }.
    static std::optional<std::string> encode(const std::optional<std::string>& text);
    // Replaces each "%" and two hex digits by its byte; absent when a "%" lacks
    // them or the escaped bytes are not UTF-8. "+" stays "+".
    static std::optional<std::string> decode(const std::optional<std::string>& text);
};
