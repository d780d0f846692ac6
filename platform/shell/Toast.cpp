/*
 * Shows a toast for a view. Each toast is first reported to the process-wide observers and then
 * given to the presenter the host set, when there is one.
 */
#include "platform/shell/Toast.h"

namespace toast {

namespace {

Presenter& presenterSlot() {
    static Presenter presenter;
    return presenter;
}

}  // namespace

void showToast(const std::shared_ptr<ui::View>& view, const std::string& text) {
    if (!view) return;
    // Observers hear of the toast even when no presenter is set.
    showObservers().notify(view, text);
    if (presenterSlot()) presenterSlot()(view, text);
}

void setPresenter(Presenter presenter) { presenterSlot() = std::move(presenter); }

ShowObservers& showObservers() {
    static ShowObservers observers;
    return observers;
}

}  // namespace toast
