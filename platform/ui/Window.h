#pragma once
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace ui {

using WindowLevel = double;
inline constexpr WindowLevel kWindowLevelNormal = 0;
inline constexpr WindowLevel kWindowLevelAlert = 2000;

class Window : public View {
public:
    explicit Window(Rect frame);

    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // Puts the controller's view into the window, filling it.
    void setRootViewController(std::shared_ptr<ViewController> controller);

    WindowLevel windowLevel() const { return level_; }
    void setWindowLevel(WindowLevel level) { level_ = level; }

    bool isKeyWindow() const;
    void makeKeyAndVisible();

private:
    std::shared_ptr<ViewController> rootViewController_;
    WindowLevel level_ = kWindowLevelNormal;
};

}  // namespace ui
