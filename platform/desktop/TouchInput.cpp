/*
 * Turns GDK touch events, and the primary mouse button, into the dispatcher's began, moved, ended
 * and cancelled calls, each finger named by an integer. While a touch lasts, deliver keeps its GDK
 * event sequence in fingers_ mapped to that finger. The mouse is one more finger, held in
 * mouseFinger_ from press to release. Touches and the mouse draw their numbers from one counter.
 * Pointer events that GDK emulates from touches are dropped, so a finger is not delivered twice.
 */
#include "platform/desktop/TouchInput.h"

namespace desktop {
namespace {

constexpr guint kPrimaryButton = 1;

// The event's place relative to the top-left corner of `surface`.
ui::Point locationIn(const GdkEvent* event, GtkWidget* surface) {
    double rootX = 0, rootY = 0;
    gdk_event_get_root_coords(event, &rootX, &rootY);
    int originX = 0, originY = 0;
    gdk_window_get_origin(gtk_widget_get_window(surface), &originX, &originY);
    // A widget without its own GdkWindow draws into its parent's window, so its allocation offset
    // is added to the origin. For example, root (500, 300), window origin (100, 50) and allocation
    // (20, 10) give the point (380, 240).
    if (!gtk_widget_get_has_window(surface)) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(surface, &allocation);
        originX += allocation.x;
        originY += allocation.y;
    }
    return {rootX - originX, rootY - originY};
}

double secondsOf(const GdkEvent* event) {
    guint32 time = gdk_event_get_time(event);
    // GDK event times are milliseconds, so 12345 becomes 12.345 seconds. A synthetic event stamped
    // GDK_CURRENT_TIME takes the monotonic clock instead.
    return time == GDK_CURRENT_TIME ? g_get_monotonic_time() / 1e6 : time / 1000.0;
}

bool isPrimaryButton(const GdkEvent* event) {
    guint button = 0;
    // gdk_event_get_button answers false for events that carry no button, so motion and key events
    // never count as the primary button.
    return gdk_event_get_button(event, &button) && button == kPrimaryButton;
}

}  // namespace

int TouchInput::begin(ui::Point location, double timestamp) {
    // The post-increment makes the first finger 1.
    int finger = nextIdentifier_++;
    dispatcher_.touchesBegan({{finger, location}}, timestamp);
    return finger;
}

bool TouchInput::deliver(const GdkEvent* event, GtkWidget* surface) {
    // An unrealized surface has no window to measure locations from, so nothing is delivered.
    if (!gtk_widget_get_realized(surface)) return false;
    // A touch screen also sends pointer events made from its touches; the
    // touches themselves are what counts.
    if (event->type != GDK_TOUCH_BEGIN && event->type != GDK_TOUCH_UPDATE && event->type != GDK_TOUCH_END &&
        event->type != GDK_TOUCH_CANCEL && gdk_event_get_pointer_emulated(const_cast<GdkEvent*>(event)))
        return false;
    const GdkEventSequence* sequence = gdk_event_get_event_sequence(event);
    auto finger = fingers_.find(sequence);
    bool known = finger != fingers_.end();
    ui::Point location = locationIn(event, surface);
    double timestamp = secondsOf(event);
    switch (event->type) {
    case GDK_TOUCH_BEGIN:
        // A second begin for a sequence already held is refused rather than starting another
        // finger.
        if (known) return false;
        fingers_[sequence] = begin(location, timestamp);
        return true;
    case GDK_TOUCH_UPDATE:
        // An update or end for a sequence whose begin was never delivered here is refused.
        if (!known) return false;
        dispatcher_.touchesMoved({{finger->second, location}}, timestamp);
        return true;
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
        if (!known) return false;
        if (event->type == GDK_TOUCH_END) {
            dispatcher_.touchesEnded({{finger->second, location}}, timestamp);
        } else {
            dispatcher_.touchesCancelled({{finger->second, location}}, timestamp);
        }
        fingers_.erase(finger);
        return true;
    case GDK_BUTTON_PRESS:
        // Only one mouse finger exists at a time. A second press, or a press of any other button,
        // is refused.
        if (mouseFinger_ || !isPrimaryButton(event)) return false;
        mouseFinger_ = begin(location, timestamp);
        return true;
    case GDK_MOTION_NOTIFY:
        // Motion without the primary button held is hovering, and it is not a touch.
        if (!mouseFinger_) return false;
        dispatcher_.touchesMoved({{*mouseFinger_, location}}, timestamp);
        return true;
    case GDK_BUTTON_RELEASE:
        // Releasing another button leaves the mouse finger down.
        if (!mouseFinger_ || !isPrimaryButton(event)) return false;
        dispatcher_.touchesEnded({{*mouseFinger_, location}}, timestamp);
        mouseFinger_.reset();
        return true;
    default:
        return false;
    }
}

}  // namespace desktop
