/*
 * Forwards the web view's frame, reload and editing calls to its engine and keeps its page scroll
 * view sized to its bounds.
 */
#include "platform/shell/WebView.h"

// engine_ is declared before scrollView_, so it is already set when the scroll view is built with
// it.
WebView::WebView(ui::Rect frame, std::shared_ptr<WebViewEngine> engine)
    : ui::View(frame), engine_(std::move(engine)), scrollView_(std::make_shared<WebScrollView>(bounds(), engine_)) {}

void WebView::setFrame(ui::Rect frame) {
    ui::View::setFrame(frame);
    // The scroll view always fills the bounds, including after a resize.
    scrollView_->setFrame(bounds());
}

bool WebView::respondsToSelector(std::string_view selector) const { return selector == "reload"; }

void WebView::reload() {
    if (engine_) engine_->reload();
}

bool WebView::endEditing(bool force) {
    // The page element gives up its focus before the view's own handling runs.
    if (engine_) engine_->endEditing();
    return ui::View::endEditing(force);
}
