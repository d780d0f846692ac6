/*
 * Tests the headless touch layer: hit testing, and how tap gesture recognizers turn sequences of
 * touches into gestures according to finger count, timing and movement. Further tests cover where
 * a recognizer locates its touch in a view, that it fires only while its target is alive, how
 * delegates let two recognizers fire together, and whether the view still receives its touches.
 * Each test builds a Stage: a 320 by 480 key window holding a recording page view at y 20 with a
 * recording child inside it. The Stage's TouchDispatcher then sends touches to the window at times
 * that the test chooses.
 */
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A view that records what reaches it.
struct RecordingView : ui::View, ui::TouchResponder {
    using ui::View::View;
    // Each handler records the phase and the number of touches, so a test can compare whole
    // sequences of events.
    void touchesBegan(const std::vector<ui::Touch>& t) override { events.push_back("began " + std::to_string(t.size())); }
    void touchesEnded(const std::vector<ui::Touch>& t) override { events.push_back("ended " + std::to_string(t.size())); }
    void touchesCancelled(const std::vector<ui::Touch>& t) override {
        events.push_back("cancelled " + std::to_string(t.size()));
    }
    std::vector<std::string> events;
};

// A delegate that gives the same fixed answer to every question about simultaneous recognition.
struct Together : ui::GestureRecognizerDelegate {
    bool answer;
    explicit Together(bool a) : answer(a) {}
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(ui::GestureRecognizer&,
                                                                           ui::GestureRecognizer&) override {
        return answer;
    }
};

struct Stage {
    Stage() {
        // The child sits in the page, so in window coordinates it covers x 10 to 110 and y 30 to
        // 80.
        window->makeKeyAndVisible();
        window->addSubview(page);
        page->addSubview(child);
    }
    std::shared_ptr<ui::TapGestureRecognizer> recognizer(const std::shared_ptr<ui::View>& on, unsigned long touchCount,
                                                         long taps, int& fired) {
        // The callback holds `fired` by reference, so that counter must outlive every tap sent to
        // this recognizer.
        auto r = std::make_shared<ui::TapGestureRecognizer>(target, [&fired](ui::GestureRecognizer&) { ++fired; });
        r->setNumberOfTouchesRequired(touchCount);
        r->setNumberOfTapsRequired(taps);
        on->addGestureRecognizer(r);
        return r;
    }

    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
    // The page starts at y 20, so page coordinates are window coordinates moved up by 20.
    std::shared_ptr<RecordingView> page = std::make_shared<RecordingView>(ui::Rect{0, 20, 320, 460});
    std::shared_ptr<RecordingView> child = std::make_shared<RecordingView>(ui::Rect{10, 10, 100, 50});
    // Resetting this target stops the recognizers from firing.
    std::shared_ptr<int> target = std::make_shared<int>(0);
    // Declared after `window`, so the window already exists when the dispatcher is built from it.
    ui::TouchDispatcher touches{window};
};

TEST(Touches, HitTestingFindsTheTopmostVisibleInteractiveView) {
    Stage stage;
    auto cover = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 100});
    // Added after the page, so the cover lies on top at y 0 to 100.
    stage.window->addSubview(cover);
    struct Case {
        const char* name;
        ui::Point where;
        bool coverHidden, coverInteractive;
        std::shared_ptr<ui::View> expected;
    };
    // A point at x 110 lies on the child's far edge and counts as outside, so the page is hit; a
    // point beyond the window hits nothing.
    const std::vector<Case> cases = {
        {"under the cover", {20, 40}, false, true, cover},
        {"cover hidden", {20, 40}, true, true, stage.child},
        {"cover not interactive", {20, 40}, false, false, stage.child},
        {"below the cover", {20, 200}, false, true, stage.page},
        {"child's far edge is outside", {110, 30}, true, true, stage.page},
        {"outside the window", {400, 40}, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one stage, so each case sets the cover's state again.
        cover->setHidden(c.coverHidden);
        cover->setUserInteractionEnabled(c.coverInteractive);
        EXPECT_EQ(ui::hitTest(stage.window, c.where), c.expected);
    }
}

TEST(Touches, TapRecognitionFromTouchSequences) {
    struct Tap {
        unsigned fingers;
        double at;
    };
    struct Case {
        const char* name;
        unsigned long touches;
        long taps;
        std::vector<Tap> sequence;
        int recognised;
    };
    // A double tap needs its second tap within about 0.3 seconds (0.5 is too slow), and every tap
    // needs exactly the required fingers; a wrong tap resets the count, so after 4, 3, 4 fingers
    // the last tap only starts a new sequence. A quadruple tap pairs up into two double taps.
    const std::vector<Case> cases = {
        {"single tap", 1, 1, {{1, 0}}, 1},
        {"two single taps", 1, 1, {{1, 0}, {1, 5}}, 2},
        {"double tap", 1, 2, {{1, 0}, {1, 0.3}}, 1},
        {"double tap too slow", 1, 2, {{1, 0}, {1, 0.5}}, 0},
        {"slow, then quick pair", 1, 2, {{1, 0}, {1, 0.5}, {1, 0.7}}, 1},
        {"two fingers then three", 3, 2, {{2, 0}, {3, 0.2}}, 0},
        {"too many fingers", 2, 1, {{3, 0}}, 0},
        {"four fingers twice", 4, 2, {{4, 0}, {4, 0.2}}, 1},
        {"wrong tap spoils the next", 4, 2, {{4, 0}, {3, 0.2}, {4, 0.4}}, 0},
        {"quadruple tap", 1, 2, {{1, 0}, {1, 0.2}, {1, 0.4}, {1, 0.6}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        int fired = 0;
        stage.recognizer(stage.page, c.touches, c.taps, fired);
        // Each tap is sent as a separate one-tap gesture at its own time, so the recognizer sees
        // the spacing of the sequence.
        for (const auto& tap : c.sequence) stage.touches.tap(tap.fingers, 1, {150, 300}, tap.at);
        EXPECT_EQ(fired, c.recognised);
    }
}

TEST(Touches, AFingerThatWandersIsNoTap) {
    Stage stage;
    int fired = 0;
    stage.recognizer(stage.page, 1, 1, fired);
    stage.touches.touchesBegan({{1, {100, 100}}}, 0);
    // The finger moves 25 points before lifting, which is no tap; a clean tap a second later
    // fires.
    stage.touches.touchesMoved({{1, {100, 125}}}, 0.02);
    stage.touches.touchesEnded({{1, {100, 125}}}, 0.05);
    EXPECT_EQ(fired, 0);
    stage.touches.tap(1, 1, {100, 100}, 1.0);
    EXPECT_EQ(fired, 1);
}

TEST(Touches, RecognisersOfAncestorsSeeTouchesOnDescendantsAndLocateThem) {
    Stage stage;
    int fired = 0;
    auto r = stage.recognizer(stage.page, 1, 1, fired);
    // Window point 30,50 lies on the child, and the page's recognizer still fires.
    stage.touches.tap(1, 1, {30, 50}, 0);  // on the child
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(r->view(), stage.page);
    // The locations are relative to each view: 30,50 minus the page's y 20 gives 30,30, and minus
    // the child's window origin 10,30 gives 20,20.
    EXPECT_EQ(r->locationInView(*stage.page), (ui::Point{30, 30}));
    EXPECT_EQ(r->locationInView(*stage.child), (ui::Point{20, 20}));
}

TEST(Touches, ARecogniserActsOnlyWhileItsTargetLives) {
    Stage stage;
    int fired = 0;
    stage.recognizer(stage.page, 1, 1, fired);
    // With the target gone, the recognizer stays attached but does not fire.
    stage.target.reset();
    stage.touches.tap(1, 1, {150, 300}, 0);
    EXPECT_EQ(fired, 0);
}

TEST(Touches, SimultaneousRecognitionFollowsTheDelegates) {
    struct Case {
        const char* name;
        std::optional<bool> firstSays, secondSays;  // absent: no delegate
        int firstFired, secondFired;
    };
    const std::vector<Case> cases = {
        {"no delegates", std::nullopt, std::nullopt, 1, 0},
        {"first allows", true, std::nullopt, 1, 1},
        {"second allows", std::nullopt, true, 1, 1},
        {"both refuse", false, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        int first = 0, second = 0;
        auto a = stage.recognizer(stage.page, 2, 2, first);
        auto b = stage.recognizer(stage.page, 2, 2, second);
        // Both delegates are always built but only attached when the case gives an answer, so
        // value_or only matters for attached ones.
        auto sayA = std::make_shared<Together>(c.firstSays.value_or(false));
        auto sayB = std::make_shared<Together>(c.secondSays.value_or(false));
        if (c.firstSays) a->setDelegate(sayA);
        if (c.secondSays) b->setDelegate(sayB);
        stage.touches.tap(2, 2, {150, 300}, 0);
        EXPECT_EQ(first, c.firstFired);
        EXPECT_EQ(second, c.secondFired);
        // Five seconds later, a second gesture fires exactly as the first did, so no state remains
        // from the earlier one.
        stage.touches.tap(2, 2, {150, 300}, 5);  // and again, from a clean start
        EXPECT_EQ(first, 2 * c.firstFired);
        EXPECT_EQ(second, 2 * c.secondFired);
    }
}

TEST(Touches, TheViewGetsItsTouchesUnlessTheRecogniserCancelsThem) {
    for (bool cancels : {false, true}) {
        SCOPED_TRACE(cancels);
        Stage stage;
        int fired = 0;
        stage.recognizer(stage.page, 2, 1, fired)->setCancelsTouchesInView(cancels);
        stage.touches.tap(2, 1, {150, 300}, 0);
        EXPECT_EQ(fired, 1);
        // The page sees both touches begin; a recognizer that cancels touches turns their end into
        // a cancellation.
        EXPECT_EQ(stage.page->events,
                  (std::vector<std::string>{"began 2", cancels ? "cancelled 2" : "ended 2"}));
    }
}

}  // namespace
