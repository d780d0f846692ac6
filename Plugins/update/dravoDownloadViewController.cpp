/*
 * Builds and places the update progress panel. viewDidLoad makes the title, bar and percent label;
 * show dims the current controller's view and centres the panel on the screen, and hide takes both
 * away again. viewbg marks whether the panel is shown.
 */
#include "Plugins/update/dravoDownloadViewController.h"

#include "platform/ui/Application.h"

namespace {

constexpr double kPanelWidth = 220;
constexpr double kPanelHeight = 100;

}  // namespace

void dravoDownloadViewController::viewDidLoad() {
    labTitle = std::make_shared<ui::Label>(ui::Rect{10, 20, 200, 20});
    labTitle->setText("正在更新");
    labTitle->setTextAlignment(ui::TextAlignment::Center);
    setMyPregress(std::make_shared<ui::ProgressView>(ui::Rect{10, 60, 200, 20}));
    setPgLabel(std::make_shared<ui::Label>(ui::Rect{10, 70, 200, 20}));
    _pgLabel->setTextAlignment(ui::TextAlignment::Center);
    _pgLabel->setTextColor(ui::Color::clear());
    auto panel = view();
    panel->setBackgroundColor(ui::Color::white());
    panel->addSubview(_myPregress);
    panel->addSubview(_pgLabel);
    panel->addSubview(labTitle);
    ViewController::viewDidLoad();
}

void dravoDownloadViewController::didReceiveMemoryWarning() { ViewController::didReceiveMemoryWarning(); }

void dravoDownloadViewController::show() {
    // Taking down a panel already shown keeps repeated calls from stacking dim views and panels.
    hide();
    auto current = getCurrentVC();
    auto host = current ? current->view() : nullptr;
    viewbg = std::make_shared<ui::View>(host ? host->frame() : ui::Rect{});
    viewbg->setBackgroundColor(ui::Color::black().withAlpha(0.3));
    // With no current controller the dim view and the panel are made but added nowhere.
    if (host) host->addSubview(viewbg);
    ui::Rect screen = ui::Application::shared().screenBounds();
    auto panel = view();
    // Centres by screen size: on a 375 x 667 screen the panel's origin is (77.5, 283.5).
    panel->setFrame({(screen.width - kPanelWidth) * 0.5, (screen.height - kPanelHeight) * 0.5, kPanelWidth,
                     kPanelHeight});
    panel->layer().borderWidth = 1.0;
    panel->layer().borderColor = ui::Color::white();
    panel->layer().cornerRadius = 15.0;
    if (host) host->addSubview(panel);
}

std::shared_ptr<ui::ViewController> dravoDownloadViewController::getCurrentVC() {
    auto& application = ui::Application::shared();
    auto window = application.keyWindow();
    if (window && window->windowLevel() != ui::kWindowLevelNormal) {
        for (const auto& candidate : application.windows()) {
            auto normal = candidate.lock();
            if (normal && normal->windowLevel() == ui::kWindowLevelNormal) {
                window = normal;
                break;
            }
        }
    }
    if (!window) return nullptr;
    // A controller owning the window's first subview is preferred over the root controller.
    if (!window->subviews().empty())
        if (auto owner = window->subviews().front()->viewController()) return owner;
    return window->rootViewController();
}

void dravoDownloadViewController::hide() {
    // Nothing to remove unless show ran since the last hide.
    if (!viewbg) return;
    viewbg->removeFromSuperview();
    viewbg.reset();
    view()->removeFromSuperview();
}
