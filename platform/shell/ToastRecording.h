#pragma once
// Keeps the toasts shown while a recording lives, for tests to read.
#include "platform/shell/Toast.h"

#include <memory>
#include <string>
#include <vector>

namespace toast {

struct ShownToast {
    std::weak_ptr<ui::View> view;
    std::string text;
};

class ToastRecording {
public:
    // Starts with no toast kept; recordings may nest and share one list.
    ToastRecording();
    ~ToastRecording();
    ToastRecording(const ToastRecording&) = delete;
    ToastRecording& operator=(const ToastRecording&) = delete;
};

// The toasts kept by the live recording; empty without one.
std::vector<ShownToast>& shownToasts();

}  // namespace toast
