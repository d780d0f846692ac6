#pragma once
// The application object: its windows, the key window and the screen.
#include "platform/ui/Window.h"

#include <memory>
#include <vector>

namespace ui {

class Application {
public:
    static Application& shared();

    Rect screenBounds() const { return screenBounds_; }
    void setScreenBounds(Rect bounds) { screenBounds_ = bounds; }

    // Windows in the order they were made visible.
    const std::vector<std::weak_ptr<Window>>& windows() const { return windows_; }
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }

    void makeKey(const std::shared_ptr<Window>& window);
    void addWindow(const std::shared_ptr<Window>& window);

private:
    Rect screenBounds_{0, 0, 375, 667};
    std::vector<std::weak_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
};

}  // namespace ui
