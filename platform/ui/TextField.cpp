/*
 * Tracks one process-wide keyboard focus shared by all text fields and drives the shared keyboard
 * from it. Gaining focus shows the keyboard. Resigning focus, or destroying the focused field,
 * hides it. The text edits keep a byte-based selection that every edit collapses to a caret.
 */
#include "platform/ui/TextField.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The field holding the focus. The raw pointer identifies it while it is
// being destroyed, when its weak reference has already expired.
struct Focus {
    // Weak, so a field that is destroyed no longer counts as focused.
    std::weak_ptr<TextField> field;
    const TextField* raw = nullptr;
};

Focus& focus() {
    static Focus current;
    return current;
}

}  // namespace

TextField::~TextField() {
    // During destruction the weak reference has already expired, which is why raw is compared
    // directly rather than calling isFirstResponder().
    if (focus().raw != this) return;
    focus() = {};
    Keyboard::shared().hide();
}

void TextField::setText(std::string text) {
    text_ = std::move(text);
    // The caret goes to the end: after setting "abc" the selection starts at 3 with length 0.
    selectionStart_ = text_.size();
    selectionLength_ = 0;
    setNeedsDisplay();
}

// The selection is kept within the text by every edit here, so substr stays in range.
std::string TextField::selectedText() const { return text_.substr(selectionStart_, selectionLength_); }

void TextField::selectAll(const void* /*sender*/) {
    selectionStart_ = 0;
    selectionLength_ = text_.size();
    setNeedsDisplay();
}

void TextField::insertText(const std::string& typed) {
    // Worked example: "hello" with selection start 1 and length 3 ("ell"), typing "a", gives "hao"
    // with the caret at 2.
    text_.replace(selectionStart_, selectionLength_, typed);
    selectionStart_ += typed.size();
    selectionLength_ = 0;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    setNeedsDisplay();
}

bool TextField::becomeFirstResponder() {
    if (!window()) return false;
    // Asking again while already focused does not post the keyboard notification a second time.
    if (isFirstResponder()) return true;
    // Casts the view's shared pointer down, so the focus can hold a typed weak reference; this
    // needs the field to be owned by a shared pointer.
    auto self = std::static_pointer_cast<TextField>(shared_from_this());
    auto previous = focus().field.lock();
    // The previous field loses the focus without resigning, so the keyboard stays up. show() below
    // still posts will-show again.
    focus() = {self, this};
    // Both fields are redrawn so that the focus appearance moves from one to the other.
    if (previous) previous->setNeedsDisplay();
    setNeedsDisplay();
    Keyboard::shared().show();
    return true;
}

bool TextField::isFirstResponder() const { return focus().raw == this && !focus().field.expired(); }

bool TextField::resignFirstResponder() {
    // Resigning while not focused succeeds and changes nothing, including the keyboard.
    if (!isFirstResponder()) return true;
    focus() = {};
    setNeedsDisplay();
    Keyboard::shared().hide();
    return true;
}

bool TextField::pressReturn() {
    if (!isFirstResponder()) return false;
    auto answerer = delegate();
    // Without a delegate the answer is false.
    return answerer ? answerer->textFieldShouldReturn(*this) : false;
}

// Empty when no field holds the focus or the focused field has been destroyed.
std::shared_ptr<TextField> TextField::currentFirstResponder() { return focus().field.lock(); }

}  // namespace ui
