/*
 * The view controller runs the shell. It loads the configuration, builds the web view through a
 * process-wide engine factory, starts the configured plug-ins and loads the start page. As the
 * engine's delegate it decides which addresses may load and which documents get the bridge script.
 * It passes page messages to the bridge, which queues plug-in commands. currentLoad_ records what
 * is loading, so that each failure moves one step down: page, configured error page, built-in
 * page, then nothing.
 */
#include "platform/shell/ShellViewController.h"

#include "platform/content/WebContentCache.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/JsonQuoting.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Markup.h"
#include "platform/shell/AccessRules.h"
#include "platform/shell/Plugin.h"
#include "platform/shell/PluginRegistry.h"

#include <algorithm>
#include <cctype>

namespace {

// One factory for every controller; it must be set before viewDidLoad, or no engine is made.
ShellViewController::EngineFactory& engineFactorySlot() {
    static ShellViewController::EngineFactory factory;
    return factory;
}

// Each byte goes through unsigned char, since std::tolower is undefined for negative char values.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

using platform::jsonQuoted;

// "http://x/y" is an address; "a/b.html?next=http://x/" is a page of the package.
// Text that makes no URL is still taken for an address when it looks like
// one, so that it is reported as an invalid address.
bool isFullAddress(const std::string& page) {
    auto url = platform::Url::fromBrowserString(page);
    return url && url->hasAuthority();
}

// Any query or fragment already on the page is dropped. E.g. "error.html?x=1#a" becomes
// "error.html?error=" followed by the encoded message.
std::optional<platform::Url> withErrorQuery(const platform::Url& page, const std::string& message) {
    const std::string base(platform::splitAtQueryOrFragment(page.absoluteString()).first);
    return platform::Url::fromString(base + "?error=" + platform::percentEncodeQueryValue(message));
}

// Only the URL is set; every other request field keeps its default.
platform::UrlRequest requestFor(const platform::Url& url) {
    platform::UrlRequest request;
    request.url = url;
    return request;
}

}  // namespace

void ShellViewController::setEngineFactory(EngineFactory factory) { engineFactorySlot() = std::move(factory); }

ShellViewController::ShellViewController()
    : commandDelegate_(std::make_shared<CommandDelegate>()), commandQueue_(std::make_shared<CommandQueue>()),
      bridge_([this](PluginCommand command) {
          // Reads commandQueue_ at call time, so a queue set later through setCommandQueue gets
          // the commands, and with no queue a command is dropped.
          if (auto queue = commandQueue_) queue->enqueue(std::move(command));
      }) {
    commandQueue_->bindToViewController(*this);
    commandDelegate_->bindToViewController(*this);
}

ShellViewController::~ShellViewController() {
    // The engine's delegate is cleared first, so no engine callback reaches a controller being
    // destroyed.
    if (auto engine = webViewEngine()) engine->setDelegate(nullptr);
    // Plug-ins and their work may outlive the controller; they must not reach it.
    if (commandDelegate_) commandDelegate_->unbindViewController(*this);
    if (commandQueue_) commandQueue_->unbindViewController(*this);
}

std::shared_ptr<WebView> ShellViewController::webView() const {
    // A view without an engine counts as no view, though webView_ still holds it.
    return webView_ && webView_->engine() ? webView_ : nullptr;
}

std::shared_ptr<WebViewEngine> ShellViewController::webViewEngine() const {
    return webView_ ? webView_->engine() : nullptr;
}

void ShellViewController::viewDidLoad() {
    // Settings come first: the web view checks the start page and the plug-ins need the
    // configuration. The web view is made before the plug-ins, so they are attached to it.
    ui::ViewController::viewDidLoad();
    loadSettings();
    auto root = view();
    webView_ = newWebViewWithFrame(root->bounds());
    if (webView_) {
        webView_->setResizesWithSuperview(true);
        root->insertSubviewAtBack(webView_);
    }
    for (const auto& service : configuration_.startupPlugins) getCommandInstance(service);
    loadStartPage();
}

void ShellViewController::loadSettings() {
    configuration_ =
        ShellConfiguration::load(platform::joinPath(platform::Bundle::main().resourcePath(), "config.json"));
}

std::shared_ptr<WebView> ShellViewController::newWebViewWithFrame(ui::Rect frame) {
    auto& factory = engineFactorySlot();
    // With no factory, or one that gives nothing, a WebView is still made, but with no engine;
    // webView() then answers null and loads do nothing.
    auto engine = factory ? factory(frame) : nullptr;
    if (!engine) {
        platform::log("No web view engine: pages cannot be shown");
    } else {
        // The delegate is set before any load, so the first document already gets its script and
        // navigation check.
        engine->setDelegate(this);
        auto start = resolvePage(configuration_.startPage);
        // Only logged; loadStartPage still tries the load, and the engine's refusal or failure
        // takes its course.
        if (start.url && !engine->canLoadRequest(requestFor(*start.url))) {
            platform::log("The web view cannot load the start page " + start.url->absoluteString());
        }
    }
    return std::make_shared<WebView>(frame, engine);
}

ShellViewController::PageAddress ShellViewController::resolvePage(const std::string& page) const {
    // A full address is used as given. Anything else is a file under www, with its query or
    // fragment put back, e.g. "index.html?x=1" becomes the file URL of www/index.html followed by
    // "?x=1".
    if (isFullAddress(page)) {
        auto url = platform::Url::fromString(page);
        if (url) return {url, ""};
        return {std::nullopt, "The page address " + jsonQuoted(page) + " is not valid"};
    }
    const auto [path, rest] = platform::splitAtQueryOrFragment(page);
    // Without a command delegate no package page can be found.
    auto file = commandDelegate_ ? commandDelegate_->resourcePath(std::string(path)) : std::nullopt;
    if (!file) return {std::nullopt, "The page www/" + std::string(path) + " was not found"};
    auto url = platform::Url::fromString(platform::Url::fileUrl(*file).absoluteString() + std::string(rest));
    if (!url) return {std::nullopt, "The page address " + jsonQuoted(page) + " is not valid"};
    return {url, ""};
}

void ShellViewController::loadStartPage() {
    auto start = resolvePage(configuration_.startPage);
    if (start.url) return load(*start.url, LoadKind::Page);
    platform::log("Start page: " + start.failure);
    showErrorPage(start.failure);
}

void ShellViewController::showErrorPage(const std::string& message) {
    if (configuration_.errorPage) {
        // The configured page's own query and fragment are stripped here, and withErrorQuery also
        // adds its own query.
        auto errorPage = resolvePage(std::string(platform::splitAtQueryOrFragment(*configuration_.errorPage).first));
        auto url = errorPage.url ? withErrorQuery(*errorPage.url, message) : std::nullopt;
        if (url) return load(*url, LoadKind::ErrorPage);
        platform::log("Error page: " + errorPage.failure);
    }
    showBuiltInErrorPage(message);
}

void ShellViewController::showBuiltInErrorPage(const std::string& message) {
    auto engine = webViewEngine();
    if (!engine) return;
    // Set before the load starts, so a failure reported for it is taken as the built-in page's and
    // ends the chain.
    currentLoad_ = LoadKind::BuiltInErrorPage;
    engine->loadHtmlString("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>" +
                               platform::escapeMarkup(message) + "</p></body></html>",
                           std::nullopt);
}

void ShellViewController::load(const platform::Url& url, LoadKind kind) {
    auto engine = webViewEngine();
    if (!engine) return;
    // Set before the request, so a failure report, even one made during the call, is matched to
    // this kind of load.
    currentLoad_ = kind;
    engine->loadRequest(requestFor(url));
}

// Any finished load, the error page's included, resets to Page, so a later failed link again shows
// the error page.
void ShellViewController::engineDidFinishLoad() { currentLoad_ = LoadKind::Page; }

// The error page is shown after a failed page, the built-in page after a
// failed error page, and nothing after that: a broken error page cannot loop.
void ShellViewController::engineDidFailLoad(const std::string& description) {
    switch (currentLoad_) {
        case LoadKind::Page:
            platform::log("A page failed to load: " + description);
            showErrorPage(description);
            break;
        case LoadKind::ErrorPage:
            platform::log("The error page failed to load: " + description);
            showBuiltInErrorPage(description);
            break;
        case LoadKind::BuiltInErrorPage:
            platform::log("The built-in error page failed to load: " + description);
            break;
    }
}

std::shared_ptr<Plugin> ShellViewController::getCommandInstance(const std::string& service) {
    // Service names match case-insensitively, as the configuration's keys were lower-cased when
    // read.
    std::string key = lowerCase(service);
    if (auto found = plugins_.find(key); found != plugins_.end()) return found->second;
    auto className = configuration_.pluginClasses.find(key);
    // Unknown services are not cached, so each later call looks them up again; an unregistered
    // class is logged on every call.
    if (className == configuration_.pluginClasses.end()) return nullptr;
    auto plugin = PluginRegistry::shared().create(className->second);
    if (!plugin) {
        platform::log("The plug-in class " + jsonQuoted(className->second) + " is not registered");
        return nullptr;
    }
    // The lock gives null when no shared pointer owns the controller, and the plug-in is then
    // attached without one.
    auto self = std::static_pointer_cast<ShellViewController>(weak_from_this().lock());
    plugin->attach(commandDelegate_, webView(), self);
    // Cached before onPluginStart, so a plug-in that asks for its own service while starting gets
    // this instance, not a second one.
    plugins_[key] = plugin;
    plugin->onPluginStart();
    return plugin;
}

std::vector<std::string> ShellViewController::ownPageFolders() const {
    // The packaged www folder and the web-content cache hold the shell's own pages.
    return {platform::joinPath(platform::Bundle::main().resourcePath(), "www"),
            platform::content::WebContentCache::path()};
}

bool ShellViewController::isBridgeAllowed(const platform::Url& pageUrl) const {
    // Files in the shell's own folders always get the bridge; other pages need their origin listed
    // under allowBridge.
    return shell_access::isFileInside(pageUrl, ownPageFolders()) ||
           shell_access::originListAdmits(configuration_.allowBridge, pageUrl);
}

bool ShellViewController::engineShouldAllowNavigation(const platform::Url& url) {
    // An origin listed only under allowBridge may also be navigated to, so it need not be listed
    // twice.
    return url.absoluteString() == "about:blank" || shell_access::isFileInside(url, ownPageFolders()) ||
           shell_access::originListAdmits(configuration_.allowNavigation, url) ||
           shell_access::originListAdmits(configuration_.allowBridge, url);
}

std::optional<std::string> ShellViewController::engineScriptForDocument(const platform::Url& url) {
    // The permission is decided here, once per document, and PageBridge chooses the script from
    // it.
    return bridge_.scriptForDocument(url, isBridgeAllowed(url));
}

void ShellViewController::engineDidCommitDocument(const std::optional<platform::Url>& url) {
    // Called after engineScriptForDocument for the same document, so the bridge learns of the
    // commit after it has chosen the script.
    bridge_.documentCommitted(url);
}

void ShellViewController::engineDidReceiveScriptMessage(ScriptMessage& message) { bridge_.receive(message); }
