#pragma once
#include "platform/ui/View.h"

#include <memory>

namespace ui {

// A view controller with lazy view loading: the first call of view() runs
// loadView() and then viewDidLoad().
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    virtual ~ViewController() = default;

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void didReceiveMemoryWarning() {}
    virtual void viewDidUnload() {}
    virtual bool shouldAutorotateToInterfaceOrientation(long orientation) { return orientation == 1; }

protected:
    void setView(std::shared_ptr<View> view) {
        view_ = std::move(view);
        if (view_) view_->viewController_ = weak_from_this();
    }

private:
    std::shared_ptr<View> view_;
};

}  // namespace ui
