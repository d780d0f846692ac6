/*
 * A view with a scroll switch, a content offset and a weakly held delegate. Every change of the
 * offset, whatever caused it, reaches the delegate. Subclasses can override the scroll switch to
 * pass it on further.
 */
#pragma once
#include "platform/ui/View.h"

#include <memory>

namespace ui {

class ScrollView;

// Receives offset changes. The default does nothing, so a delegate needs to override only what it
// uses.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
};

class ScrollView : public View {
public:
    using View::View;

    bool isScrollEnabled() const { return scrollEnabled_; }
    // Virtual, so WebScrollView can also pass the switch on to its engine.
    virtual void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly: once the delegate is destroyed, offset changes reach no one.
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    Point contentOffset() const { return contentOffset_; }
    // Moves the content and tells the delegate, whoever moved it.
    void setContentOffset(Point offset, bool animated = false);

private:
    bool scrollEnabled_ = true;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    // Starts at the origin (0,0).
    Point contentOffset_;
};

}  // namespace ui
