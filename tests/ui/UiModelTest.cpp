/*
 * Checks the ui model without a display. It covers autoresizing, subview order and reparenting,
 * coordinate conversion through scroll offsets, first-responder handling, lazy view loading, root
 * controllers and the key window, alerts, scroll delegates, and the redraw notices sent to a
 * window. The fixture replaces the shared Application at the start and end of each test, so window
 * lists and key state never carry from one test to the next. Each test builds its own views and
 * checks them only through public accessors.
 */
#include "platform/ui/AlertRecording.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ui::Point;
using ui::Rect;
using ui::View;

class UiModelTest : public testing::Test {
protected:
    // Reset on both sides: the constructor clears whatever came before this test, and the
    // destructor clears what this test leaves.
    UiModelTest() { ui::Application::shared() = ui::Application(); }
    ~UiModelTest() override { ui::Application::shared() = ui::Application(); }
};

TEST_F(UiModelTest, ResizingFollowsTheParentOnlyForViewsThatAskForIt) {
    auto root = std::make_shared<View>(Rect{0, 0, 320, 480});
    auto filling = std::make_shared<View>(Rect{10, 20, 300, 440});
    auto fixed = std::make_shared<View>(Rect{0, 0, 100, 64});
    auto nested = std::make_shared<View>(Rect{5, 5, 290, 10});
    filling->setResizesWithSuperview(true);
    nested->setResizesWithSuperview(true);
    root->addSubview(filling);
    root->addSubview(fixed);
    filling->addSubview(nested);

    // The root changes by +160 in width and −160 in height. filling becomes 300+160=460 by
    // 440−160=280. nested follows filling: 290+160=450 by 10−160, which is held at 0. fixed did
    // not ask to resize, so it keeps 100 by 64.
    root->setFrame({0, 0, 480, 320});

    EXPECT_EQ(filling->frame(), (Rect{10, 20, 460, 280}));
    EXPECT_EQ(nested->frame(), (Rect{5, 5, 450, 0}));  // never a negative size
    EXPECT_EQ(fixed->frame(), (Rect{0, 0, 100, 64}));
}

TEST_F(UiModelTest, SubviewsKeepTheirOrderAndMoveBetweenParents) {
    auto first = std::make_shared<View>();
    auto second = std::make_shared<View>();
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    auto back = std::make_shared<View>();
    first->addSubview(a);
    first->addSubview(b);
    // insertSubviewAtBack puts back at index 0, ahead of a and b, which were added earlier.
    first->insertSubviewAtBack(back);
    EXPECT_EQ(first->subviews(), (std::vector<std::shared_ptr<View>>{back, a, b}));

    // Adding a to second takes it out of first without any removeFromSuperview call.
    second->addSubview(a);
    EXPECT_EQ(first->subviews(), (std::vector<std::shared_ptr<View>>{back, b}));
    EXPECT_EQ(a->superview(), second);

    a->addSubview(second);  // would make a cycle
    EXPECT_TRUE(a->subviews().empty());
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(first->subviews(), std::vector<std::shared_ptr<View>>{back});
}

TEST_F(UiModelTest, WindowCoordinatesAddEveryOriginBelowTheWindowAndScrollOffsets) {
    auto window = std::make_shared<ui::Window>(Rect{100, 100, 320, 480});
    auto panel = std::make_shared<View>(Rect{10, 20, 300, 400});
    auto scroll = std::make_shared<ui::ScrollView>(Rect{0, 50, 300, 300});
    auto leaf = std::make_shared<View>(Rect{5, 500, 50, 50});
    window->addSubview(panel);
    panel->addSubview(scroll);
    scroll->addSubview(leaf);
    // For leaf the result is the origins of panel, scroll and leaf plus the point, minus the
    // scroll offset. The window's own 100,100 is not counted. x = 10+0+5+1 = 16, y =
    // 20+50+500−480+2 = 92.
    scroll->setContentOffset({0, 480});

    EXPECT_EQ(leaf->convertPointToWindow({1, 2}), (Point{16, 92}));
    EXPECT_EQ(leaf->convertPointFromWindow({16, 92}), (Point{1, 2}));
    // Going from the window to panel subtracts panel's origin only: 0−10 = −10, 300−20 = 280; the
    // size is kept.
    EXPECT_EQ(panel->convertRectFromWindow({0, 300, 320, 216}), (Rect{-10, 280, 320, 216}));
    EXPECT_EQ(leaf->window(), window);
    EXPECT_EQ(window->window(), window);
    EXPECT_EQ(std::make_shared<View>()->window(), nullptr);
}

TEST_F(UiModelTest, EndEditingResignsTheFirstResponderAnywhereBelow) {
    auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    auto panel = std::make_shared<View>(Rect{0, 0, 320, 100});
    auto field = std::make_shared<ui::TextField>(Rect{10, 10, 200, 30});
    window->addSubview(panel);
    panel->addSubview(field);
    window->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());

    auto unrelated = std::make_shared<View>();
    // The field is not below unrelated, so it keeps focus.
    unrelated->endEditing(true);
    EXPECT_TRUE(field->isFirstResponder());

    // The window reaches the field through panel, one level below its direct subviews, and returns
    // true.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
}

class CountingController : public ui::ViewController {
public:
    void viewDidLoad() override {
        ++loads;
        // Recorded inside the callback to show that the view is already set when viewDidLoad runs.
        sawView = isViewLoaded();
    }
    int loads = 0;
    bool sawView = false;
};

TEST_F(UiModelTest, ViewLoadsOnceOnFirstUse) {
    auto controller = std::make_shared<CountingController>();
    EXPECT_FALSE(controller->isViewLoaded());
    auto view = controller->view();
    // A second view() call returns the same view and does not run viewDidLoad again, so loads
    // stays 1.
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(controller->loads, 1);
    EXPECT_TRUE(controller->sawView);
    EXPECT_EQ(view->frame(), ui::Application::shared().screenBounds());
}

TEST_F(UiModelTest, WindowShowsItsRootControllersViewAndBecomesKey) {
    auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    EXPECT_TRUE(window->isHidden());
    auto first = std::make_shared<CountingController>();
    auto second = std::make_shared<CountingController>();
    window->setRootViewController(first);
    // Replacing the root controller takes first's view out, so the window's only subview is
    // second's view, sized to the window's bounds.
    window->setRootViewController(second);
    EXPECT_EQ(window->subviews(), std::vector<std::shared_ptr<View>>{second->view()});
    EXPECT_EQ(second->view()->frame(), window->bounds());

    window->makeKeyAndVisible();
    auto other = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    // Only one window is key at a time: other takes it from window.
    other->makeKeyAndVisible();
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_TRUE(other->isKeyWindow());
    ASSERT_EQ(ui::Application::shared().windows().size(), 2u);
    // windows() holds weak references, hence lock().
    EXPECT_EQ(ui::Application::shared().windows()[0].lock(), window);

    // Resizing the window resizes the root controller's view to the new bounds as well.
    window->setFrame({0, 0, 480, 320});
    EXPECT_EQ(second->view()->frame(), (Rect{0, 0, 480, 320}));
}

class RecordingAlertDelegate : public ui::AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, long index) override {
        taps.push_back(index);
        visibleWhenTold = alert.isVisible();
    }
    std::vector<long> taps;
    // Starts true, so the check fails both when the delegate is never told and when it sees the
    // alert still visible.
    bool visibleWhenTold = true;
};

TEST_F(UiModelTest, AlertIsRecordedPresentedAndClosesBeforeItsDelegateHears) {
    ui::AlertRecording recording;
    std::vector<std::string> presented;
    // The presenter captures the local vector by reference, so it is cleared right after show.
    ui::AlertView::setPresenter([&](const std::shared_ptr<ui::AlertView>& alert) { presented.push_back(alert->title()); });
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    auto alert = std::make_shared<ui::AlertView>("恭喜", "done", delegate, "确认");

    alert->show();
    ui::AlertView::setPresenter({});
    ASSERT_EQ(ui::shownAlerts().size(), 1u);
    EXPECT_EQ(ui::shownAlerts()[0], alert);
    EXPECT_EQ(presented, std::vector<std::string>{"恭喜"});

    alert->tapButton(0);
    alert->tapButton(0);  // a closed alert has no button to tap
    EXPECT_EQ(delegate->taps, std::vector<long>{0});
    EXPECT_FALSE(delegate->visibleWhenTold);
}

// Alerts come with every payment and update; the running application must
// let each go once it is closed and its owner drops it.
TEST_F(UiModelTest, NothingKeepsAnAlertOnceItIsClosedAndDropped) {
    std::vector<std::weak_ptr<ui::AlertView>> alerts;
    for (int i = 0; i < 1000; ++i) {
        // With an empty delegate, only the loop variable owns the alert.
        auto alert = std::make_shared<ui::AlertView>("提示", "支付成功", std::weak_ptr<ui::AlertViewDelegate>(), "确定");
        alert->show();
        alert->tapButton(0);
        // Only a weak reference is kept; the loop's shared_ptr goes out of scope at the end of
        // each round.
        alerts.push_back(alert);
    }

    // Any alert not expired is still held somewhere inside ui after it was tapped closed.
    EXPECT_TRUE(std::all_of(alerts.begin(), alerts.end(), [](const auto& alert) { return alert.expired(); }));
}

class PinningDelegate : public ui::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ui::ScrollView& scrollView) override {
        ++calls;
        // Setting the offset inside the callback calls the delegate a second time. That second
        // call sets 0,0, which is already the offset, so no third call follows.
        scrollView.setContentOffset({0, 0});
    }
    int calls = 0;
};

TEST_F(UiModelTest, ScrollDelegateThatPinsTheOffsetEndsAfterItsCorrection) {
    auto scroll = std::make_shared<ui::ScrollView>(Rect{0, 0, 320, 480});
    auto pin = std::make_shared<PinningDelegate>();
    scroll->setDelegate(pin);

    scroll->setContentOffset({0, 120});

    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(pin->calls, 2);  // the move, then the correction
    scroll->setContentOffset({0, 0});
    // Setting the offset to its current value does not call the delegate.
    EXPECT_EQ(pin->calls, 2);
}

// The host redraws from these notices alone: a change it misses stays off the
// screen, and a notice without a change wakes it for nothing.
TEST_F(UiModelTest, EveryChangeOfWhatAViewShowsTellsItsWindowOnce) {
    auto window = std::make_shared<ui::Window>(Rect{0, 0, 320, 480});
    auto scroll = std::make_shared<ui::ScrollView>(Rect{0, 0, 320, 480});
    auto label = std::make_shared<ui::Label>(Rect{0, 0, 100, 20});
    auto progress = std::make_shared<ui::ProgressView>(Rect{0, 30, 100, 4});
    auto field = std::make_shared<ui::TextField>(Rect{0, 40, 100, 30});
    auto other = std::make_shared<ui::TextField>(Rect{0, 80, 100, 30});
    auto spare = std::make_shared<View>(Rect{0, 0, 10, 10});
    window->addSubview(scroll);
    for (const auto& view : std::vector<std::shared_ptr<View>>{label, progress, field, other}) scroll->addSubview(view);
    int notices = 0;
    window->setNeedsDisplayHandler([&] { ++notices; });

    struct Change {
        std::string what;
        std::function<void()> make;
    };
    // Each change moves one property away from its current value. The order matters: focus lost
    // needs focus gained before it, and subview removed needs subview added.
    const std::vector<Change> changes = {
        {"frame", [&] { label->setFrame({5, 0, 100, 20}); }},
        {"background", [&] { label->setBackgroundColor(ui::Color::white()); }},
        {"hidden", [&] { label->setHidden(true); }},
        {"interaction", [&] { label->setUserInteractionEnabled(false); }},
        {"layer", [&] { label->layer().cornerRadius = 4; }},
        {"label text", [&] { label->setText("37%"); }},
        {"label colour", [&] { label->setTextColor(ui::Color::clear()); }},
        {"label alignment", [&] { label->setTextAlignment(ui::TextAlignment::Center); }},
        {"progress", [&] { progress->setProgress(0.5f); }},
        {"field text", [&] { field->setText("http://"); }},
        {"typing", [&] { field->insertText("x"); }},
        {"selection", [&] { field->selectAll(nullptr); }},
        {"border", [&] { field->setBorderStyle(ui::TextBorderStyle::Line); }},
        {"scroll offset", [&] { scroll->setContentOffset({0, 10}); }},
        {"subview added", [&] { scroll->addSubview(spare); }},
        {"subview removed", [&] { spare->removeFromSuperview(); }},
        {"focus gained", [&] { other->becomeFirstResponder(); }},
        {"focus lost", [&] { other->resignFirstResponder(); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        // Reset before each change, so each change must give exactly one notice, neither none nor
        // several.
        notices = 0;
        change.make();
        EXPECT_EQ(notices, 1);
    }

    // The same values again must give no notice. spare was removed above, so a change to it
    // happens outside the window.
    const std::vector<Change> sameAgain = {
        {"frame", [&] { label->setFrame({5, 0, 100, 20}); }},
        {"hidden", [&] { label->setHidden(true); }},
        {"label text", [&] { label->setText("37%"); }},
        {"progress", [&] { progress->setProgress(0.5f); }},
        {"scroll offset", [&] { scroll->setContentOffset({0, 10}); }},
        {"a view outside the window", [&] { spare->setHidden(true); }},
    };
    for (const auto& change : sameAgain) {
        SCOPED_TRACE(change.what);
        notices = 0;
        change.make();
        EXPECT_EQ(notices, 0);
    }
}

}  // namespace
