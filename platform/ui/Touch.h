#pragma once
// Touches and their delivery. The host (or a test) reports touch sequences for
// a window; each new touch goes to the top-most visible, interactive view
// under it and stays with that view until it ends. The view's gesture
// recognisers and those of its ancestors see the touch first; the view itself
// hears of it when it is a TouchResponder.
#include "platform/ui/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;
class Window;

struct Touch {
    int identifier = 0;  // one finger, from down to up
    Point location;      // in window coordinates
};

// Mixed into views that handle touches themselves (a page, for instance).
class TouchResponder {
public:
    virtual ~TouchResponder() = default;
    virtual void touchesBegan(const std::vector<Touch>& /*touches*/) {}
    virtual void touchesMoved(const std::vector<Touch>& /*touches*/) {}
    virtual void touchesEnded(const std::vector<Touch>& /*touches*/) {}
    // A recogniser that cancels touches in its view took the gesture.
    virtual void touchesCancelled(const std::vector<Touch>& /*touches*/) {}
};

// The deepest visible, interactive view of `root` under the point (in root's
// own coordinates), or null when the point lies outside it.
std::shared_ptr<View> hitTest(const std::shared_ptr<View>& root, Point point);

// Delivers the touches of one window. The host keeps one per window; tests
// make their own.
class TouchDispatcher {
public:
    explicit TouchDispatcher(std::weak_ptr<Window> window) : window_(std::move(window)) {}

    void touchesBegan(const std::vector<Touch>& touches, double timestamp);
    void touchesMoved(const std::vector<Touch>& touches, double timestamp);
    void touchesEnded(const std::vector<Touch>& touches, double timestamp);
    void touchesCancelled(const std::vector<Touch>& touches, double timestamp);

    // For hosts and tests: `fingers` fingers go down at `where` (window
    // coordinates) and lift, `taps` times, a tap starting every `interval`
    // seconds from `startTime`. Answers the time the last finger lifted.
    double tap(unsigned fingers, unsigned taps, Point where, double startTime, double interval = 0.1);

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Tracked {
        Touch touch;
        std::weak_ptr<View> view;
        std::vector<std::weak_ptr<GestureRecognizer>> recognizers;
    };
    void track(const Touch& touch);
    std::vector<std::shared_ptr<GestureRecognizer>> recognizersOf(const std::vector<Touch>& touches) const;
    void deliver(Phase phase, const std::vector<Touch>& touches, double timestamp);
    // Which of the recognisers that recognised get to act; the rest fail.
    std::vector<std::shared_ptr<GestureRecognizer>> settle(
        const std::vector<std::shared_ptr<GestureRecognizer>>& involved);
    void deliverToViews(Phase phase, const std::vector<Touch>& touches);
    void forget(const std::vector<Touch>& touches);

    std::weak_ptr<Window> window_;
    std::vector<Tracked> tracked_;
    int nextIdentifier_ = 1;
};

}  // namespace ui
