/*
 * For each test, this fixture registers a non-unique GTK application named after the test suite.
 * It builds a 375 by 667 model window filled by a web view on a WebKit engine, and wraps both in a
 * DesktopWindow. The display check and a FENDARO_HOME pointing into a temporary directory are set
 * up once per suite and undone in reverse order. Each test's window is destroyed before its
 * application is released.
 */
#pragma once
// A desktop window on the virtual display holding a real web view that fills
// it, in a FENDARO_HOME of the test suite's own; each test gets a new one.
#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/WebKitWebViewEngine.h"
#include "platform/shell/WebView.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

namespace fendaro::test {

class DesktopWindowFixture : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        home_ = new TempDir("fendaro-window-home");
        homeEnv_ = new ScopedEnv("FENDARO_HOME", home_->path().c_str());
    }
    // FENDARO_HOME is restored before the directory it named is deleted.
    static void TearDownTestSuite() {
        delete homeEnv_;
        delete home_;
    }

    void SetUp() override {
        // The application id carries the suite's name. G_APPLICATION_NON_UNIQUE keeps registration
        // from looking for an instance that is already running.
        std::string id = std::string("org.fendaro.") + testing::UnitTest::GetInstance()->current_test_suite()->name();
        application_ = gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
        ASSERT_TRUE(g_application_register(G_APPLICATION(application_), nullptr, nullptr));
        engine_ = std::make_shared<desktop::WebKitWebViewEngine>();
        // The web view takes the model window's bounds, resizes with it, and is in the model
        // before DesktopWindow is built from that model.
        webView_ = std::make_shared<WebView>(model_->bounds(), engine_);
        webView_->setResizesWithSuperview(true);
        model_->addSubview(webView_);
        model_->makeKeyAndVisible();
        window_ = std::make_unique<desktop::DesktopWindow>(application_, model_, "Fendaro");
    }

    void TearDown() override {
        // The window is reset first, while the application it was made with is still referenced.
        window_.reset();
        g_object_unref(application_);
    }

    GtkApplication* application_ = nullptr;
    std::shared_ptr<ui::Window> model_ = std::make_shared<ui::Window>(ui::Rect{0, 0, 375, 667});
    std::shared_ptr<desktop::WebKitWebViewEngine> engine_;
    std::shared_ptr<WebView> webView_;
    std::unique_ptr<desktop::DesktopWindow> window_;

private:
    static inline TempDir* home_ = nullptr;
    static inline ScopedEnv* homeEnv_ = nullptr;
};

}  // namespace fendaro::test
