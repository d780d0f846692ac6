/*
 * Counts the live recordings in one process-wide counter. Only the outermost recording adds the
 * show observer and empties the list when it starts and when it ends. Nested recordings only
 * change the count.
 */
#include "platform/ui/AlertRecording.h"

#include <optional>
#include <utility>

namespace ui {

namespace {

int liveRecordings = 0;
std::optional<AlertView::ShowObservers::Token> observer;

}  // namespace

AlertRecording::AlertRecording() {
    // Nesting example: the first recording takes the count from 0 to 1 and subscribes. A second
    // one only raises the count to 2.
    if (liveRecordings++ > 0) return;
    shownAlerts().clear();
    observer = AlertView::showObservers().add(
        [](const std::shared_ptr<AlertView>& alert) { shownAlerts().push_back(alert); });
}

AlertRecording::~AlertRecording() {
    if (--liveRecordings > 0) return;
    // Clearing the stored token here lets the next outermost recording add a new observer.
    AlertView::showObservers().remove(*std::exchange(observer, std::nullopt));
    shownAlerts().clear();
}

std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
    static std::vector<std::shared_ptr<AlertView>> alerts;
    return alerts;
}

}  // namespace ui
