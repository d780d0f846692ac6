#include "shell/MainViewController.h"

#include "platform/ui/Color.h"
#include "shell/MainCommandDelegate.h"
#include "shell/MainCommandQueue.h"

namespace {

struct ConstructibleMainViewController : MainViewController {};

}  // namespace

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

std::shared_ptr<WebView> MainViewController::newWebViewWithFrame(ui::Rect frame) {
    auto webView = ShellViewController::newWebViewWithFrame(frame);
    webView->setBackgroundColor(ui::Color::white());
    return webView;
}
