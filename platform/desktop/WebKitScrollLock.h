#pragma once
// Holds a WebKitGTK web view's page at its origin while locked. A user style
// sheet takes the top document's scrolling from the user (wheel, touch, keys),
// and a listener in a script world of its own, out of the page's reach, puts
// back every scroll that the page or WebKit makes itself. Both go with every
// page loaded while the lock is on.
#include <webkit2/webkit2.h>

namespace desktop {

class WebKitScrollLock {
public:
    WebKitScrollLock(WebKitWebView* view, WebKitUserContentManager* contentManager);
    ~WebKitScrollLock();
    WebKitScrollLock(const WebKitScrollLock&) = delete;
    WebKitScrollLock& operator=(const WebKitScrollLock&) = delete;

    void setLocked(bool locked);

private:
    void applyToCurrentPage(bool locked);

    WebKitWebView* view_;
    WebKitUserContentManager* contentManager_;
    WebKitUserStyleSheet* styleSheet_;
    WebKitUserScript* script_;
    bool locked_ = false;
};

}  // namespace desktop
