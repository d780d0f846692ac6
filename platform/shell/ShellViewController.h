#pragma once
// The shell's view controller: reads the shell configuration, makes the web
// view through newWebViewWithFrame, creates start-up plug-ins, loads the start
// page and shows the error page after a failed load.
#include "platform/shell/CommandDelegate.h"
#include "platform/shell/CommandQueue.h"
#include "platform/shell/PageBridge.h"
#include "platform/shell/ShellConfiguration.h"
#include "platform/shell/WebView.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // The document shown, while it may call plug-ins (see PageBridge).
    std::optional<std::uint64_t> bridgedDocument() const { return bridge_.currentDocument(); }
    const ShellConfiguration& settings() const { return configuration_; }

    // Settings, the web view (behind the other subviews, resizing with the
    // view), the plug-ins loaded at start, the start page.
    void viewDidLoad() override;
    virtual std::shared_ptr<WebView> newWebViewWithFrame(ui::Rect frame);

    // The plug-in for a service name (case ignored), made on first use.
    std::shared_ptr<Plugin> getCommandInstance(const std::string& service);

    // Files of the packaged www or of the web-content cache, and the origins
    // that the configuration lists under allowBridge. Asked once per document,
    // before it commits; its page calls then cost no file-system call.
    bool isBridgeAllowed(const platform::Url& pageUrl) const;

    // WebViewEngineDelegate
    std::optional<std::string> engineScriptForDocument(const platform::Url& url) override;
    void engineDidCommitDocument(const std::optional<platform::Url>& url) override;
    void engineDidReceiveScriptMessage(ScriptMessage& message) override;
    void engineDidFinishLoad() override;
    void engineDidFailLoad(const std::string& description) override;
    bool engineShouldAllowNavigation(const platform::Url& url) override;

private:
    enum class LoadKind { Page, ErrorPage, BuiltInErrorPage };
    struct PageAddress {
        std::optional<platform::Url> url;
        std::string failure;  // why there is none
    };

    void loadSettings();
    PageAddress resolvePage(const std::string& page) const;
    void loadStartPage();
    void showErrorPage(const std::string& message);
    void showBuiltInErrorPage(const std::string& message);
    void load(const platform::Url& url, LoadKind kind);
    std::vector<std::string> ownPageFolders() const;

    ShellConfiguration configuration_;
    std::shared_ptr<CommandDelegate> commandDelegate_;
    std::shared_ptr<CommandQueue> commandQueue_;
    std::shared_ptr<WebView> webView_;
    std::map<std::string, std::shared_ptr<Plugin>> plugins_;  // by lower-case service name
    PageBridge bridge_;
    LoadKind currentLoad_ = LoadKind::Page;
};
