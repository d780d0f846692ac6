#pragma once
// A one-line text field. Becoming first responder brings the keyboard up;
// resigning takes it down unless another field takes the focus over.
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class TextField;

enum class TextBorderStyle : int { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class KeyboardType : int { Default = 0, AsciiCapable = 1, NumbersAndPunctuation = 2, URL = 3 };
enum class ReturnKeyType : int { Default = 0, Go = 1 };

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // The Return key was pressed; the answer is the field's to act on.
    virtual bool textFieldShouldReturn(TextField& /*textField*/) { return true; }
};

class TextField : public View {
public:
    using View::View;
    ~TextField() override;

    const std::string& text() const { return text_; }
    // Replaces the text; the selection is cleared.
    void setText(std::string text);
    // The selected part of the text (empty when nothing is selected).
    std::string selectedText() const;
    void selectAll(const void* sender);
    // Typing: replaces the selection, or appends when nothing is selected.
    void insertText(const std::string& typed);

    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

    // Needs a window; the field that held the focus before gives it up.
    bool becomeFirstResponder();
    bool canBecomeFirstResponder() const override { return true; }
    bool isFirstResponder() const override;
    bool resignFirstResponder() override;

    // The user presses Return: the delegate's answer, false without a delegate
    // or when the field has no keyboard.
    bool pressReturn();

    // The field holding the focus, if any.
    static std::shared_ptr<TextField> currentFirstResponder();

private:
    std::string text_;
    std::size_t selectionStart_ = 0, selectionLength_ = 0;  // bytes
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace ui
