#pragma once
// A text that a page posted to the bridge channel, read no further than its
// reader asks. Any frame of the page can post, and most of what it posts is
// refused on its first characters: that must cost no copy of the rest, however
// large it is.
#include <cstddef>
#include <string>
#include <string_view>

class ScriptMessage {
public:
    virtual ~ScriptMessage() = default;

    // The whole text takes at least this many bytes in UTF-8; known without
    // reading it.
    virtual std::size_t leastSize() const = 0;
    // The first `count` characters in UTF-8, fewer when the text is shorter.
    // A character is a byte or a UTF-16 unit, as the engine holds the text:
    // an ASCII prefix reads the same either way. Not text at all: empty.
    virtual std::string head(std::size_t count) const = 0;
    // The whole text in UTF-8, read once.
    virtual std::string_view text() = 0;
};
