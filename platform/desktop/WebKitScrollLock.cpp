#include "platform/desktop/WebKitScrollLock.h"

#include "platform/desktop/WebKitCompat.h"

#include <string>

namespace desktop {
namespace {

constexpr const char* kWorldName = "fendaro-scroll-lock";

// The user level's !important outranks anything the page's own styles say.
constexpr const char* kNoUserScrolling = "html { overflow: hidden !important; }";

// Installs the listener once per document; `locked` switches it.
std::string pinScript(bool locked) {
    return std::string(
               "(function () {"
               "  if (!window.fendaroScrollPin) {"
               "    window.fendaroScrollPin = { locked: false };"
               "    window.addEventListener('scroll', function () {"
               "      if (window.fendaroScrollPin.locked && (window.scrollX !== 0 || window.scrollY !== 0))"
               "        window.scrollTo(0, 0);"
               "    }, { passive: true });"
               "  }"
               "  window.fendaroScrollPin.locked = ") +
           (locked ? "true" : "false") + ";})();";
}

}  // namespace

WebKitScrollLock::WebKitScrollLock(WebKitWebView* view, WebKitUserContentManager* contentManager)
    : view_(view), contentManager_(contentManager),
      styleSheet_(webkit_user_style_sheet_new(kNoUserScrolling, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr)),
      script_(webkit_user_script_new_for_world(pinScript(true).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorldName, nullptr,
                                               nullptr)) {}

WebKitScrollLock::~WebKitScrollLock() {
    webkit_user_style_sheet_unref(styleSheet_);
    webkit_user_script_unref(script_);
}

void WebKitScrollLock::setLocked(bool locked) {
    if (locked == locked_) return;
    if (locked) {
        webkit_user_content_manager_add_style_sheet(contentManager_, styleSheet_);
        webkit_user_content_manager_add_script(contentManager_, script_);
    } else {
        webkit_user_content_manager_remove_style_sheet(contentManager_, styleSheet_);
        webkit_user_content_manager_remove_script(contentManager_, script_);
    }
    applyToCurrentPage(locked);
    locked_ = locked;
}

// Scripts added to the content manager wait for the next load; the page shown
// now gets the listener, or loses its hold, at once.
void WebKitScrollLock::applyToCurrentPage(bool locked) {
    compat::evaluateJavascriptInWorld(view_, pinScript(locked), kWorldName);
}

}  // namespace desktop
