#pragma once
// Plays touches into a GTK window as GDK events, the way a touch screen's
// arrive: a virtual X display has no touch device, and X's test extension
// makes only pointer and key events. Each finger is its own touch sequence;
// the fingers of a tap go down one after another, then lift. The events go
// through GDK's queue and are handled before these return.
#include <gtk/gtk.h>

namespace fendaro::test {

// `fingers` fingers at (x, y) in the window's coordinates, `taps` times.
void playTaps(GtkWindow* window, unsigned fingers, unsigned taps, double x, double y);

// One finger down at (fromX, fromY), moved in `steps` even steps to (toX, toY),
// then lifted, as a swipe over the screen.
void playDrag(GtkWindow* window, double fromX, double fromY, double toX, double toY, unsigned steps);

// A press and release of the primary mouse button at (x, y).
void playClick(GtkWindow* window, double x, double y);

}  // namespace fendaro::test
