#pragma once
// Gesture recognisers fed by touch sequences (see Touch.h). A recogniser sees
// the touches that hit its view or one of the view's descendants. Targets are
// held weakly: an action runs only while its target is alive.
#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Asked when one of the two has recognised while the other still could:
    // yes lets both recognise; no (the default) makes the other one fail.
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        GestureRecognizer& /*recognizer*/, GestureRecognizer& /*other*/) {
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    enum class State { Possible, Recognized, Failed };

    GestureRecognizer() = default;
    GestureRecognizer(std::weak_ptr<void> target, Action action);
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(std::weak_ptr<void> target, Action action);

    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
    // On (the default): the view gets its touches cancelled when the gesture is recognised.
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    // The view it is attached to (known from the first touch delivered to it).
    std::shared_ptr<View> view() const { return view_.lock(); }
    State state() const { return state_; }
    // Where the gesture took place (the centroid of its last touches) in the view's coordinates.
    Point locationInView(const View& view) const;

    // Called by the touch dispatcher; locations are in window coordinates.
    virtual void touchesBegan(const std::vector<Touch>& touches, double timestamp) = 0;
    virtual void touchesMoved(const std::vector<Touch>& touches, double timestamp) = 0;
    virtual void touchesEnded(const std::vector<Touch>& touches, double timestamp) = 0;
    virtual void touchesCancelled(const std::vector<Touch>& touches, double timestamp);
    // Back to Possible with no touches seen.
    virtual void reset();

protected:
    // The dispatcher then lets the targets act, unless another recogniser
    // that may not recognise alongside this one acted first.
    void recognize(Point locationInWindow);
    void fail() { state_ = State::Failed; }

private:
    friend class TouchDispatcher;
    void performActions();

    struct Target {
        std::weak_ptr<void> target;
        Action action;
    };
    std::vector<Target> targets_;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::weak_ptr<View> view_;
    bool cancelsTouchesInView_ = true;
    bool enabled_ = true;
    State state_ = State::Possible;
    Point locationInWindow_;
};

}  // namespace ui
