/*
 * Base recogniser behaviour. Subclasses feed touches in and call recognize() or fail(). The
 * dispatcher later calls performActions(), which runs every action whose target is still alive.
 * reset() returns the recogniser to Possible for the next sequence.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

namespace ui {

GestureRecognizer::GestureRecognizer(std::weak_ptr<void> target, Action action) {
    addTarget(std::move(target), std::move(action));
}

void GestureRecognizer::addTarget(std::weak_ptr<void> target, Action action) {
    // An empty action is dropped, so every stored entry can be called.
    if (action) targets_.push_back({std::move(target), std::move(action)});
}

Point GestureRecognizer::locationInView(const View& view) const {
    return view.convertPointFromWindow(locationInWindow_);
}

void GestureRecognizer::touchesCancelled(const std::vector<Touch>& /*touches*/, double /*timestamp*/) { fail(); }

// Targets are kept across resets.
void GestureRecognizer::reset() { state_ = State::Possible; }

void GestureRecognizer::recognize(Point locationInWindow) {
    locationInWindow_ = locationInWindow;
    state_ = State::Recognized;
}

void GestureRecognizer::performActions() {
    // Requires the recogniser to be owned by a shared pointer, and keeps it alive if an action
    // releases it.
    auto keepAlive = shared_from_this();
    // Targets added while the actions run are called only from the next recognition on.
    auto targets = targets_;  // an action may add targets
    for (auto& entry : targets) {
        // Entries whose target has died are skipped but stay in the list.
        if (auto target = entry.target.lock()) entry.action(*this);
    }
}

}  // namespace ui
