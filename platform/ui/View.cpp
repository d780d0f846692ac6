/*
 * Keeps the view tree: frames and look flags, subviews held back to front with weak parent links,
 * and conversion between view and window coordinates. Changes that alter what is shown call
 * setNeedsDisplay, which walks up to the window and notifies it; a detached view notifies nobody.
 * A size change is passed to children that resize with their superview, which may cascade further
 * down. Attaching first detaches the view from any old parent and refuses the view itself or any
 * ancestor, so the tree stays acyclic.
 */
#include "platform/ui/View.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {

// A scroll view shows its content moved by the content offset.
Point contentShift(const View* view) {
    if (auto* scrollView = dynamic_cast<const ScrollView*>(view)) return scrollView->contentOffset();
    return {};
}

// The offset of `view`'s origin in the coordinates of its window (or of its
// topmost ancestor when it is in no window).
Point originInWindow(const View* view) {
    Point origin;
    // Frame origins are summed upward, each parent's scroll offset subtracted, stopping at a
    // Window, whose own frame is not counted; e.g. a child at (10,20) in a scroll view at (0,0)
    // with offset (0,50) lies at (10,-30).
    for (const View* v = view; v != nullptr && dynamic_cast<const Window*>(v) == nullptr;) {
        origin.x += v->frame().x;
        origin.y += v->frame().y;
        auto parent = v->superview();
        if (parent) {
            Point shift = contentShift(parent.get());
            origin.x -= shift.x;
            origin.y -= shift.y;
        }
        v = parent.get();
    }
    return origin;
}

}  // namespace

View::View(Rect frame) : frame_(frame) {}

View::~View() = default;

void View::setFrame(Rect frame) {
    Size oldSize = frame_.size();
    if (frame != frame_) setNeedsDisplay();
    frame_ = frame;
    // Only a change of size reaches the children; a move alone does not.
    if (oldSize == frame.size()) return;
    auto children = subviews_;  // a child may move itself while it resizes
    for (auto& child : children) child->superviewBoundsChanged(oldSize, frame.size());
}

void View::setBackgroundColor(std::optional<Color> color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = color;
    setNeedsDisplay();
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    setNeedsDisplay();
}

void View::setUserInteractionEnabled(bool on) {
    if (on == userInteractionEnabled_) return;
    userInteractionEnabled_ = on;
    setNeedsDisplay();
}

Layer& View::layer() {
    // Redraw is requested whenever the layer is handed out for writing, even if nothing is then
    // written.
    setNeedsDisplay();
    return layer_;
}

void View::setNeedsDisplay() const {
    if (auto shownIn = window()) shownIn->viewNeedsDisplay();
}

void View::superviewBoundsChanged(Size oldSize, Size newSize) {
    if (!resizesWithSuperview_) return;
    Rect resized = frame_;
    // The child's size changes by the same amount as the parent's, clamped at zero; e.g. width 100
    // with the parent going 320 to 300 gives 80.
    resized.width = std::max(0.0, frame_.width + newSize.width - oldSize.width);
    resized.height = std::max(0.0, frame_.height + newSize.height - oldSize.height);
    setFrame(resized);
}

void View::addSubview(const std::shared_ptr<View>& view) { attach(view, false); }

void View::insertSubviewAtBack(const std::shared_ptr<View>& view) { attach(view, true); }

void View::attach(const std::shared_ptr<View>& view, bool atBack) {
    if (!view || view.get() == this) return;
    for (auto* ancestor = this; ancestor != nullptr; ancestor = ancestor->superview().get()) {
        if (ancestor == view.get()) return;  // would make a cycle
    }
    // Re-adding to the same parent also detaches first, so it just moves the view to the front or
    // back.
    view->removeFromSuperview();
    if (atBack) {
        subviews_.insert(subviews_.begin(), view);
    } else {
        subviews_.push_back(view);
    }
    // The parent link is weak so parent and child do not own each other.
    view->superview_ = weak_from_this();
    setNeedsDisplay();
}

void View::removeFromSuperview() {
    auto parent = superview_.lock();
    superview_.reset();
    if (!parent) return;
    // The parent's list may hold the only owning reference, so erasing it could destroy this view
    // mid-call.
    auto keepAlive = weak_from_this().lock();
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const std::shared_ptr<View>& v) { return v.get() == this; }),
                   siblings.end());
    parent->setNeedsDisplay();
}

std::shared_ptr<Window> View::window() const {
    // A Window answers itself; otherwise the window link set on a window's root view answers for
    // its whole subtree.
    for (const View* v = this; v != nullptr; v = v->superview().get()) {
        if (auto* window = dynamic_cast<const Window*>(v)) {
            // The casts recover a shared_ptr<Window> from the enable_shared_from_this<View> base.
            return std::const_pointer_cast<Window>(
                std::static_pointer_cast<const Window>(window->weak_from_this().lock()));
        }
        if (auto window = v->window_.lock()) return window;
    }
    return nullptr;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (recognizer) gestureRecognizers_.push_back(recognizer);
}

Point View::convertPointFromWindow(Point p) const {
    Point origin = originInWindow(this);
    return {p.x - origin.x, p.y - origin.y};
}

Point View::convertPointToWindow(Point p) const {
    Point origin = originInWindow(this);
    return {p.x + origin.x, p.y + origin.y};
}

Rect View::convertRectFromWindow(Rect r) const {
    Point p = convertPointFromWindow(r.origin());
    return {p.x, p.y, r.width, r.height};
}

bool View::endEditing(bool force) {
    bool resigned = true;
    auto children = subviews_;
    // The child is called before the && so every descendant is asked even after one refuses.
    for (auto& child : children) resigned = child->endEditing(force) && resigned;
    if (isFirstResponder()) resigned = resignFirstResponder() && resigned;
    return resigned;
}

}  // namespace ui
