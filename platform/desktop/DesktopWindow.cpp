#include "platform/desktop/DesktopWindow.h"

#include "platform/desktop/WebKitWebViewEngine.h"
#include "platform/foundation/Log.h"
#include "platform/shell/Toast.h"
#include "platform/shell/WebView.h"

namespace desktop {
namespace {

constexpr const char* kToastStyle =
    ".fendaro-toast { background-color: rgba(0, 0, 0, 0.75); color: white; border-radius: 6px;"
    " padding: 8px 14px; margin: 0 16px 56px 16px; }";

WebKitWebViewEngine* findWebKitEngine(const std::shared_ptr<ui::View>& view) {
    if (auto webView = std::dynamic_pointer_cast<WebView>(view)) {
        if (auto* engine = dynamic_cast<WebKitWebViewEngine*>(webView->engine().get())) return engine;
    }
    for (const auto& subview : view->subviews()) {
        if (auto* engine = findWebKitEngine(subview)) return engine;
    }
    return nullptr;
}

void styleToast(GtkWidget* toast) {
    static GtkCssProvider* provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kToastStyle, -1, nullptr);
        return css;
    }();
    GtkStyleContext* style = gtk_widget_get_style_context(toast);
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_class(style, "fendaro-toast");
}

gboolean removeToast(gpointer toast) {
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

void releaseAlert(gpointer alert, GClosure*) { delete static_cast<std::shared_ptr<ui::AlertView>*>(alert); }

}  // namespace

DesktopWindow::DesktopWindow(GtkApplication* application, std::shared_ptr<ui::Window> window,
                             const std::string& title)
    : window_(std::move(window)), gtkWindow_(gtk_application_window_new(application)), overlay_(gtk_overlay_new()) {
    g_object_ref(gtkWindow_);
    gtk_window_set_title(GTK_WINDOW(gtkWindow_), title.c_str());
    ui::Rect frame = window_->frame();
    gtk_window_set_default_size(GTK_WINDOW(gtkWindow_), static_cast<int>(frame.width), static_cast<int>(frame.height));
    gtk_container_add(GTK_CONTAINER(gtkWindow_), overlay_);
    if (WebKitWebViewEngine* engine = findWebKitEngine(window_)) {
        gtk_container_add(GTK_CONTAINER(overlay_), engine->widget());
    } else {
        platform::log("The window holds no web view to show");
    }
    g_signal_connect(gtkWindow_, "size-allocate", G_CALLBACK(onSizeAllocate), this);
    gtk_widget_show_all(gtkWindow_);
}

DesktopWindow::~DesktopWindow() {
    g_signal_handlers_disconnect_by_data(gtkWindow_, this);
    gtk_widget_destroy(gtkWindow_);
    g_object_unref(gtkWindow_);
}

void DesktopWindow::onSizeAllocate(GtkWidget*, GdkRectangle* allocation, gpointer self) {
    auto& window = *static_cast<DesktopWindow*>(self)->window_;
    ui::Rect frame{0, 0, static_cast<double>(allocation->width), static_cast<double>(allocation->height)};
    if (window.frame() != frame) window.setFrame(frame);
}

void DesktopWindow::showToast(const std::string& text) {
    GtkWidget* toast = gtk_label_new(text.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(toast), TRUE);
    gtk_widget_set_halign(toast, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(toast, GTK_ALIGN_END);
    styleToast(toast);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), toast);
    gtk_widget_show(toast);
    g_timeout_add(static_cast<guint>(toast::kDurationSeconds * 1000), removeToast, g_object_ref(toast));
}

void DesktopWindow::showAlert(const std::shared_ptr<ui::AlertView>& alert) {
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(gtkWindow_), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_NONE, "%s", alert->title().c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert->message().c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert->buttonTitle().c_str(), 0);
    g_signal_connect_data(dialog, "response", G_CALLBACK(onAlertResponse), new std::shared_ptr<ui::AlertView>(alert),
                          releaseAlert, GConnectFlags(0));
    gtk_widget_show(dialog);
}

}  // namespace desktop
