/*
 * Builds GDK touch and button events by hand and pushes them through the display's event queue, so
 * GTK sees them as if a device had sent them. send is the one path every event takes: it fills the
 * shared fields and asks windowAt for the deepest child GdkWindow under the point, with the
 * coordinates turned into that window's space. It then queues the event and runs the GTK main loop
 * until nothing is pending, so handlers have run before the play functions return. Finger
 * identities come from a process-wide counter, so touch sequences never repeat across calls. Time
 * stamps start from the monotonic clock in milliseconds and step by the fixed intervals below.
 */
#include "tests/desktop/TouchPlayback.h"

#include <cstdint>

namespace fendaro::test {
namespace {

// Time a finger or button stays down: from touch begin to end in a tap, and from press to release
// in a click.
constexpr guint32 kPressMilliseconds = 40;
// Gap after one tap's fingers lift before the next tap's fingers go down.
constexpr guint32 kTapIntervalMilliseconds = 120;
// Time added before each drag update and before the final lift.
constexpr guint32 kMoveMilliseconds = 16;

// The deepest shown window under the point that takes input, as GDK picks it;
// the point comes back in that window's coordinates.
GdkWindow* windowAt(GdkWindow* window, double& x, double& y) {
    // Returns the first visible child, in GDK's list order, that contains the point and yields a
    // hit.
    for (GList* child = gdk_window_peek_children(window); child; child = child->next) {
        auto* candidate = GDK_WINDOW(child->data);
        if (!gdk_window_is_visible(candidate)) continue;
        int left = 0, top = 0;
        gdk_window_get_position(candidate, &left, &top);
        // For example, a point at (180, 300) over a child placed at (10, 20) becomes (170, 280)
        // inside that child. Points left of, above, or at or past the child's width or height miss
        // it.
        double innerX = x - left, innerY = y - top;
        if (innerX < 0 || innerY < 0 || innerX >= gdk_window_get_width(candidate) ||
            innerY >= gdk_window_get_height(candidate))
            continue;
        // x and y are overwritten only on a hit, so a child that misses leaves the caller's
        // coordinates in the parent's space.
        if (GdkWindow* hit = windowAt(candidate, innerX, innerY)) {
            x = innerX;
            y = innerY;
            return hit;
        }
    }
    // With no child hit, the window takes the point itself, unless it passes input through. In
    // that case nullptr lets a parent take it, and send falls back to the toplevel.
    return gdk_window_get_pass_through(window) ? nullptr : window;
}

// Each finger is a touch sequence of its own, never reused.
std::uintptr_t newFingers(unsigned count) {
    // The counter starts at 1, so no finger is 0, which would make a null sequence pointer. Each
    // call reserves count ids in a row, so the fingers of one tap are first, first+1, and so on.
    static std::uintptr_t next = 1;
    std::uintptr_t first = next;
    next += count;
    return first;
}

// Microseconds are turned into milliseconds, cut to the 32 bits of a GDK event time.
guint32 clockStart() { return static_cast<guint32>(g_get_monotonic_time() / 1000); }

// Fills what every pointer-like event shares and hands it to GTK.
void send(GdkEvent* event, GtkWindow* window, double x, double y, guint32 time) {
    // The toplevel's root origin plus the window-relative point gives the screen position that
    // goes into x_root and y_root.
    GdkWindow* toplevel = gtk_widget_get_window(GTK_WIDGET(window));
    int rootLeft = 0, rootTop = 0;
    gdk_window_get_origin(toplevel, &rootLeft, &rootTop);
    double localX = x, localY = y;
    // localX and localY come back in the target window's coordinates; x and y stay relative to the
    // toplevel.
    GdkWindow* target = windowAt(toplevel, localX, localY);
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(toplevel)));
    // The event holds its own reference on the window; gdk_event_free drops it.
    event->any.window = GDK_WINDOW(g_object_ref(target ? target : toplevel));
    gdk_event_set_device(event, device);
    gdk_event_set_source_device(event, device);
    if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
        // Aggregate order of GdkEventButton: type, window, send_event, time, x, y, axes, state,
        // button 1 (primary), device, x_root, y_root.
        event->button = {event->type, event->any.window, FALSE, time, localX, localY, nullptr, 0, 1, device,
                         rootLeft + x, rootTop + y};
    } else {
        // The sequence is saved first, because assigning the whole touch struct overwrites it. The
        // pointer is not emulated (FALSE), so each touch stays a touch.
        GdkEventSequence* sequence = event->touch.sequence;
        event->touch = {event->type, event->any.window, FALSE, time, localX, localY, nullptr, 0, sequence, FALSE,
                        device, rootLeft + x, rootTop + y};
    }
    // Through GDK's queue, as the display's own events come.
    gdk_display_put_event(gdk_window_get_display(toplevel), event);
    // gdk_display_put_event queues a copy, so this event is freed here.
    gdk_event_free(event);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The finger number itself, cast to a pointer, serves as the sequence identity that GTK uses to
// tell fingers apart.
void sendTouch(GdkEventType type, std::uintptr_t finger, GtkWindow* window, double x, double y, guint32 time) {
    GdkEvent* event = gdk_event_new(type);
    event->touch.sequence = reinterpret_cast<GdkEventSequence*>(finger);
    send(event, window, x, y, time);
}

}  // namespace

// Example: 2 fingers and 2 taps starting at t. The fingers go down at t and t+1, at x and x+1, and
// lift at t+40 and t+41. The second tap starts at t+160 with two new finger ids.
void playTaps(GtkWindow* window, unsigned fingers, unsigned taps, double x, double y) {
    guint32 time = clockStart();
    for (unsigned tap = 0; tap < taps; ++tap) {
        std::uintptr_t first = newFingers(fingers);
        for (unsigned f = 0; f < fingers; ++f) sendTouch(GDK_TOUCH_BEGIN, first + f, window, x + f, y, time + f);
        time += kPressMilliseconds;
        for (unsigned f = 0; f < fingers; ++f) sendTouch(GDK_TOUCH_END, first + f, window, x + f, y, time + f);
        time += kTapIntervalMilliseconds;
    }
}

// Each update moves by the share step/steps of the way, so the last update lands exactly on (toX,
// toY). With 12 steps from y 500 to 100, each step moves about 33.3 px, 16 ms apart. With steps 0
// the loop never runs, and only the begin and the end are sent.
void playDrag(GtkWindow* window, double fromX, double fromY, double toX, double toY, unsigned steps) {
    std::uintptr_t finger = newFingers(1);
    guint32 time = clockStart();
    sendTouch(GDK_TOUCH_BEGIN, finger, window, fromX, fromY, time);
    for (unsigned step = 1; step <= steps; ++step) {
        double share = static_cast<double>(step) / steps;
        time += kMoveMilliseconds;
        sendTouch(GDK_TOUCH_UPDATE, finger, window, fromX + (toX - fromX) * share, fromY + (toY - fromY) * share,
                  time);
    }
    // The lift comes at the end point, one move interval after the last update.
    sendTouch(GDK_TOUCH_END, finger, window, toX, toY, time + kMoveMilliseconds);
}

// A plain primary-button press and release, 40 ms apart, aimed like touches at the deepest window
// under the point.
void playClick(GtkWindow* window, double x, double y) {
    guint32 time = clockStart();
    send(gdk_event_new(GDK_BUTTON_PRESS), window, x, y, time);
    send(gdk_event_new(GDK_BUTTON_RELEASE), window, x, y, time + kPressMilliseconds);
}

}  // namespace fendaro::test
