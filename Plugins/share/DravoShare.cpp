/*
 * Implements the "share" action. It checks that the first argument is an object, alerting
 * otherwise. It then picks the four optional texts, builds the sharing client's parameters and
 * opens the share sheet over the view controller's view. The sheet's outcome reaches a handler
 * that ignores it.
 */
#include "Plugins/share/DravoShare.h"

#include "platform/foundation/Url.h"
#include "platform/shell/ShellViewController.h"

#include <utility>
#include <vector>

namespace {

// Only a text counts; null, a missing key or any other value is absent.
std::optional<std::string> textEntry(const nlohmann::json& paras, const char* key) {
    auto found = paras.find(key);
    if (found == paras.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

DravoShare::DravoShare() { registerAction<DravoShare>("share", &DravoShare::share); }

void DravoShare::alert(const std::string& text) {
    auto self = std::static_pointer_cast<DravoShare>(shared_from_this());
    std::make_shared<ui::AlertView>("提示", text, self, "确定")->show();
}

void DravoShare::share(const PluginCommand& command) {
    const auto* paras = command.argumentAt(0);
    if (!paras) {
        alert("请传入分享的参数!");
        return;
    }
    if (!paras->is_object()) {
        alert("参数错误!");
        return;
    }
    auto controller = viewController();
    // Without a view controller the sheet is presented with a null view.
    showShareActionSheet(controller ? controller->view() : nullptr, *paras);
}

void DravoShare::showShareActionSheet(const std::shared_ptr<ui::View>& view, const nlohmann::json& paras) {
    nlohmann::json shareParams = nlohmann::json::object();
    auto title = textEntry(paras, "title");
    auto content = textEntry(paras, "content");
    auto url = textEntry(paras, "url");
    auto imagePath = textEntry(paras, "imagePath");

    std::optional<std::vector<std::string>> images;
    // One image path becomes a single-element image list. Without one, no list is passed at all.
    if (imagePath) images = std::vector<std::string>{std::move(*imagePath)};
    // A URL text that does not parse gives no link, and the share still goes ahead.
    auto link = url ? platform::Url::fromString(*url) : std::nullopt;

    auto& client = *ShareClient::shared();
    // Each absent text is passed as empty, and the client picks the content type itself.
    client.buildShareParams(shareParams, content, images, link, title, ShareContentType::Automatic);
    client.presentShareSheet(view, std::nullopt, shareParams, &DravoShare::shareStateHandler);
}

// Every state, error and end flag is dropped, so the page never learns the outcome.
void DravoShare::shareStateHandler(ShareState /*state*/, unsigned /*platformType*/,
                                   const nlohmann::json& /*userData*/, const nlohmann::json& /*contentEntity*/,
                                   const std::optional<std::string>& /*error*/, bool /*end*/) {}
