#pragma once
// The scroll view of a web view's page: switching its scrolling off holds the
// engine's page at its origin, so a scroll lock holds the real page and not
// only this model of it.
#include "platform/shell/WebViewEngine.h"
#include "platform/ui/ScrollView.h"

#include <memory>

class WebScrollView : public ui::ScrollView {
public:
    WebScrollView(ui::Rect frame, std::shared_ptr<WebViewEngine> engine);

    void setScrollEnabled(bool on) override;

private:
    std::shared_ptr<WebViewEngine> engine_;
};
