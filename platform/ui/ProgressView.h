#pragma once
#include "platform/ui/View.h"

namespace ui {

enum class ProgressViewStyle { Default, Bar };

// A progress bar; its value lies between 0 and 1.
class ProgressView : public View {
public:
    explicit ProgressView(Rect frame = {}, ProgressViewStyle style = ProgressViewStyle::Default)
        : View(frame), style_(style) {}

    ProgressViewStyle progressViewStyle() const { return style_; }
    float progress() const { return progress_; }
    // Values outside 0...1 are pinned to the nearer end.
    void setProgress(float progress);

private:
    ProgressViewStyle style_;
    float progress_ = 0;
};

}  // namespace ui
