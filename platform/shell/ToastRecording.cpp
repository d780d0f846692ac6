#include "platform/shell/ToastRecording.h"

namespace toast {

namespace {

int& liveRecordings() {
    static int count = 0;
    return count;
}

}  // namespace

ToastRecording::ToastRecording() {
    if (liveRecordings()++ == 0) shownToasts().clear();
}

ToastRecording::~ToastRecording() {
    if (--liveRecordings() == 0) shownToasts().clear();
}

void ToastRecording::record(ShownToast toast) {
    if (liveRecordings() > 0) shownToasts().push_back(std::move(toast));
}

std::vector<ShownToast>& shownToasts() {
    static std::vector<ShownToast> toasts;
    return toasts;
}

}  // namespace toast
