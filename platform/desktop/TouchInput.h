#pragma once
// Touches from GDK for the UI model: each finger on a touch screen, and the
// primary mouse button as one finger, in the coordinates of the widget that
// shows the model's window, delivered through the model's hit-testing to its
// recognisers and views. The events go on to GTK afterwards (the page gets its
// touches too).
#include "platform/ui/Touch.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>

namespace desktop {

class TouchInput {
public:
    explicit TouchInput(std::weak_ptr<ui::Window> window) : dispatcher_(std::move(window)) {}

    // Answers whether the event was a touch (or the primary button) and was delivered.
    bool deliver(const GdkEvent* event, GtkWidget* surface);

private:
    int begin(ui::Point location, double timestamp);

    ui::TouchDispatcher dispatcher_;
    std::map<const GdkEventSequence*, int> fingers_;
    std::optional<int> mouseFinger_;
    int nextIdentifier_ = 1;
};

}  // namespace desktop
