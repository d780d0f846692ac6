#pragma once
// Records the keyboard will-show and will-hide notifications, in order, and
// leaves the shared keyboard down for the next test.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"

#include <string>
#include <vector>

namespace fendaro::test {

class KeyboardRecorder {
public:
    KeyboardRecorder() {
        ui::Keyboard::shared() = ui::Keyboard();
        auto& center = platform::NotificationCenter::defaultCenter();
        center.addObserver(this, ui::kKeyboardWillShowNotification, [this](auto&) { events.push_back("show"); });
        center.addObserver(this, ui::kKeyboardWillHideNotification, [this](auto&) { events.push_back("hide"); });
    }
    ~KeyboardRecorder() {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ui::Keyboard::shared() = ui::Keyboard();
    }
    KeyboardRecorder(const KeyboardRecorder&) = delete;
    KeyboardRecorder& operator=(const KeyboardRecorder&) = delete;

    std::vector<std::string> events;
};

}  // namespace fendaro::test
