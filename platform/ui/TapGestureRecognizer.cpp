/*
 * Counts taps made with a set number of fingers. Each tap's fingers are tracked from touch-down to
 * lift. When every finger is up, the tap is counted if the finger count matches. Recognition comes
 * when enough taps follow each other closely. Any breach, such as too many fingers, too much
 * movement or the wrong count at the end, fails the gesture until reset() clears the fingers and
 * the tap count.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

TapGestureRecognizer::Finger* TapGestureRecognizer::findFinger(int identifier) {
    auto found =
        std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.identifier == identifier; });
    return found == fingers_.end() ? nullptr : &*found;
}

bool TapGestureRecognizer::anyFingerDown() const {
    return std::any_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.down; });
}

Point TapGestureRecognizer::centroid() const {
    Point sum;
    for (const auto& finger : fingers_) {
        sum.x += finger.last.x;
        sum.y += finger.last.y;
    }
    // With no fingers the divisor is 1, so the empty case gives (0,0) instead of dividing by zero.
    double count = fingers_.empty() ? 1.0 : static_cast<double>(fingers_.size());
    // Worked example: fingers last at (0,0) and (10,20) give (5,10).
    return {sum.x / count, sum.y / count};
}

void TapGestureRecognizer::touchesBegan(const std::vector<Touch>& touches, double timestamp) {
    // Once the gesture has been recognised or has failed, every touch is ignored until reset().
    if (state() != State::Possible) return;
    // A tap that comes too late starts the gesture afresh.
    if (fingers_.empty() && tapsDone_ > 0 && timestamp - lastTapEnd_ > kMaxTapInterval) tapsDone_ = 0;
    for (const auto& touch : touches) fingers_.push_back({touch.identifier, touch.location, touch.location, true});
    // A finger beyond the required count fails at once, even before any finger lifts.
    if (fingers_.size() > touchesRequired_) fail();
}

void TapGestureRecognizer::touchesMoved(const std::vector<Touch>& touches, double /*timestamp*/) {
    if (state() != State::Possible) return;
    for (const auto& touch : touches) {
        Finger* finger = findFinger(touch.identifier);
        // Touches that began before the recogniser saw them are not tracked.
        if (!finger) continue;
        finger->last = touch.location;
        // Distance is measured from the finger's starting point: moving from (0,0) to (6,8) is
        // exactly 10 and still allowed.
        if (std::hypot(touch.location.x - finger->start.x, touch.location.y - finger->start.y) > kMaxMovement) fail();
    }
}

void TapGestureRecognizer::touchesEnded(const std::vector<Touch>& touches, double timestamp) {
    if (state() != State::Possible) return;
    for (const auto& touch : touches) {
        if (Finger* finger = findFinger(touch.identifier)) {
            finger->last = touch.location;
            finger->down = false;
        }
    }
    // The tap ends only when its last finger lifts.
    if (anyFingerDown()) return;
    // Too few fingers, for example one finger where two are required, fails the whole gesture.
    if (fingers_.size() != touchesRequired_) {
        fail();
        return;
    }
    // The centroid is taken before the fingers are cleared for the next tap.
    Point where = centroid();
    fingers_.clear();
    lastTapEnd_ = timestamp;
    // Worked example: with two taps required, the first tap leaves tapsDone_ at 1 and the second
    // reaches 2 and recognises.
    if (++tapsDone_ >= tapsRequired_) recognize(where);
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    fingers_.clear();
    tapsDone_ = 0;
}

}  // namespace ui
