#pragma once
// Keeps the alerts shown while a recording lives, for tests to read and to tap.
#include "platform/ui/AlertView.h"

#include <memory>
#include <vector>

namespace ui {

class AlertRecording {
public:
    // Starts with no alert kept; recordings may nest and share one list.
    AlertRecording();
    ~AlertRecording();
    AlertRecording(const AlertRecording&) = delete;
    AlertRecording& operator=(const AlertRecording&) = delete;
};

// The alerts kept by the live recording, oldest first; empty without one.
std::vector<std::shared_ptr<AlertView>>& shownAlerts();

}  // namespace ui
