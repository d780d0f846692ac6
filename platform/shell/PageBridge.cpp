#include "platform/shell/PageBridge.h"

#include "platform/foundation/Log.h"
#include "platform/shell/BridgeMessage.h"
#include "platform/shell/BridgeScript.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

#include <variant>

namespace {

// A fragment moves within a document; the rest of the address names it.
std::string documentAddress(const platform::Url& url) { return url.withoutFragment(); }

// Compares in a time that does not depend on where the texts differ.
bool startsWithSecret(std::string_view text, const std::string& secret) {
    if (text.size() < secret.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i) difference |= text[i] ^ secret[i];
    return difference == 0;
}

}  // namespace

std::optional<std::string> PageBridge::scriptForDocument(const platform::Url& url, bool mayCallPlugins) {
    prepared_ = PreparedDocument{documentAddress(url), std::nullopt};
    if (!mayCallPlugins) return std::nullopt;
    prepared_->token = shell_bridge::newBridgeToken();
    return shell_bridge::bridgeScript(*prepared_->token);
}

void PageBridge::documentCommitted(const std::optional<platform::Url>& url) {
    bool prepared = prepared_ && url && prepared_->address == documentAddress(*url);
    currentToken_ = prepared ? prepared_->token : std::nullopt;
    prepared_.reset();
}

void PageBridge::receive(std::string_view text) {
    if (!currentToken_ || !startsWithSecret(text, *currentToken_)) {
        platform::log("Page call refused: it did not come from the bridge of a page that may call plug-ins");
        return;
    }
    auto message = shell_bridge::parseBridgeMessage(text.substr(currentToken_->size()));
    if (auto* command = std::get_if<PluginCommand>(&message)) {
        if (sink_) sink_(std::move(*command));
    } else if (auto* notice = std::get_if<shell_bridge::EditingNotice>(&message)) {
        receiveEditingNotice(notice->editing);
    } else {
        platform::log("Page call refused: " + std::get<shell_bridge::Refusal>(message).reason);
    }
}

void PageBridge::receiveEditingNotice(bool editing) {
    if (editing) {
        ui::Keyboard::shared().show();
    } else if (!ui::TextField::currentFirstResponder()) {
        ui::Keyboard::shared().hide();
    }
}
