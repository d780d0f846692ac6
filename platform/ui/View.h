#pragma once
// The headless UI model: views keep state a test can read; the desktop host
// renders the same objects with GTK.
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class ViewController;
class Window;

// A view's layer: only what the system sets on it.
struct Layer {
    double borderWidth = 0;
    std::optional<Color> borderColor;
    double cornerRadius = 0;
    bool masksToBounds = false;
};

class View : public std::enable_shared_from_this<View> {
public:
    explicit View(Rect frame = {});
    virtual ~View();

    Rect frame() const { return frame_; }
    virtual void setFrame(Rect frame);
    // Origin (0, 0) and the frame's size.
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }

    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool on) { multipleTouchEnabled_ = on; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool on);
    // Resizes with its parent's bounds.
    bool resizesWithSuperview() const { return resizesWithSuperview_; }
    void setResizesWithSuperview(bool on) { resizesWithSuperview_ = on; }
    // Handing the layer out for writing counts as a change of the view.
    Layer& layer();
    const Layer& layer() const { return layer_; }

    // Subviews, back to front.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    void addSubview(const std::shared_ptr<View>& view);  // on top
    void insertSubviewAtBack(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    // The window that holds this view, directly or through its ancestors.
    std::shared_ptr<Window> window() const;

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    // Converts between this view's coordinates and those of its window.
    Point convertPointFromWindow(Point p) const;
    Point convertPointToWindow(Point p) const;
    Rect convertRectFromWindow(Rect r) const;

    // Tells the window that holds this view that what the view shows changed
    // (frame, look, visibility, subviews or content); see Window.
    void setNeedsDisplay() const;

    // Forces whichever view below this one is first responder to resign.
    virtual bool endEditing(bool force);

    // The controller whose view this is: the view's next responder, before its superview.
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

    // Responder chain: only text fields become first responder.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool isFirstResponder() const { return false; }
    virtual bool resignFirstResponder() { return true; }

protected:
    virtual void superviewBoundsChanged(Size oldSize, Size newSize);

private:
    friend class Window;
    friend class ViewController;
    void attach(const std::shared_ptr<View>& view, bool atBack);

    Rect frame_;
    std::optional<Color> backgroundColor_;
    bool hidden_ = false;
    bool multipleTouchEnabled_ = false;
    bool userInteractionEnabled_ = true;
    bool resizesWithSuperview_ = false;
    Layer layer_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::weak_ptr<Window> window_;  // set on the root view of a window
    std::weak_ptr<ViewController> viewController_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
};

}  // namespace ui
