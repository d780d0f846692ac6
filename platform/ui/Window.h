#pragma once
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <functional>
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

    // The host that shows the window hears every setNeedsDisplay of its views
    // here, so that it redraws on a change instead of polling the model. The
    // handler runs inside the change: it should only schedule the redraw.
    void setNeedsDisplayHandler(std::function<void()> handler) { needsDisplayHandler_ = std::move(handler); }
    void viewNeedsDisplay() const;

private:
    std::shared_ptr<ViewController> rootViewController_;
    std::function<void()> needsDisplayHandler_;
    WindowLevel level_ = kWindowLevelNormal;
};

}  // namespace ui
