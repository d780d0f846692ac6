#pragma once
// Toasts are kept only while a recording lives, for tests to read: the running
// application shows a toast and forgets it, however many an update shows.
#include "platform/ui/View.h"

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

    static void record(ShownToast toast);
};

// The toasts kept by the live recording; empty without one.
std::vector<ShownToast>& shownToasts();

}  // namespace toast
