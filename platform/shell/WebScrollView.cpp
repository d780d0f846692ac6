/*
 * Makes the page scroll view pass its scroll switch on to the web engine as well as keeping its
 * own flag.
 */
#include "platform/shell/WebScrollView.h"

WebScrollView::WebScrollView(ui::Rect frame, std::shared_ptr<WebViewEngine> engine)
    : ui::ScrollView(frame), engine_(std::move(engine)) {}

void WebScrollView::setScrollEnabled(bool on) {
    ui::ScrollView::setScrollEnabled(on);
    // Without an engine only the view's own flag changes.
    if (engine_) engine_->setScrollEnabled(on);
}
