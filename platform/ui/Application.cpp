/*
 * Holds one process-wide application object. It keeps weak references to its windows, in the order
 * they were first added, and to the key window.
 */
#include "platform/ui/Application.h"

#include <algorithm>

namespace ui {

Application& Application::shared() {
    static Application application;
    return application;
}

void Application::makeKey(const std::shared_ptr<Window>& window) {
    // A null window is not added, but it still clears the key window.
    addWindow(window);
    keyWindow_ = window;
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    // Drops windows that have been destroyed before checking for duplicates, so the list only
    // keeps live windows.
    std::erase_if(windows_, [](const std::weak_ptr<Window>& w) { return w.expired(); });
    // Windows are compared by the object they point to, so adding a window again keeps its first
    // place in the list.
    bool known = std::any_of(windows_.begin(), windows_.end(),
                             [&](const std::weak_ptr<Window>& w) { return w.lock() == window; });
    if (!known) windows_.push_back(window);
}

}  // namespace ui
