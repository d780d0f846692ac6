// The application with a touch screen for end-to-end runs: a virtual display
// has no touch device, so each SIGUSR2 plays the next gesture of
// FENDARO_TEST_GESTURES into the application's window as GDK touch events and
// logs "Played gesture <n>". A gesture is "<fingers>x<taps>@<x>,<y>"; gestures
// are separated by ";". Everything else is the application's own start-up.
#include "app/AppDelegate.h"
#include "app/RegisterPlugins.h"
#include "platform/shell/ApplicationMain.h"
#include "tests/desktop/TouchPlayback.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Gesture {
    unsigned fingers = 0, taps = 0;
    double x = 0, y = 0;
};

struct Gestures {
    std::vector<Gesture> list;
    std::size_t next = 0;
};

std::vector<Gesture> parseGestures(const char* text) {
    std::vector<Gesture> gestures;
    std::istringstream items(text ? text : "");
    for (std::string item; std::getline(items, item, ';');) {
        Gesture gesture;
        if (std::sscanf(item.c_str(), "%ux%u@%lf,%lf", &gesture.fingers, &gesture.taps, &gesture.x, &gesture.y) == 4)
            gestures.push_back(gesture);
    }
    return gestures;
}

GtkWindow* applicationWindow() {
    g_autoptr(GList) toplevels = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = toplevels; item && !found; item = item->next) {
        if (GTK_IS_APPLICATION_WINDOW(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WINDOW(item->data);
    }
    return found;
}

gboolean playNext(gpointer data) {
    auto& gestures = *static_cast<Gestures*>(data);
    GtkWindow* window = applicationWindow();
    if (!window || gestures.next >= gestures.list.size()) {
        std::cerr << "No gesture to play" << std::endl;
        return G_SOURCE_CONTINUE;
    }
    const Gesture& gesture = gestures.list[gestures.next++];
    fendaro::test::playTaps(window, gesture.fingers, gesture.taps, gesture.x, gesture.y);
    std::cerr << "Played gesture " << gestures.next << std::endl;
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    registerSystemPlugins();
    Gestures gestures{parseGestures(std::getenv("FENDARO_TEST_GESTURES")), 0};
    g_unix_signal_add(SIGUSR2, playNext, &gestures);
    return runApplication(argc, argv, std::make_shared<AppDelegate>());
}
