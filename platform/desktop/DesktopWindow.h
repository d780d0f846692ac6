#pragma once
// Shows a window of the UI model on the desktop: a GTK window that its web view
// fills, the model's own views laid over the page (ModelLayer), touches and the
// primary mouse button delivered to the model (TouchInput), toasts near the
// bottom of their view and alerts as dialogs.
#include "platform/desktop/ModelLayer.h"
#include "platform/desktop/TouchInput.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace desktop {

class DesktopWindow {
public:
    DesktopWindow(GtkApplication* application, std::shared_ptr<ui::Window> window, const std::string& title);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    GtkWindow* gtkWindow() const { return GTK_WINDOW(gtkWindow_); }
    ModelLayer& modelLayer() { return *layer_; }

    // A newer toast takes the place of one still showing.
    void showToast(const std::string& text);
    void showToast(const std::shared_ptr<ui::View>& view, const std::string& text);
    void showAlert(const std::shared_ptr<ui::AlertView>& alert);

private:
    static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static void onEvent(GdkEvent* event, gpointer data);
    static void onSetFocus(GtkWindow* window, GtkWidget* focus, gpointer self);

    std::shared_ptr<ui::Window> window_;
    GtkWidget* gtkWindow_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    GtkWidget* toast_ = nullptr;
    std::unique_ptr<ModelLayer> layer_;
    TouchInput touches_;
};

}  // namespace desktop
