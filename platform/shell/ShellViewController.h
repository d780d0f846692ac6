#pragma once
// The shell's view controller: reads the shell configuration, makes the web
// view through newWebViewWithFrame, creates start-up plug-ins, loads the start
// page and shows the error page after a failed load.
#include "platform/shell/CommandDelegate.h"
#include "platform/shell/CommandQueue.h"
#include "platform/shell/ShellConfiguration.h"
#include "platform/shell/WebView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class Plugin;

class ShellViewController : public ui::ViewController, public WebViewEngineDelegate {
public:
    // Makes the engine of each new web view: WebKitGTK on the desktop, scripted in tests.
    using EngineFactory = std::function<std::shared_ptr<WebViewEngine>(ui::Rect frame)>;
    static void setEngineFactory(EngineFactory factory);

    ShellViewController();
    ~ShellViewController() override;

    std::shared_ptr<CommandDelegate> commandDelegate() const { return commandDelegate_; }
    void setCommandDelegate(std::shared_ptr<CommandDelegate> delegate) { commandDelegate_ = std::move(delegate); }
    std::shared_ptr<CommandQueue> commandQueue() const { return commandQueue_; }
    void setCommandQueue(std::shared_ptr<CommandQueue> queue) { commandQueue_ = std::move(queue); }

    // The view that newWebViewWithFrame returned; nothing while there is no engine.
    std::shared_ptr<WebView> webView() const;
    std::shared_ptr<WebViewEngine> webViewEngine() const;
    const ShellConfiguration& settings() const { return configuration_; }

    void viewDidLoad() override;
    virtual std::shared_ptr<WebView> newWebViewWithFrame(ui::Rect frame);

    // The plug-in for a service name (case ignored), made on first use.
    std::shared_ptr<Plugin> getCommandInstance(const std::string& service);

    // WebViewEngineDelegate
    void engineDidReceiveBridgeMessage(const std::string& messageJson,
                                       const std::optional<platform::Url>& pageUrl) override;
    void engineDidFailLoad(const std::string& description) override;

private:
    ShellConfiguration configuration_;
    std::shared_ptr<CommandDelegate> commandDelegate_;
    std::shared_ptr<CommandQueue> commandQueue_;
    std::shared_ptr<WebView> webView_;
    std::map<std::string, std::shared_ptr<Plugin>> plugins_;  // by lower-case service name
};
