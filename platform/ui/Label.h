#pragma once
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace ui {

enum class TextAlignment { Left, Center, Right };

// A line of text. Until a colour is set it draws in black; a clear colour hides the text.
class Label : public View {
public:
    using View::View;

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    Color textColor() const { return textColor_; }
    void setTextColor(Color color);
    // Whether the text shows at all: there is some and its colour is not clear.
    bool isTextVisible() const;

private:
    std::optional<std::string> text_;
    TextAlignment alignment_ = TextAlignment::Left;
    Color textColor_ = Color::black();
};

}  // namespace ui
