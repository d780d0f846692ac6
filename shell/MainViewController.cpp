/*
 * The controller is built through a constructible subclass, and the command queue is wired before
 * the delegate. Every new web view gets two multi-finger tap recognisers. The address-bar overlay
 * is made on the first triple tap and is afterwards only shown or hidden. Its field's return key
 * loads the typed address through the web-view engine. viewPath and textView are set together, so
 * code that finds viewPath non-null can use textView.
 */
#include "shell/MainViewController.h"

#include "platform/foundation/Url.h"
#include "platform/foundation/UrlLoading.h"
#include "platform/ui/Color.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/MainCommandDelegate.h"
#include "shell/MainCommandQueue.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// make_shared cannot reach the protected MainViewController constructor, but this empty subclass
// can. It adds no state, so it is handed out as a plain MainViewController.
struct ConstructibleMainViewController : MainViewController {};

// Height of the white bar. hideViewPath uses the same value to tell taps on the bar (y up to 64)
// from taps on the dimmed area below.
constexpr double kAddressBarHeight = 64.0;

// The caller keeps the overlay to show and hide it, and the field to fill and focus.
struct AddressBar {
    std::shared_ptr<ui::View> overlay;
    std::shared_ptr<ui::TextField> field;
};

// A translucent overlay over `bounds` with a white bar along its top that
// holds the address field.
AddressBar makeAddressBar(ui::Rect bounds, std::weak_ptr<ui::TextFieldDelegate> delegate) {
    auto overlay = std::make_shared<ui::View>(bounds);
    overlay->setBackgroundColor(ui::Color::black().withAlpha(0.7));
    // The bar starts at the overlay's own origin: bounds {0,0,320,480} give a bar of {0,0,320,64}.
    auto bar = std::make_shared<ui::View>(ui::Rect{bounds.x, bounds.y, bounds.width, kAddressBarHeight});
    bar->setBackgroundColor(ui::Color::white());
    // The frame is in bar coordinates, with 10 points of inset on each side. A width of 320 gives
    // a 300-point field spanning y 25 to 59 inside the 64-point bar.
    auto field = std::make_shared<ui::TextField>(ui::Rect{10.0, 25.0, bounds.width - 20.0, 34.0});
    field->setBackgroundColor(ui::Color::lightGray());
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setKeyboardType(ui::KeyboardType::URL);
    field->setReturnKeyType(ui::ReturnKeyType::Go);
    // The delegate is passed as a weak pointer, so the field does not own the controller; the
    // return key reaches textFieldShouldReturn.
    field->setDelegate(std::move(delegate));
    bar->addSubview(field);
    overlay->addSubview(bar);
    return {overlay, field};
}

// Whether the whole text matches ^(file://|http://|https://).*$ (case-sensitive;
// "." stops at line breaks, U+0085, U+2028 and U+2029 among them). Written out:
// std::regex recurses once per character and a long pasted text would overflow
// the stack.
bool hasAcceptedScheme(const std::string& text) {
    bool prefixed = text.starts_with("file://") || text.starts_with("http://") || text.starts_with("https://");
    // Each entry is a UTF-8 byte sequence, so U+2028 is found by a plain substring search for its
    // three bytes; "\r\n" is caught by "\n".
    static const std::string_view lineBreaks[] = {"\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"};
    return prefixed && std::none_of(std::begin(lineBreaks), std::end(lineBreaks), [&](std::string_view lineBreak) {
               return text.find(lineBreak) != std::string::npos;
           });
}

}  // namespace

// The nib name and bundle are ignored, so every construction path ends in the same
// queue-and-delegate wiring.
std::shared_ptr<MainViewController> MainViewController::initWithNibName(
    const std::optional<std::string>& /*nibName*/, const platform::Bundle* /*bundle*/) {
    std::shared_ptr<MainViewController> controller = std::make_shared<ConstructibleMainViewController>();
    controller->installCommandQueueAndDelegate();
    return controller;
}

std::shared_ptr<MainViewController> MainViewController::init() { return initWithNibName(std::nullopt, nullptr); }

// The delegate takes the queue of this moment as its queue link, so the queue
// goes in first.
void MainViewController::installCommandQueueAndDelegate() {
    auto queue = std::make_shared<MainCommandQueue>();
    queue->bindToViewController(*this);
    setCommandQueue(queue);
    auto delegate = std::make_shared<MainCommandDelegate>();
    delegate->bindToViewController(*this);
    setCommandDelegate(delegate);
}

void MainViewController::didReceiveMemoryWarning() { ShellViewController::didReceiveMemoryWarning(); }

void MainViewController::viewWillAppear(bool animated) { ShellViewController::viewWillAppear(animated); }

void MainViewController::viewDidLoad() {
    view()->setBackgroundColor(ui::Color::white());
    ShellViewController::viewDidLoad();
}

void MainViewController::viewDidUnload() { ShellViewController::viewDidUnload(); }

bool MainViewController::shouldAutorotateToInterfaceOrientation(long orientation) {
    return ShellViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

// Each web view the shell creates gets a white background and its own pair of recognisers.
std::shared_ptr<WebView> MainViewController::newWebViewWithFrame(ui::Rect frame) {
    auto webView = ShellViewController::newWebViewWithFrame(frame);
    webView->setBackgroundColor(ui::Color::white());
    // Four fingers, two taps: handleTap reloads.
    addGestureWebView(webView, 4, 2, &MainViewController::handleTap);
    // Three fingers, three taps: handleDispath shows the address bar.
    addGestureWebView(webView, 3, 3, &MainViewController::handleDispath);
    return webView;
}

void MainViewController::handleTap(ui::GestureRecognizer& /*recognizer*/) {
    auto web = webView();
    // A missing web view, or one without reload, makes the gesture do nothing.
    if (web && web->respondsToSelector("reload")) web->reload();
}

void MainViewController::handleDispath(ui::GestureRecognizer& /*recognizer*/) {
    // After the first opening the overlay is reused, keeping the bounds it was built with.
    if (viewPath) {
        viewPath->setHidden(false);
    } else {
        // makeAddressBar needs a shared pointer to the controller to set it as the field's
        // delegate.
        auto self = std::static_pointer_cast<MainViewController>(weak_from_this().lock());
        auto bar = makeAddressBar(view()->bounds(), self);
        viewPath = bar.overlay;
        textView = bar.field;
        view()->addSubview(viewPath);
        // A one-finger single tap on the overlay goes to hideViewPath, which ignores taps on the
        // bar itself.
        addGestureWebView(viewPath, 1, 1, &MainViewController::hideViewPath);
    }
    auto engine = webViewEngine();
    // Without an engine or a current URL, the field starts empty.
    auto current = engine ? engine->url() : std::nullopt;
    textView->setText(current ? current->absoluteString() : std::string());
    // Selecting everything lets the first keystroke replace the shown address.
    textView->selectAll(this);
    textView->becomeFirstResponder();
}

bool MainViewController::textFieldShouldReturn(ui::TextField& textField) {
    std::string address = textField.text();
    if (!hasAcceptedScheme(address)) address = "http://" + address;
    platform::UrlRequest request;
    request.url = platform::Url::fromString(address);
    auto engine = webViewEngine();
    // Returning false leaves the keyboard and the overlay up, so the address can be corrected.
    if (!engine || !engine->canLoadRequest(request)) return false;
    engine->loadRequest(request);
    textField.resignFirstResponder();
    // The overlay is hidden, not removed, so the next triple tap reuses it.
    if (viewPath) viewPath->setHidden(true);
    return true;
}

void MainViewController::hideViewPath(ui::GestureRecognizer& recognizer) {
    // The location is in overlay coordinates: a tap at y 30 (on the bar) keeps the overlay open,
    // and a tap at y 200 hides it.
    if (!viewPath || recognizer.locationInView(*viewPath).y <= kAddressBarHeight) return;
    textView->resignFirstResponder();
    viewPath->setHidden(true);
}

// The controller is target (held weakly, like every target) and delegate of
// each recogniser; the view keeps the recogniser.
void MainViewController::addGestureWebView(const std::shared_ptr<ui::View>& view, unsigned long Touches, long taps,
                                           void (MainViewController::*action)(ui::GestureRecognizer&)) {
    auto self = std::static_pointer_cast<MainViewController>(weak_from_this().lock());
    auto recognizer = std::make_shared<ui::TapGestureRecognizer>(
        self, [this, action](ui::GestureRecognizer& fired) { (this->*action)(fired); });
    recognizer->setNumberOfTouchesRequired(Touches);
    recognizer->setNumberOfTapsRequired(taps);
    recognizer->setDelegate(self);
    // Touches are not cancelled, so the page still receives the fingers of a recognised tap.
    recognizer->setCancelsTouchesInView(false);
    view->addGestureRecognizer(recognizer);
    view->setMultipleTouchEnabled(true);
}

bool MainViewController::gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
    ui::GestureRecognizer& /*recognizer*/, ui::GestureRecognizer& /*other*/) {
    // Returning true lets these taps be recognised alongside any other recogniser that matches the
    // same touches.
    return true;
}
