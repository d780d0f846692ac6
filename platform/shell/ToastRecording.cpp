/*
 * Records shown toasts while at least one ToastRecording is alive. Nested recordings share one
 * observer and one list, so an inner recording sees the outer one's toasts, and only the last one
 * destroyed clears the list.
 */
#include "platform/shell/ToastRecording.h"

#include <optional>
#include <utility>

namespace toast {

namespace {

int liveRecordings = 0;
std::optional<ShowObservers::Token> observer;

}  // namespace

ToastRecording::ToastRecording() {
    // Only the first live recording clears the list and adds the observer; later ones count
    // themselves and share it.
    if (liveRecordings++ > 0) return;
    shownToasts().clear();
    observer = showObservers().add(
        [](const std::shared_ptr<ui::View>& view, const std::string& text) { shownToasts().push_back({view, text}); });
}

ToastRecording::~ToastRecording() {
    // The observer stays until the last recording ends; then it is removed and the list emptied.
    if (--liveRecordings > 0) return;
    showObservers().remove(*std::exchange(observer, std::nullopt));
    shownToasts().clear();
}

std::vector<ShownToast>& shownToasts() {
    static std::vector<ShownToast> toasts;
    return toasts;
}

}  // namespace toast
