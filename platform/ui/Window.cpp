#include "platform/ui/Window.h"

#include "platform/ui/Application.h"

namespace ui {

// Like the windows of the platform the system came from, a new window stays
// hidden until it is made visible.
Window::Window(Rect frame) : View(frame) { setHidden(true); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (rootViewController_ && rootViewController_->isViewLoaded()) {
        auto oldView = rootViewController_->view();
        if (oldView->superview().get() == this) oldView->removeFromSuperview();
    }
    rootViewController_ = std::move(controller);
    if (!rootViewController_) return;
    auto rootView = rootViewController_->view();
    rootView->setFrame(bounds());
    rootView->setResizesWithSuperview(true);
    addSubview(rootView);
}

void Window::viewNeedsDisplay() const {
    if (needsDisplayHandler_) needsDisplayHandler_();
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::makeKeyAndVisible() {
    setHidden(false);
    auto self = std::static_pointer_cast<Window>(weak_from_this().lock());
    if (self) Application::shared().makeKey(self);
}

}  // namespace ui
