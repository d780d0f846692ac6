/*
 * Posts the keyboard's show and hide notifications with its end frame packed as JSON. The frame
 * lies along the bottom of the application's screen bounds. rectFromJson reads that JSON back for
 * observers.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace ui {

nlohmann::json rectToJson(Rect rect) {
    return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

Rect rectFromJson(const nlohmann::json& value) {
    auto number = [&](const char* key) {
        auto found = value.find(key);
        // A missing or non-numeric field becomes 0, so {"x":5} reads as {5,0,0,0}.
        return found != value.end() && found->is_number() ? found->get<double>() : 0.0;
    };
    if (!value.is_object()) return {};
    return {number("x"), number("y"), number("width"), number("height")};
}

Keyboard& Keyboard::shared() {
    // A single process-wide keyboard holds the visibility and height.
    static Keyboard keyboard;
    return keyboard;
}

Rect Keyboard::frame() const {
    Rect screen = Application::shared().screenBounds();
    // Worked example: with a 375 by 667 screen and the default height of 216, the frame is {0,
    // 451, 375, 216}.
    return {0, screen.height - height_, screen.width, height_};
}

void Keyboard::show() {
    visible_ = true;
    platform::NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification, this,
                                                       {{kKeyboardFrameEndUserInfoKey, rectToJson(frame())}});
}

// On its way down the keyboard ends just below the screen.
void Keyboard::hide() {
    // Hiding an already hidden keyboard posts nothing, so observers never get a will-hide
    // notification twice in a row.
    if (!visible_) return;
    visible_ = false;
    Rect below = frame();
    // In the example above the end frame becomes {0, 667, 375, 216}, with its top at the screen's
    // bottom edge.
    below.y += below.height;
    platform::NotificationCenter::defaultCenter().post(kKeyboardWillHideNotification, this,
                                                       {{kKeyboardFrameEndUserInfoKey, rectToJson(below)}});
}

}  // namespace ui
