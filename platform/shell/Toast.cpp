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
    shownToasts().push_back({view, text});
    if (presenterSlot()) presenterSlot()(view, text);
}

std::vector<ShownToast>& shownToasts() {
    static std::vector<ShownToast> toasts;
    return toasts;
}

void setPresenter(Presenter presenter) { presenterSlot() = std::move(presenter); }

}  // namespace toast
