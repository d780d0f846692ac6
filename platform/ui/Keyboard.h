#pragma once
// The on-screen keyboard. Showing it (a text field or, in the desktop host, an
// editable page element taking the focus) posts the will-show notification,
// hiding it the will-hide one, through the default notification centre. The
// end frame is in screen (window) coordinates, along the bottom of the screen.
#include "platform/ui/Geometry.h"

#include <nlohmann/json.hpp>

namespace ui {

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

// A rectangle in notification user information: {"x":..,"y":..,"width":..,"height":..}.
nlohmann::json rectToJson(Rect rect);
Rect rectFromJson(const nlohmann::json& value);  // zero rectangle for anything else

class Keyboard {
public:
    static constexpr double kDefaultHeight = 216;

    static Keyboard& shared();

    bool isVisible() const { return visible_; }
    // The height the keyboard takes when it is next shown (another layout, say).
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    // The frame it has (or would have) on the application's screen.
    Rect frame() const;

    // Posts will-show with the end frame, also when already visible.
    void show();
    // Posts will-hide when visible; nothing otherwise.
    void hide();

private:
    bool visible_ = false;
    double height_ = kDefaultHeight;
};

}  // namespace ui
