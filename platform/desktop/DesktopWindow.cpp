/*
 * Hosts a UI model window in a GTK window. An overlay holds the WebKit view found in the model,
 * with a ModelLayer laid over it and toasts on top. Each host joins a shared list that the one GDK
 * event handler consults, giving touches of its window to TouchInput before GTK dispatches them.
 * Size changes and focus moves are pushed into the model, and the layer is refreshed after each;
 * toasts replace one another and expire on a timeout, and alerts are modal dialogs answering the
 * model's single button.
 */
#include "platform/desktop/DesktopWindow.h"

#include "platform/desktop/WebKitWebViewEngine.h"
#include "platform/foundation/Log.h"
#include "platform/shell/Toast.h"
#include "platform/shell/WebView.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace desktop {
namespace {

// The windows shown, for the process's one GDK event handler.
std::vector<DesktopWindow*>& windows() {
    static std::vector<DesktopWindow*> shown;
    return shown;
}

constexpr const char* kToastStyle =
    ".fendaro-toast { background-color: rgba(0, 0, 0, 0.75); color: white; border-radius: 6px;"
    " padding: 8px 14px; margin: 0 16px 56px 16px; }";

WebKitWebViewEngine* findWebKitEngine(const std::shared_ptr<ui::View>& view) {
    // Depth-first search from the window for the first web view backed by the WebKit engine.
    if (auto webView = std::dynamic_pointer_cast<WebView>(view)) {
        if (auto* engine = dynamic_cast<WebKitWebViewEngine*>(webView->engine().get())) return engine;
    }
    for (const auto& subview : view->subviews()) {
        if (auto* engine = findWebKitEngine(subview)) return engine;
    }
    return nullptr;
}

void styleToast(GtkWidget* toast) {
    // One provider is made on first use and kept for the process, shared by every toast.
    static GtkCssProvider* provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kToastStyle, -1, nullptr);
        return css;
    }();
    GtkStyleContext* style = gtk_widget_get_style_context(toast);
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_class(style, "fendaro-toast");
}

// The toast may have been replaced by a newer one since.
gboolean removeToast(gpointer toast) {
    // The timeout holds its own reference, so the widget is still valid here; it is destroyed only
    // if it still sits in an overlay.
    if (gtk_widget_get_parent(GTK_WIDGET(toast))) gtk_widget_destroy(GTK_WIDGET(toast));
    g_object_unref(toast);
    return G_SOURCE_REMOVE;
}

void onAlertResponse(GtkDialog* dialog, gint, gpointer data) {
    // Destroying the dialog releases `data`; keep the alert for the answer.
    std::shared_ptr<ui::AlertView> alert = *static_cast<std::shared_ptr<ui::AlertView>*>(data);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    // The only button: closing the dialog any other way answers the same.
    alert->tapButton(0);
}

// Runs when the handler is disconnected, including when the dialog is destroyed, freeing the heap
// copy made in showAlert.
void releaseAlert(gpointer alert, GClosure*) { delete static_cast<std::shared_ptr<ui::AlertView>*>(alert); }

}  // namespace

DesktopWindow::DesktopWindow(GtkApplication* application, std::shared_ptr<ui::Window> window,
                             const std::string& title)
    : window_(std::move(window)), gtkWindow_(gtk_application_window_new(application)), overlay_(gtk_overlay_new()),
      layer_(std::make_unique<ModelLayer>(window_)), touches_(window_) {
    // The extra reference keeps the GtkWindow object alive until the destructor's own unref, after
    // it is destroyed.
    g_object_ref(gtkWindow_);
    gtk_window_set_title(GTK_WINDOW(gtkWindow_), title.c_str());
    ui::Rect frame = window_->frame();
    gtk_window_set_default_size(GTK_WINDOW(gtkWindow_), static_cast<int>(frame.width), static_cast<int>(frame.height));
    gtk_container_add(GTK_CONTAINER(gtkWindow_), overlay_);
    if (WebKitWebViewEngine* engine = findWebKitEngine(window_)) {
        gtk_container_add(GTK_CONTAINER(overlay_), engine->widget());
        layer_->setFocusFallback(engine->widget());
    } else {
        platform::log("The window holds no web view to show");
    }
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), layer_->widget());
    // Pointer input passes through the layer to the page; the model gets it from onEvent instead.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), layer_->widget(), TRUE);
    gtk_widget_add_events(gtkWindow_, GDK_TOUCH_MASK);
    g_signal_connect(gtkWindow_, "size-allocate", G_CALLBACK(onSizeAllocate), this);
    // Connected after, so the layer learns of focus once GTK has moved it.
    g_signal_connect_after(gtkWindow_, "set-focus", G_CALLBACK(onSetFocus), this);
    gtk_widget_show_all(gtkWindow_);
    windows().push_back(this);
    // Each window sets the same process-wide handler, which replaces GTK's own dispatch; onEvent
    // therefore calls gtk_main_do_event itself.
    gdk_event_handler_set(onEvent, nullptr, nullptr);
    layer_->update();
}

DesktopWindow::~DesktopWindow() {
    // Leaving the list first stops onEvent from reaching this host.
    std::erase(windows(), this);
    g_signal_handlers_disconnect_by_data(gtkWindow_, this);
    layer_.reset();
    // Only this reference is dropped; a pending removeToast still holds its own.
    if (toast_) g_object_unref(toast_);
    gtk_widget_destroy(gtkWindow_);
    g_object_unref(gtkWindow_);
}

// The application's screen is its window: the keyboard lies along its bottom.
void DesktopWindow::onSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
    auto& host = *static_cast<DesktopWindow*>(self);
    ui::Rect frame{0, 0, static_cast<double>(allocation->width), static_cast<double>(allocation->height)};
    // An allocation of unchanged size stops here, so the model and screen bounds change only on
    // real resizes.
    if (host.window_->frame() == frame) return;
    host.window_->setFrame(frame);
    ui::Application::shared().setScreenBounds(frame);
    host.layer_->update();
}

// Every event of the process passes here before GTK hands it to a widget: the
// model sees the touches of its window first, and the page gets them after.
// While a modal dialog (an alert) holds the input, neither gets them.
void DesktopWindow::onEvent(GdkEvent* event, gpointer) {
    // Events are matched to a host by their top-level GDK window; events without a window go
    // straight to GTK.
    GdkWindow* target = event->any.window ? gdk_window_get_toplevel(event->any.window) : nullptr;
    GtkWidget* grab = gtk_grab_get_current();
    for (DesktopWindow* host : windows()) {
        if (!target || gtk_widget_get_window(host->gtkWindow_) != target) continue;
        // A grab held by a widget of another top level, such as a modal alert, blocks the model's
        // touches for this window.
        bool blocked = grab && gtk_widget_get_toplevel(grab) != host->gtkWindow_;
        // The layer is refreshed only when TouchInput reports a delivery.
        if (!blocked && host->touches_.deliver(event, host->overlay_)) host->layer_->update();
        break;
    }
    gtk_main_do_event(event);
}

void DesktopWindow::onSetFocus(GtkWindow*, GtkWidget* focus, gpointer self) {
    auto& host = *static_cast<DesktopWindow*>(self);
    host.layer_->focusMoved(focus);
    host.layer_->update();
}

void DesktopWindow::showToast(const std::string& text) { showToast(window_, text); }

// Near the bottom of the view's part of the window; input passes through it.
void DesktopWindow::showToast(const std::shared_ptr<ui::View>& view, const std::string& text) {
    platform::log("Toast: " + text);
    if (toast_) {
        // Destroying detaches the previous toast at once; its pending timeout later finds no
        // parent and only drops its reference.
        if (gtk_widget_get_parent(toast_)) gtk_widget_destroy(toast_);
        g_object_unref(toast_);
    }
    // ref_sink takes the floating label, so toast_ holds a reference independent of the overlay.
    toast_ = GTK_WIDGET(g_object_ref_sink(gtk_label_new(text.c_str())));
    gtk_label_set_line_wrap(GTK_LABEL(toast_), TRUE);
    gtk_widget_set_halign(toast_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(toast_, GTK_ALIGN_END);
    // Margins confine the toast to the view's rectangle; e.g. a 200-wide view at x 50 in a
    // 400-wide window gives a start margin of 50 and an end margin of 150.
    if (view && view->window() == window_) {
        ui::Point origin = view->convertPointToWindow({0, 0});
        ui::Rect bounds = window_->bounds();
        gtk_widget_set_margin_start(toast_, static_cast<int>(std::max(0.0, std::round(origin.x))));
        gtk_widget_set_margin_end(
            toast_, static_cast<int>(std::max(0.0, std::round(bounds.width - origin.x - view->frame().width))));
        gtk_widget_set_margin_bottom(
            toast_, static_cast<int>(std::max(0.0, std::round(bounds.height - origin.y - view->frame().height))));
    }
    styleToast(toast_);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), toast_);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), toast_, TRUE);
    gtk_widget_show(toast_);
    // The timeout gets its own reference, so removeToast runs on a live object even after a newer
    // toast replaced this one.
    g_timeout_add(static_cast<guint>(toast::kDurationSeconds * 1000), removeToast, g_object_ref(toast_));
}

void DesktopWindow::showAlert(const std::shared_ptr<ui::AlertView>& alert) {
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(gtkWindow_), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_NONE, "%s", alert->title().c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), alert->title().c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert->message().c_str());
    // Response id 0 matches the index that onAlertResponse taps.
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert->buttonTitle().c_str(), 0);
    // Return presses the only button.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    // The alert is copied to the heap for the handler and freed by releaseAlert when the handler
    // goes.
    g_signal_connect_data(dialog, "response", G_CALLBACK(onAlertResponse), new std::shared_ptr<ui::AlertView>(alert),
                          releaseAlert, GConnectFlags(0));
    gtk_widget_show(dialog);
}

}  // namespace desktop
