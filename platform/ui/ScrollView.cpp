#include "platform/ui/ScrollView.h"

namespace ui {

// A delegate that puts the offset back (a scroll lock) would otherwise be told
// of its own correction again and again.
void ScrollView::setContentOffset(Point offset, bool /*animated*/) {
    if (offset == contentOffset_) return;
    contentOffset_ = offset;
    setNeedsDisplay();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

}  // namespace ui
