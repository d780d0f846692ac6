// The UI model's window on the desktop: the web view fills a GTK window that
// follows its size, toasts lie over it for their time, alerts are dialogs.
#include "Plugins/update/dravoDownloadViewController.h"
#include "platform/foundation/MainQueuePump.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/shell/Toast.h"
#include "platform/shell/WebView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "tests/desktop/DesktopWindowFixture.h"
#include "tests/desktop/TouchPlayback.h"
#include "tests/desktop/KeyboardRecorder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

using platform::mainqueue::pumpUntil;
using fendaro::test::KeyboardRecorder;

namespace {

// Returns direct children only; the list is freed, but the widgets are not.
std::vector<GtkWidget*> childrenOf(GtkWidget* container) {
    std::vector<GtkWidget*> children;
    g_autoptr(GList) list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* item = list; item; item = item->next) children.push_back(GTK_WIDGET(item->data));
    return children;
}

// Returns the texts of labels that are direct children, which is where toasts sit in the overlay.
std::vector<std::string> labelTexts(GtkWidget* container) {
    std::vector<std::string> texts;
    for (GtkWidget* child : childrenOf(container)) {
        if (GTK_IS_LABEL(child)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(child)));
    }
    return texts;
}

// Returns the last visible message dialog among all toplevel windows, or nullptr when none is
// shown.
GtkWidget* findDialog() {
    g_autoptr(GList) toplevels = gtk_window_list_toplevels();
    GtkWidget* dialog = nullptr;
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            dialog = GTK_WIDGET(item->data);
    }
    return dialog;
}

class RecordingAlertDelegate : public ui::AlertViewDelegate {
public:
    std::vector<long> taps;
    void alertViewClickedButtonAtIndex(ui::AlertView&, long buttonIndex) override { taps.push_back(buttonIndex); }
};

class DesktopWindowTest : public fendaro::test::DesktopWindowFixture {
protected:
    // The window's single child is the overlay. Its main child is the page's widget, and its other
    // children are toasts and mirrored views.
    GtkWidget* overlay() const { return gtk_bin_get_child(GTK_BIN(window_->gtkWindow())); }
};

TEST_F(DesktopWindowTest, WebViewFillsTheWindowAndTheModelFollowsItsSize) {
    EXPECT_EQ(gtk_window_get_title(window_->gtkWindow()), std::string("Fendaro"));
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(overlay())), engine_->widget());

    // Resizing is asynchronous, so the loop is pumped until the model frame follows the window. On
    // timeout, the message prints the size that was reached.
    gtk_window_resize(window_->gtkWindow(), 500, 700);
    ASSERT_TRUE(pumpUntil([&] { return model_->frame() == ui::Rect{0, 0, 500, 700}; }))
        << model_->frame().width << "x" << model_->frame().height;
    // The web view follows because it resizes with its superview.
    EXPECT_EQ(webView_->frame(), (ui::Rect{0, 0, 500, 700}));
}

TEST_F(DesktopWindowTest, ToastLiesOverTheWindowForItsTime) {
    window_->showToast("正在下载 50%");
    EXPECT_EQ(labelTexts(overlay()), std::vector<std::string>{"正在下载 50%"});
    // The toast removes itself; up to ten seconds are allowed before the test fails.
    ASSERT_TRUE(pumpUntil([&] { return labelTexts(overlay()).empty(); }, std::chrono::seconds(10)));
}

TEST_F(DesktopWindowTest, NewerToastTakesThePlaceOfOneStillShowingNearTheBottomOfItsView) {
    // The view's bottom edge is at 300 + 100 = 400, and its centre is at 20 + 200 / 2 = 120.
    auto lower = std::make_shared<ui::View>(ui::Rect{20, 300, 200, 100});
    model_->addSubview(lower);
    window_->showToast(webView_, "开始更新");
    window_->showToast(lower, "正在更新37%");
    // The second toast replaced the first, so only one label is left.
    ASSERT_EQ(labelTexts(overlay()), std::vector<std::string>{"正在更新37%"});

    GtkWidget* toast = childrenOf(overlay()).back();
    // Waits until the overlay has the window's 375 width and the toast has a real height, so the
    // positions below are laid out.
    ASSERT_TRUE(pumpUntil([&] {
        return gtk_widget_get_allocated_width(overlay()) == 375 && gtk_widget_get_allocated_height(toast) > 1;
    }));
    // The label's box, its own margin below it included, ends at the view's bottom edge.
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(toast, overlay(), 0, 0, &x, &y));
    // The toast ends at the view's bottom edge, y = 400.
    EXPECT_EQ(y + gtk_widget_get_allocated_height(toast), 400);
    // The toast is centred on x = 120, within one pixel for rounding.
    EXPECT_NEAR(x + gtk_widget_get_allocated_width(toast) / 2.0, 20 + 200 / 2.0, 1);
}

// An address bar as the main screen builds it: a translucent overlay over the
// page, a white bar along its top and a field on the bar.
struct AddressBar {
    std::shared_ptr<ui::View> overlay = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 667});
    std::shared_ptr<ui::View> bar = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 64});
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(ui::Rect{10, 25, 355, 34});

    AddressBar() {
        overlay->setBackgroundColor(ui::Color::black().withAlpha(0.7));
        bar->setBackgroundColor(ui::Color::white());
        field->setBackgroundColor(ui::Color::lightGray());
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        bar->addSubview(field);
        overlay->addSubview(bar);
    }
};

// Records the field's text each time Return is pressed, and lets the return go ahead by answering
// true.
class ReturnRecorder : public ui::TextFieldDelegate {
public:
    std::vector<std::string> returned;
    bool textFieldShouldReturn(ui::TextField& field) override {
        returned.push_back(field.text());
        return true;
    }
};

GdkRectangle allocationOf(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    return allocation;
}

// True only when the widget is visible and allocated at exactly the given rectangle.
bool isAt(GtkWidget* widget, GdkRectangle expected) {
    GdkRectangle actual = allocationOf(widget);
    return gtk_widget_get_visible(widget) && actual.x == expected.x && actual.y == expected.y &&
           actual.width == expected.width && actual.height == expected.height;
}

TEST_F(DesktopWindowTest, ModelViewsOverThePageAreMirroredAtTheirFramesAndFollowHiding) {
    auto behindPage = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
    model_->insertSubviewAtBack(behindPage);
    AddressBar address;
    address.field->setText("http://127.0.0.1/index.html");
    model_->addSubview(address.overlay);
    // update() rebuilds the mirror at once, so the widgets exist right after it.
    auto& layer = window_->modelLayer();
    layer.update();

    // Views behind the page, and the page itself, get no widgets; only views over the page are
    // mirrored.
    EXPECT_EQ(layer.widgetFor(*behindPage), nullptr);
    EXPECT_EQ(layer.widgetFor(*webView_), nullptr);
    GtkWidget* overlayWidget = layer.widgetFor(*address.overlay);
    GtkWidget* barWidget = layer.widgetFor(*address.bar);
    GtkWidget* entry = layer.widgetFor(*address.field);
    ASSERT_TRUE(overlayWidget && barWidget && entry);
    // A text field is mirrored as a GtkEntry.
    ASSERT_TRUE(GTK_IS_ENTRY(entry));
    // Allocations arrive after layout, so the loop is pumped until all three widgets sit at their
    // frames.
    ASSERT_TRUE(pumpUntil([&] {
        return isAt(overlayWidget, {0, 0, 375, 667}) && isAt(barWidget, {0, 0, 375, 64}) &&
               isAt(entry, {10, 25, 355, 34});
    })) << allocationOf(entry).x << "," << allocationOf(entry).y << " " << allocationOf(entry).width << "x"
        << allocationOf(entry).height;
    // The entry starts out with the field's text.
    EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(entry)), address.field->text());

    address.overlay->setHidden(true);
    layer.update();
    // gtk_widget_is_visible also checks ancestors, so hiding the overlay hides the bar and the
    // entry below it.
    for (GtkWidget* widget : {overlayWidget, barWidget, entry}) EXPECT_FALSE(gtk_widget_is_visible(widget));
    address.overlay->setHidden(false);
    layer.update();
    // Hidden views keep their widgets, so showing them again gives back the same entry.
    EXPECT_EQ(layer.widgetFor(*address.field), entry) << "the same entry comes back";
    EXPECT_TRUE(gtk_widget_is_visible(entry));
}

// The label texts a widget was drawn with.
struct DrawnTexts {
    const ui::Label* label;
    std::vector<std::string> texts;

    // Runs on each draw of the widget and records the model label's text at that moment. Returning
    // FALSE lets the normal drawing go on.
    static gboolean record(GtkWidget*, cairo_t*, gpointer self) {
        auto& drawn = *static_cast<DrawnTexts*>(self);
        drawn.texts.push_back(drawn.label->text().value_or(""));
        return FALSE;
    }
};

// Page calls and timers change the model outside any routed event, and nobody
// calls update(): the layer hears of each change from the model itself.
TEST_F(DesktopWindowTest, ModelChangesOutsideRoutedEventsReachTheirWidgets) {
    auto label = std::make_shared<ui::Label>(ui::Rect{20, 100, 200, 30});
    label->setText("0%");
    AddressBar address;
    auto& layer = window_->modelLayer();

    model_->addSubview(label);
    model_->addSubview(address.overlay);
    // No update() is called, so the widgets appear only once the layer hears of the new subviews
    // and the loop is pumped.
    ASSERT_TRUE(pumpUntil([&] { return layer.widgetFor(*label) && layer.widgetFor(*address.field); }));
    GtkWidget* widget = layer.widgetFor(*label);
    GtkWidget* entry = layer.widgetFor(*address.field);
    ASSERT_TRUE(pumpUntil([&] { return isAt(widget, {20, 100, 200, 30}); }));

    DrawnTexts drawn{label.get(), {}};
    // drawn lives on the stack, so the handler is disconnected by its address before drawn goes
    // out of scope.
    g_signal_connect(widget, "draw", G_CALLBACK(DrawnTexts::record), &drawn);
    label->setText("37%");
    // A text change must lead to a redraw that shows the new text.
    EXPECT_TRUE(pumpUntil([&] { return !drawn.texts.empty() && drawn.texts.back() == "37%"; }));
    g_signal_handlers_disconnect_by_data(widget, &drawn);

    address.field->setText("http://127.0.0.1/shop");
    EXPECT_TRUE(pumpUntil([&] { return gtk_entry_get_text(GTK_ENTRY(entry)) == address.field->text(); }));
    label->setFrame({40, 200, 150, 30});
    EXPECT_TRUE(pumpUntil([&] { return isAt(widget, {40, 200, 150, 30}); }));
    label->setHidden(true);
    EXPECT_TRUE(pumpUntil([&] { return !gtk_widget_get_visible(widget); }));
    address.overlay->removeFromSuperview();
    // Removing a view from the model drops its widgets, after which widgetFor returns nullptr.
    EXPECT_TRUE(pumpUntil([&] { return layer.widgetFor(*address.field) == nullptr; }));
}

TEST_F(DesktopWindowTest, TextFieldAndEntryKeepTheirTextFocusAndKeyboardInStep) {
    AddressBar address;
    auto delegate = std::make_shared<ReturnRecorder>();
    address.field->setDelegate(delegate);
    address.field->setText("http://old/");
    model_->addSubview(address.overlay);
    auto& layer = window_->modelLayer();
    layer.update();
    GtkWidget* entry = layer.widgetFor(*address.field);
    ASSERT_NE(entry, nullptr);
    // Records keyboard show and hide events from this point on.
    KeyboardRecorder keyboard;

    // The text is selected before the field takes focus. After update, the entry has focus with
    // the whole text selected; the text is ASCII, so its byte count equals the selection's length
    // in characters.
    address.field->selectAll(nullptr);
    ASSERT_TRUE(address.field->becomeFirstResponder());
    layer.update();
    EXPECT_EQ(gtk_window_get_focus(window_->gtkWindow()), entry);
    int start = 0, end = 0;
    EXPECT_TRUE(gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end));
    EXPECT_EQ(end - start, static_cast<int>(address.field->text().size()));

    // Typing into the entry reaches the model field at once, without update().
    gtk_entry_set_text(GTK_ENTRY(entry), "example.org/shop");
    EXPECT_EQ(address.field->text(), "example.org/shop");
    // Activating the entry stands for the Return key as far as the delegate is concerned.
    gtk_widget_activate(entry);
    EXPECT_EQ(delegate->returned, std::vector<std::string>{"example.org/shop"});

    // Moving GTK focus to the page resigns the field: the keyboard was shown once and is now
    // hidden.
    gtk_widget_grab_focus(engine_->widget());
    EXPECT_FALSE(address.field->isFirstResponder());
    EXPECT_EQ(keyboard.events, (std::vector<std::string>{"show", "hide"}));

    // The user puts the focus back into the field.
    gtk_widget_grab_focus(entry);
    // GTK focus makes the field first responder again, which shows the keyboard a second time.
    EXPECT_TRUE(address.field->isFirstResponder());
    // The model gives it up: the focus goes back to the page.
    address.field->resignFirstResponder();
    layer.update();
    // Resigning in the model moves GTK focus to the page's widget, and the keyboard hides again.
    EXPECT_EQ(gtk_window_get_focus(window_->gtkWindow()), engine_->widget());
    EXPECT_EQ(keyboard.events, (std::vector<std::string>{"show", "hide", "show", "hide"}));
}

struct TapCounter {
    std::shared_ptr<int> count = std::make_shared<int>(0);
    std::shared_ptr<ui::TapGestureRecognizer> recognizer;
    ui::Point location;

    // The action captures this, so a TapCounter must stay where it was built; the tests keep each
    // one as a local.
    TapCounter(const std::shared_ptr<ui::View>& view, unsigned long fingers, long taps) {
        // The view holds the recogniser: its action must not hold the view.
        auto action = [this, held = view.get()](ui::GestureRecognizer& fired) {
            ++*count;
            location = fired.locationInView(*held);
        };
        recognizer = std::make_shared<ui::TapGestureRecognizer>(count, action);
        recognizer->setNumberOfTouchesRequired(fingers);
        recognizer->setNumberOfTapsRequired(taps);
        recognizer->setCancelsTouchesInView(false);
        view->addGestureRecognizer(recognizer);
    }
};

// Touches reach the model's recognisers through its hit-testing: on the page
// while nothing lies over it, on the overlay once it is shown.
TEST_F(DesktopWindowTest, TouchesAndClicksReachTheRecognisersOfTheViewUnderThem) {
    // Two recognisers on the page that differ only in fingers and taps: four fingers tapping
    // twice, and three fingers tapping three times.
    TapCounter reload(webView_, 4, 2);
    TapCounter addressBar(webView_, 3, 3);
    AddressBar address;
    TapCounter close(address.overlay, 1, 1);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_->gtkWindow())); }));

    // Three fingers tapping three times at (180, 300) fire only the recogniser that needs three
    // fingers and three taps.
    fendaro::test::playTaps(window_->gtkWindow(), 3, 3, 180, 300);
    EXPECT_EQ(*addressBar.count, 1);
    EXPECT_EQ(*reload.count, 0);
    fendaro::test::playTaps(window_->gtkWindow(), 4, 2, 180, 300);
    EXPECT_EQ(*reload.count, 1);
    EXPECT_EQ(*addressBar.count, 1);
    // Three fingers tapping twice match neither recogniser.
    fendaro::test::playTaps(window_->gtkWindow(), 3, 2, 180, 300);
    EXPECT_EQ(*addressBar.count, 1) << "two taps are not three";

    model_->addSubview(address.overlay);
    window_->modelLayer().update();
    // The overlay starts at the window's origin, so the click at (100, 400) lands at y = 400 in
    // the overlay's own coordinates.
    fendaro::test::playClick(window_->gtkWindow(), 100, 400);
    EXPECT_EQ(*close.count, 1);
    EXPECT_NEAR(close.location.y, 400, 1);
    fendaro::test::playTaps(window_->gtkWindow(), 3, 3, 180, 300);
    // Hit-testing now finds the overlay over the page, so the page's recogniser stays at one.
    EXPECT_EQ(*addressBar.count, 1) << "the overlay takes the page's touches";
}

TEST_F(DesktopWindowTest, ModalAlertKeepsTheScreensTouchesAway) {
    TapCounter addressBar(webView_, 3, 3);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_->gtkWindow())); }));
    auto alert = std::make_shared<ui::AlertView>("恭喜", "更新成功,请重新启动APP!",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "确认");
    // The alert is shown in the model, then handed to the window, which presents it as a dialog.
    alert->show();
    window_->showAlert(alert);

    fendaro::test::playTaps(window_->gtkWindow(), 3, 3, 180, 300);
    // While the alert is up, taps on the page do not reach its recogniser.
    EXPECT_EQ(*addressBar.count, 0);
    // Answering the dialog closes the alert and lets touches through again.
    gtk_dialog_response(GTK_DIALOG(findDialog()), 0);
    fendaro::test::playTaps(window_->gtkWindow(), 3, 3, 180, 300);
    EXPECT_EQ(*addressBar.count, 1);
}

// A drawn view painted into an image: ARGB32 pixels, premultiplied.
struct Pixel {
    int alpha, red, green, blue;
    bool operator==(const Pixel&) const = default;
};

// Reads one pixel as a native 32-bit ARGB word: alpha in the top byte, then red, green and blue,
// with colours premultiplied by alpha. Flushing first makes any pending drawing visible in the
// data.
Pixel pixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                       y * cairo_image_surface_get_stride(surface));
    std::uint32_t argb = row[x];
    return {static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xff),
            static_cast<int>((argb >> 8) & 0xff), static_cast<int>(argb & 0xff)};
}

TEST_F(DesktopWindowTest, DrawnViewsShowTheirBackgroundCornersBorderAndProgress) {
    auto dim = std::make_shared<ui::View>(ui::Rect{0, 0, 375, 667});
    dim->setBackgroundColor(ui::Color::black().withAlpha(0.7));
    auto panel = std::make_shared<ui::View>(ui::Rect{77, 283, 220, 100});
    panel->setBackgroundColor(ui::Color::white());
    panel->layer().cornerRadius = 15;
    panel->layer().borderWidth = 1;
    panel->layer().borderColor = ui::Color::black();
    auto progress = std::make_shared<ui::ProgressView>(ui::Rect{10, 60, 200, 20});
    progress->setProgress(0.5f);
    auto hiddenText = std::make_shared<ui::Label>(ui::Rect{10, 70, 200, 20});
    hiddenText->setText("37%");
    hiddenText->setTextColor(ui::Color::clear());
    panel->addSubview(progress);
    panel->addSubview(hiddenText);
    model_->addSubview(dim);
    model_->addSubview(panel);
    auto& layer = window_->modelLayer();
    layer.update();
    // The progress frame at (10, 60) inside the panel at (77, 283) gives (87, 343): mirrored
    // widgets are placed in window coordinates.
    ASSERT_TRUE(pumpUntil([&] { return isAt(layer.widgetFor(*progress), {87, 343, 200, 20}); }));

    struct Probe {
        const char* what;
        const ui::View& view;
        int x, y;
        Pixel expected;
    };
    // Black at alpha 0.7 gives 0.7 × 255 = 178.5, stored as 179, with premultiplied colour
    // channels of 0. The corner pixel lies outside the 15-point curve, so nothing is drawn there.
    const std::vector<Probe> probes = {
        {"the dim view's translucent black", *dim, 5, 5, {179, 0, 0, 0}},
        {"the panel's white inside", *panel, 110, 50, {255, 255, 255, 255}},
        {"nothing outside a curved corner", *panel, 1, 1, {0, 0, 0, 0}},
        {"the border along an edge", *panel, 110, 0, {255, 0, 0, 0}},
        {"the progress made", *progress, 50, 10, {255, 0, 122, 255}},
        {"the progress still to come", *progress, 150, 10, {255, 181, 181, 181}},
        {"text in a clear colour", *hiddenText, 100, 10, {0, 0, 0, 0}},
    };
    for (const auto& probe : probes) {
        GtkWidget* widget = layer.widgetFor(probe.view);
        // Each widget is drawn on its own into an image of its allocated size, so probe
        // coordinates are relative to the view.
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(widget, cr);
        cairo_destroy(cr);
        Pixel actual = pixelAt(surface, probe.x, probe.y);
        EXPECT_EQ(actual, probe.expected) << probe.what << ": " << actual.alpha << " " << actual.red << " "
                                          << actual.green << " " << actual.blue;
        cairo_surface_destroy(surface);
    }
}

// The update progress popup as the update plug-in's class places it: on the
// view of the controller on screen, which holds the page.
TEST_F(DesktopWindowTest, ProgressPopupIsDrawnCentredOverThePageWhileShown) {
    auto controller = std::make_shared<ui::ViewController>();
    // The page moves from the window into the controller's view, so that view lies under the page.
    webView_->removeFromSuperview();
    controller->view()->addSubview(webView_);
    model_->setRootViewController(controller);
    auto popup = std::make_shared<dravoDownloadViewController>();
    auto& layer = window_->modelLayer();

    popup->show();
    layer.update();
    GtkWidget* panel = layer.widgetFor(*popup->view());
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(layer.widgetFor(*popup->myPregress()), nullptr);
    EXPECT_EQ(layer.widgetFor(*controller->view()), nullptr) << "the page covers the view that holds it";
    // A 220 by 100 panel centred in 375 by 667 gives (375 − 220) / 2 = 77.5 and (667 − 100) / 2 =
    // 283.5, allocated as (78, 284).
    ASSERT_TRUE(pumpUntil([&] { return isAt(panel, {78, 284, 220, 100}); }))
        << allocationOf(panel).x << "," << allocationOf(panel).y;

    popup->hide();
    layer.update();
    // After hiding and an update, the popup's view has no widget any more.
    EXPECT_EQ(layer.widgetFor(*popup->view()), nullptr);
}

TEST_F(DesktopWindowTest, AlertIsADialogWhoseOnlyAnswerTapsItsButton) {
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    auto alert = std::make_shared<ui::AlertView>("恭喜", "更新完成", delegate, "确认");
    alert->show();
    window_->showAlert(alert);
    GtkWidget* dialog = findDialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog is transient for the main window.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window_->gtkWindow());

    // Closing the dialog counts as a tap on button 0, the only button. Afterwards the alert is
    // invisible and no dialog is shown.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    EXPECT_EQ(delegate->taps, std::vector<long>{0});
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(findDialog(), nullptr);
}

}  // namespace
