#include "platform/ui/ProgressView.h"

namespace ui {

void ProgressView::setProgress(float progress) { progress_ = progress > 1 ? 1 : (progress > 0 ? progress : 0); }

}  // namespace ui
