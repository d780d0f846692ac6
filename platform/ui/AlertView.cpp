/*
 * Keeps a single process-wide presenter and observer list for alerts. show() marks an alert
 * visible, tells the observers and then the presenter. A tap closes a visible alert and tells its
 * delegate, which is held weakly.
 */
#include "platform/ui/AlertView.h"

namespace ui {

namespace {

AlertView::Presenter& presenterSlot() {
    // An empty presenter means that show() presents nothing and only the observers hear of it.
    static AlertView::Presenter presenter;
    return presenter;
}

}  // namespace

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::string buttonTitle)
    : title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)),
      buttonTitle_(std::move(buttonTitle)) {}

void AlertView::show() {
    visible_ = true;
    auto self = weak_from_this().lock();
    if (!self) return;  // only alerts held by a shared pointer can stay on screen
    // Observers such as AlertRecording see the alert before the presenter gets it.
    showObservers().notify(self);
    if (presenterSlot()) presenterSlot()(self);
}

void AlertView::tapButton(long index) {
    if (!visible_) return;
    // Keeps the alert alive in case the delegate drops the last reference to it during the
    // callback.
    auto keepAlive = weak_from_this().lock();
    // The alert is marked closed before the delegate runs, so a second tap during the callback is
    // ignored.
    visible_ = false;
    if (auto delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(*this, index);
}

void AlertView::setPresenter(Presenter presenter) { presenterSlot() = std::move(presenter); }

AlertView::ShowObservers& AlertView::showObservers() {
    static ShowObservers observers;
    return observers;
}

}  // namespace ui
