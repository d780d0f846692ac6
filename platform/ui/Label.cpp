/*
 * Label setters store a new value and ask for a redraw only when the value really changes.
 */
#include "platform/ui/Label.h"

namespace ui {

void Label::setText(std::optional<std::string> text) {
    // Setting the same text again, or nothing again, causes no redraw.
    if (text == text_) return;
    text_ = std::move(text);
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    setNeedsDisplay();
}

void Label::setTextColor(Color color) {
    if (color == textColor_) return;
    textColor_ = color;
    setNeedsDisplay();
}

// An empty string, a clear colour or a hidden label all count as no visible text.
bool Label::isTextVisible() const { return text_ && !text_->empty() && textColor_.alpha > 0 && !isHidden(); }

}  // namespace ui
