/*
 * Stores the progress value clamped to the range from 0 to 1.
 */
#include "platform/ui/ProgressView.h"

namespace ui {

void ProgressView::setProgress(float progress) {
    // Worked examples: 1.5 becomes 1, -0.2 becomes 0, and NaN fails both tests and becomes 0.
    float pinned = progress > 1 ? 1 : (progress > 0 ? progress : 0);
    if (pinned == progress_) return;
    progress_ = pinned;
    setNeedsDisplay();
}

}  // namespace ui
