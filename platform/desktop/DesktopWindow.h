#pragma once
// Shows a window of the UI model on the desktop: a GTK window that its web view
// fills, with toasts laid over the bottom and alerts as dialogs.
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

    void showToast(const std::string& text);
    void showAlert(const std::shared_ptr<ui::AlertView>& alert);

private:
    static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);

    std::shared_ptr<ui::Window> window_;
    GtkWidget* gtkWindow_ = nullptr;
    GtkWidget* overlay_ = nullptr;
};

}  // namespace desktop
