// The UI model's window on the desktop: the web view fills a GTK window that
// follows its size, toasts lie over it for their time, alerts are dialogs.
#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/WebKitWebViewEngine.h"
#include "platform/foundation/MainQueue.h"
#include "platform/shell/Toast.h"
#include "platform/shell/WebView.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

using desktop::DesktopWindow;
using platform::mainqueue::pumpUntil;

namespace {

std::vector<GtkWidget*> childrenOf(GtkWidget* container) {
    std::vector<GtkWidget*> children;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* item = list; item; item = item->next) children.push_back(GTK_WIDGET(item->data));
    g_list_free(list);
    return children;
}

std::vector<std::string> labelTexts(GtkWidget* container) {
    std::vector<std::string> texts;
    for (GtkWidget* child : childrenOf(container)) {
        if (GTK_IS_LABEL(child)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(child)));
    }
    return texts;
}

GtkWidget* findDialog() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* dialog = nullptr;
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            dialog = GTK_WIDGET(item->data);
    }
    g_list_free(toplevels);
    return dialog;
}

class RecordingAlertDelegate : public ui::AlertViewDelegate {
public:
    std::vector<long> taps;
    void alertViewClickedButtonAtIndex(ui::AlertView&, long buttonIndex) override { taps.push_back(buttonIndex); }
};

class DesktopWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        home_ = new fendaro::test::TempDir("fendaro-window-home");
        homeEnv_ = new fendaro::test::ScopedEnv("FENDARO_HOME", home_->path().c_str());
    }
    static void TearDownTestSuite() {
        delete homeEnv_;
        delete home_;
    }

    void SetUp() override {
        application_ = gtk_application_new("org.fendaro.DesktopWindowTest", G_APPLICATION_NON_UNIQUE);
        ASSERT_TRUE(g_application_register(G_APPLICATION(application_), nullptr, nullptr));
        engine_ = std::make_shared<desktop::WebKitWebViewEngine>();
        webView_ = std::make_shared<WebView>(model_->bounds(), engine_);
        webView_->setResizesWithSuperview(true);
        model_->addSubview(webView_);
        window_ = std::make_unique<DesktopWindow>(application_, model_, "Fendaro");
    }

    void TearDown() override {
        window_.reset();
        g_object_unref(application_);
    }

    GtkWidget* overlay() const { return gtk_bin_get_child(GTK_BIN(window_->gtkWindow())); }

    GtkApplication* application_ = nullptr;
    std::shared_ptr<ui::Window> model_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 375, 667});
    std::shared_ptr<desktop::WebKitWebViewEngine> engine_;
    std::shared_ptr<WebView> webView_;
    std::unique_ptr<DesktopWindow> window_;

    static inline fendaro::test::TempDir* home_ = nullptr;
    static inline fendaro::test::ScopedEnv* homeEnv_ = nullptr;
};

TEST_F(DesktopWindowTest, WebViewFillsTheWindowAndTheModelFollowsItsSize) {
    EXPECT_EQ(gtk_window_get_title(window_->gtkWindow()), std::string("Fendaro"));
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(overlay())), engine_->widget());

    gtk_window_resize(window_->gtkWindow(), 500, 700);
    ASSERT_TRUE(pumpUntil([&] { return model_->frame() == ui::Rect{0, 0, 500, 700}; }))
        << model_->frame().width << "x" << model_->frame().height;
    EXPECT_EQ(webView_->frame(), (ui::Rect{0, 0, 500, 700}));
}

TEST_F(DesktopWindowTest, ToastLiesOverTheWindowForItsTime) {
    window_->showToast("正在下载 50%");
    EXPECT_EQ(labelTexts(overlay()), std::vector<std::string>{"正在下载 50%"});
    ASSERT_TRUE(pumpUntil([&] { return labelTexts(overlay()).empty(); }, std::chrono::seconds(10)));
}

TEST_F(DesktopWindowTest, AlertIsADialogWhoseOnlyAnswerTapsItsButton) {
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    auto alert = std::make_shared<ui::AlertView>("恭喜", "更新完成", delegate, "确认");
    alert->show();
    window_->showAlert(alert);
    GtkWidget* dialog = findDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), window_->gtkWindow());

    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    EXPECT_EQ(delegate->taps, std::vector<long>{0});
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(findDialog(), nullptr);
}

}  // namespace
