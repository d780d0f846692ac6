/*
 * Bridges the platform keyboard to the page. Show and hide notifications, subscribed in
 * onPluginStart and removed in the destructor, become scripts that set fendaro.keyboard.isVisible
 * and fire two window events each. A show event carries the keyboard height in the view's
 * coordinates. The scroll lock turns off web view scrolling and makes the plug-in the scroll
 * view's delegate, so scrollViewDidScroll pins the content at its origin.
 */
#include "Plugins/keyboard/TarvoKeyboard.h"

#include "platform/foundation/Log.h"
#include "platform/shell/CommandDelegate.h"
#include "platform/shell/ShellViewController.h"
#include "platform/shell/WebView.h"
#include "platform/ui/Keyboard.h"

#include <cctype>
#include <cstdio>

namespace {

std::string windowEvent(const std::string& name, const std::optional<std::string>& data) {
    // The name is JSON-quoted so its quotes are escaped, but data is pasted in raw. With no data,
    // "native.keyboardhide" gives fendaro.fireWindowEvent("native.keyboardhide");
    return "fendaro.fireWindowEvent(" + nlohmann::json(name).dump() + (data ? ", " + *data : "") + ");";
}

// This builds a script object literal with a single-quoted key, not JSON. For example, "216" gives
// { 'keyboardHeight': 216 }.
std::string heightData(const std::string& height) { return "{ 'keyboardHeight': " + height + " }"; }

// Leading white space, then an optional sign followed by zeros, then the
// deciding character: Y, y, T, t or 1 to 9 mean true.
bool textTruthValue(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    while (at < text.size() && text[at] == '0') ++at;
    // Empty text, only white space and only zeros (such as "-000") are false. "  +007" reaches '7'
    // and is true. "no" and "0x1" stop at 'n' or 'x' and are false.
    if (at == text.size()) return false;
    char deciding = text[at];
    return deciding == 'Y' || deciding == 'y' || deciding == 'T' || deciding == 't' ||
           (deciding >= '1' && deciding <= '9');
}

}  // namespace

TarvoKeyboard::TarvoKeyboard() {
    registerAction<TarvoKeyboard>("disableScroll", &TarvoKeyboard::disableScroll);
    registerAction<TarvoKeyboard>("close", &TarvoKeyboard::close);
    registerAction<TarvoKeyboard>("show", &TarvoKeyboard::show);
}

TarvoKeyboard::~TarvoKeyboard() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // A token is set only if onPluginStart ran, so each removal is guarded.
    if (_keyboardShowObserver) center.removeObserver(_keyboardShowObserver.get());
    if (_keyboardHideObserver) center.removeObserver(_keyboardHideObserver.get());
}

void TarvoKeyboard::onPluginStart() {
    setDisableScroll(false);
    auto& center = platform::NotificationCenter::defaultCenter();
    _keyboardShowObserver = center.addObserverForName(
        ui::kKeyboardWillShowNotification,
        [this](const platform::Notification& notification) { keyboardWillShowHandler(notification); });
    _keyboardHideObserver = center.addObserverForName(
        ui::kKeyboardWillHideNotification,
        [this](const platform::Notification& notification) { keyboardWillHideHandler(notification); });
}

std::string TarvoKeyboard::heightText(double height) {
    char text[40];
    std::snprintf(text, sizeof text, "%.16g", height);
    return text;
}

void TarvoKeyboard::keyboardWillShowHandler(const platform::Notification& notification) {
    const auto& userInfo = notification.userInfo;
    // When userInfo is not an object or lacks the end-frame key, rectFromJson gets null.
    ui::Rect frame = ui::rectFromJson(userInfo.is_object() ? userInfo.value(ui::kKeyboardFrameEndUserInfoKey,
                                                                            nlohmann::json())
                                                           : nlohmann::json());
    auto controller = viewController();
    // The frame arrives in window coordinates. It is converted only when the view is loaded, and
    // otherwise the window height is sent.
    if (controller && controller->isViewLoaded()) frame = controller->view()->convertRectFromWindow(frame);
    auto data = heightData(heightText(frame.height));
    auto* delegate = commandDelegate();
    if (!delegate) return;
    delegate->evaluateScript("fendaro.keyboard.isVisible = true; " + windowEvent("native.keyboardshow", data));
    delegate->evaluateScript(windowEvent("native.showkeyboard", data));
}

void TarvoKeyboard::keyboardWillHideHandler(const platform::Notification& /*notification*/) {
    auto* delegate = commandDelegate();
    if (!delegate) return;
    delegate->evaluateScript("fendaro.keyboard.isVisible = false; " + windowEvent("native.keyboardhide", {}));
    delegate->evaluateScript(windowEvent("native.hidekeyboard", {}));
}

void TarvoKeyboard::setDisableScroll(bool disableScroll) {
    // Setting the current value does nothing, so the web view's scrolling and delegate are touched
    // only when the value changes.
    if (disableScroll == _disableScroll) return;
    auto web = webView();
    // With no web view or scroll view, the flag is still stored below. A later call with the same
    // value therefore returns early.
    if (auto scrollView = web ? web->scrollView() : nullptr) {
        scrollView->setScrollEnabled(!disableScroll);
        if (disableScroll) {
            // The plug-in becomes the delegate so every scroll reaches scrollViewDidScroll.
            // Unlocking clears the delegate again.
            scrollView->setDelegate(std::static_pointer_cast<TarvoKeyboard>(shared_from_this()));
        } else {
            scrollView->setDelegate({});
        }
    }
    _disableScroll = disableScroll;
}

// Each scroll is undone at once without animation, which keeps the content at its origin while the
// lock holds.
void TarvoKeyboard::scrollViewDidScroll(ui::ScrollView& scrollView) { scrollView.setContentOffset({0, 0}, false); }

std::optional<bool> TarvoKeyboard::truthValue(const nlohmann::json& flag) {
    if (flag.is_boolean()) return flag.get<bool>();
    // Any nonzero number, including 0.5, locks the scrolling. Both 0 and 0.0 unlock it.
    if (flag.is_number()) return flag.get<double>() != 0;
    if (flag.is_string()) return textTruthValue(flag.get<std::string>());
    return std::nullopt;
}

void TarvoKeyboard::disableScroll(const PluginCommand& command) {
    const auto* flag = command.argumentAt(0);
    if (!flag) return;
    // A missing argument is ignored. So is null, a list or an object, and in those cases the
    // current lock stays.
    if (auto lock = truthValue(*flag)) setDisableScroll(*lock);
}

void TarvoKeyboard::close(const PluginCommand& /*command*/) {
    // Passing true forces the focused field to give up the keyboard.
    if (auto web = webView()) web->endEditing(true);
}

void TarvoKeyboard::show(const PluginCommand& /*command*/) {
    platform::log("Showing keyboard not supported in iOS due to platform limitations.");
}
