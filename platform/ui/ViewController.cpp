#include "platform/ui/ViewController.h"

#include "platform/ui/Application.h"

namespace ui {

// A loadView override that sets no view still gets a plain screen-sized view before viewDidLoad
// runs.
std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) setView(std::make_shared<View>(Application::shared().screenBounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() { setView(std::make_shared<View>(Application::shared().screenBounds())); }

}  // namespace ui
