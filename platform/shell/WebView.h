#pragma once
// The web view on the screen: a view backed by its engine, with a scroll view
// for the page's content.
#include "platform/shell/WebScrollView.h"
#include "platform/shell/WebViewEngine.h"
#include "platform/ui/View.h"

#include <memory>
#include <string_view>

class WebView : public ui::View {
public:
    WebView(ui::Rect frame, std::shared_ptr<WebViewEngine> engine);

    const std::shared_ptr<WebViewEngine>& engine() const { return engine_; }
    // Always covers the web view's bounds.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    void setFrame(ui::Rect frame) override;

    // Whether the view answers a message by that name ("reload").
    virtual bool respondsToSelector(std::string_view selector) const;
    virtual void reload();
    bool endEditing(bool force) override;

private:
    std::shared_ptr<WebViewEngine> engine_;
    std::shared_ptr<ui::ScrollView> scrollView_;
};
