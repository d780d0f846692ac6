/*
 * Routes the touches of one window to gesture recognisers first and then to the views they hit.
 * Each new touch is hit-tested once, and its view, plus the enabled recognisers of that view and
 * its ancestors, is remembered under the touch's identifier, so later phases reach the same
 * objects. Each event updates the stored locations, then feeds every involved recogniser only the
 * touches it holds. It then settles which recognised recognisers act and fails those that conflict
 * with them. Responder views hear last, with the phase turned into Cancelled when a winner cancels
 * touches in its view. Ended and cancelled touches are dropped after delivery.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <map>

namespace ui {

namespace {

// Plain views shift nothing, so hit testing only adjusts for scrolling where a scroll view is met.
Point contentShift(const View& view) {
    if (auto* scrollView = dynamic_cast<const ScrollView*>(&view)) return scrollView->contentOffset();
    return {};
}

// Either delegate may allow it, each asked with its own recogniser first; a recogniser without a
// delegate never allows it by itself.
bool mayRecognizeTogether(GestureRecognizer& a, GestureRecognizer& b) {
    auto delegateA = a.delegate();
    auto delegateB = b.delegate();
    return (delegateA && delegateA->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b)) ||
           (delegateB && delegateB->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a));
}

}  // namespace

// Children are tried last to first because subviews are stored back to front, so the top-most hit
// wins. A hidden, non-interactive or missed root cuts off its whole subtree, even children drawn
// outside its bounds. When no child is hit, the root answers itself.
std::shared_ptr<View> hitTest(const std::shared_ptr<View>& root, Point point) {
    if (!root || root->isHidden() || !root->isUserInteractionEnabled() || !root->bounds().contains(point))
        return nullptr;
    Point shift = contentShift(*root);
    const auto& children = root->subviews();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        // Adding the scroll offset undoes the scrolling, and subtracting the child's origin makes
        // the point child-local; e.g. point (10,50) with offset (0,100) and a child at (0,120)
        // gives (10,30).
        Point inChild{point.x + shift.x - (*child)->frame().x, point.y + shift.y - (*child)->frame().y};
        if (auto hit = hitTest(*child, inChild)) return hit;
    }
    return root;
}

void TouchDispatcher::touchesBegan(const std::vector<Touch>& touches, double timestamp) {
    // Tracking comes before delivery so that recognizersOf can already find the new touches.
    for (const auto& touch : touches) track(touch);
    deliver(Phase::Began, touches, timestamp);
}

void TouchDispatcher::touchesMoved(const std::vector<Touch>& touches, double timestamp) {
    deliver(Phase::Moved, touches, timestamp);
}

void TouchDispatcher::touchesEnded(const std::vector<Touch>& touches, double timestamp) {
    deliver(Phase::Ended, touches, timestamp);
    // Forgetting after delivery keeps the ending touches tracked while recognisers and views still
    // look them up.
    forget(touches);
}

void TouchDispatcher::touchesCancelled(const std::vector<Touch>& touches, double timestamp) {
    deliver(Phase::Cancelled, touches, timestamp);
    forget(touches);
}

double TouchDispatcher::tap(unsigned fingers, unsigned taps, Point where, double startTime, double interval) {
    constexpr double kPressDuration = 0.05;
    double lifted = startTime;
    for (unsigned n = 0; n < taps; ++n) {
        std::vector<Touch> touches;
        // Each finger of each tap takes a fresh identifier, so no identifier is reused between
        // taps.
        for (unsigned f = 0; f < fingers; ++f) touches.push_back({nextIdentifier_++, where});
        double down = startTime + n * interval;
        // E.g. taps=2, startTime=1.0, interval=0.1: downs at 1.0 and 1.1, the answer is 1.15; with
        // taps=0 the answer is startTime.
        lifted = down + kPressDuration;
        touchesBegan(touches, down);
        touchesEnded(touches, lifted);
    }
    return lifted;
}

// The touch stays with the view it first hit, and with the recognisers of that
// view and of its ancestors at that moment, until it ends.
void TouchDispatcher::track(const Touch& touch) {
    Tracked tracked{touch, {}, {}};
    auto window = window_.lock();
    // Without a live window the touch is still tracked, with no view and no recognisers, so its
    // later phases find it and reach nobody.
    auto view = window ? hitTest(window, touch.location) : nullptr;
    tracked.view = view;
    for (auto holder = view; holder; holder = holder->superview()) {
        for (const auto& recognizer : holder->gestureRecognizers()) {
            if (!recognizer->isEnabled()) continue;
            // The recogniser is pointed at the view that holds it, which may be an ancestor of the
            // hit view.
            recognizer->view_ = holder;
            tracked.recognizers.push_back(recognizer);
        }
    }
    tracked_.push_back(std::move(tracked));
}

// Every live recogniser of the touches under way, in the order they were met.
std::vector<std::shared_ptr<GestureRecognizer>> TouchDispatcher::recognizersOf(
    const std::vector<Touch>& touches) const {
    std::vector<std::shared_ptr<GestureRecognizer>> found;
    for (const auto& tracked : tracked_) {
        // An empty list selects every tracked touch; settle and forget use it this way.
        bool wanted = touches.empty() || std::any_of(touches.begin(), touches.end(), [&](const Touch& t) {
                          return t.identifier == tracked.touch.identifier;
                      });
        if (!wanted) continue;
        for (const auto& weak : tracked.recognizers) {
            // Recognisers destroyed since the touch began are skipped, and one shared by several
            // touches is listed once, in first-met order (inner views before their ancestors).
            auto recognizer = weak.lock();
            if (recognizer && std::find(found.begin(), found.end(), recognizer) == found.end())
                found.push_back(recognizer);
        }
    }
    return found;
}

void TouchDispatcher::deliver(Phase phase, const std::vector<Touch>& touches, double timestamp) {
    for (const auto& touch : touches) {
        for (auto& tracked : tracked_) {
            // Locations are updated first because both the recogniser pass and deliverToViews read
            // them from tracked_.
            if (tracked.touch.identifier == touch.identifier) tracked.touch.location = touch.location;
        }
    }
    for (const auto& recognizer : recognizersOf(touches)) {
        std::vector<Touch> own;
        for (const auto& tracked : tracked_) {
            bool inEvent = std::any_of(touches.begin(), touches.end(),
                                       [&](const Touch& t) { return t.identifier == tracked.touch.identifier; });
            bool seen = std::any_of(tracked.recognizers.begin(), tracked.recognizers.end(),
                                    [&](const auto& weak) { return weak.lock() == recognizer; });
            // A recogniser gets only the touches of this event that it was attached to when they
            // began.
            if (inEvent && seen) own.push_back(tracked.touch);
        }
        switch (phase) {
        case Phase::Began: recognizer->touchesBegan(own, timestamp); break;
        case Phase::Moved: recognizer->touchesMoved(own, timestamp); break;
        case Phase::Ended: recognizer->touchesEnded(own, timestamp); break;
        case Phase::Cancelled: recognizer->touchesCancelled(own, timestamp); break;
        }
    }
    // Settling covers the recognisers of all live touches, not just this event's, and winners act
    // and reset within the same event.
    auto winners = settle(recognizersOf({}));
    bool cancelInView = std::any_of(winners.begin(), winners.end(),
                                    [](const auto& r) { return r->cancelsTouchesInView(); });
    for (const auto& winner : winners) {
        winner->performActions();
        winner->reset();
    }
    deliverToViews(cancelInView ? Phase::Cancelled : phase, touches);
}

std::vector<std::shared_ptr<GestureRecognizer>> TouchDispatcher::settle(
    const std::vector<std::shared_ptr<GestureRecognizer>>& involved) {
    using State = GestureRecognizer::State;
    std::vector<std::shared_ptr<GestureRecognizer>> winners;
    // In the given order the first recognised recogniser always wins; a later one wins only if it
    // may recognise together with every winner so far, else it fails. E.g. A and B both recognised
    // and neither delegate allows both: A wins, B fails.
    for (const auto& recognizer : involved) {
        if (recognizer->state() != State::Recognized) continue;
        bool blocked = std::any_of(winners.begin(), winners.end(),
                                   [&](const auto& w) { return !mayRecognizeTogether(*w, *recognizer); });
        if (blocked) {
            recognizer->fail();
        } else {
            winners.push_back(recognizer);
        }
    }
    // Recognisers still Possible fail once they conflict with any winner.
    for (const auto& winner : winners) {
        for (const auto& other : involved) {
            if (other != winner && other->state() == State::Possible && !mayRecognizeTogether(*winner, *other))
                other->fail();
        }
    }
    return winners;
}

void TouchDispatcher::deliverToViews(Phase phase, const std::vector<Touch>& touches) {
    // Touches are grouped per view, keyed by pointer; the shared_ptr keeps each view alive during
    // the calls, and views are visited in pointer order, not hierarchy order.
    std::map<View*, std::pair<std::shared_ptr<View>, std::vector<Touch>>> byView;
    for (const auto& touch : touches) {
        for (const auto& tracked : tracked_) {
            if (tracked.touch.identifier != touch.identifier) continue;
            if (auto view = tracked.view.lock()) {
                auto& entry = byView[view.get()];
                entry.first = view;
                entry.second.push_back(tracked.touch);
            }
        }
    }
    for (auto& [raw, entry] : byView) {
        auto* responder = dynamic_cast<TouchResponder*>(raw);
        // Views that are not TouchResponders receive nothing.
        if (!responder) continue;
        switch (phase) {
        case Phase::Began: responder->touchesBegan(entry.second); break;
        case Phase::Moved: responder->touchesMoved(entry.second); break;
        case Phase::Ended: responder->touchesEnded(entry.second); break;
        case Phase::Cancelled: responder->touchesCancelled(entry.second); break;
        }
    }
}

// Once every finger is up, recognisers that failed start over; those halfway
// through a multi-tap keep their progress.
void TouchDispatcher::forget(const std::vector<Touch>& touches) {
    // Recognisers are collected before erasing, since afterwards those of the ending touches could
    // no longer be reached.
    auto involved = recognizersOf({});
    std::erase_if(tracked_, [&](const Tracked& tracked) {
        return std::any_of(touches.begin(), touches.end(),
                           [&](const Touch& t) { return t.identifier == tracked.touch.identifier; });
    });
    // While another finger is down nothing is reset.
    if (!tracked_.empty()) return;
    for (const auto& recognizer : involved) {
        if (recognizer->state() == GestureRecognizer::State::Failed) recognizer->reset();
    }
}

}  // namespace ui
