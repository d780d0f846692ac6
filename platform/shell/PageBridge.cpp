/*
 * Decides which committed document has the bridge and admits only messages bearing its token.
 * scriptForDocument records the address about to commit and, when plug-ins are allowed, a new
 * token. documentCommitted makes that the current document with a new identifier only if the
 * committed address, fragment dropped, matches, and clears the preparation either way. receive
 * checks the token, then size, then parses the rest, passing page calls to the sink stamped with
 * the document.
 */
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
    // XOR of each byte pair ORed together stays zero only when every byte matches; the loop never
    // exits early.
    for (std::size_t i = 0; i < secret.size(); ++i) difference |= text[i] ^ secret[i];
    return difference == 0;
}

}  // namespace

std::optional<std::string> PageBridge::scriptForDocument(const platform::Url& url, bool mayCallPlugins) {
    // Each call drops the earlier preparation, even when no token follows, so an older token
    // cannot carry over.
    prepared_ = PreparedDocument{documentAddress(url), std::nullopt};
    if (!mayCallPlugins) return std::nullopt;
    prepared_->token = shell_bridge::newBridgeToken();
    return shell_bridge::bridgeScript(*prepared_->token);
}

void PageBridge::documentCommitted(const std::optional<platform::Url>& url) {
    bool prepared = prepared_ && prepared_->token && url && prepared_->address == documentAddress(*url);
    // Pre-increment makes the first identifier 1, keeping 0 for commands made by no document.
    current_ = prepared ? std::optional<BridgedDocument>(BridgedDocument{++lastDocumentId_, *prepared_->token})
                        : std::nullopt;
    // A preparation serves one commit; a second commit without a new scriptForDocument has no
    // bridge.
    prepared_.reset();
    refusals_.documentChanged();
}

std::optional<std::uint64_t> PageBridge::currentDocument() const {
    return current_ ? std::optional<std::uint64_t>(current_->id) : std::nullopt;
}

bool PageBridge::bearsToken(const ScriptMessage& message) const {
    return current_ && startsWithSecret(message.head(current_->token.size()), current_->token);
}

// The token first: until it is found, nothing more of the text is read. The
// size limit counts the whole text, token included.
void PageBridge::receive(ScriptMessage& message) {
    if (!bearsToken(message)) {
        refusals_.refuse("it did not come from the bridge of a page that may call plug-ins");
        return;
    }
    const auto limit = shell_bridge::kMaxMessageBytes;
    if (message.leastSize() > limit || message.text().size() > limit) {
        refusals_.refuse("larger than 16 MiB");
        return;
    }
    // bearsToken already matched the first token-length bytes, so they are cut off here.
    auto parsed = shell_bridge::parseBridgeMessage(message.text().substr(current_->token.size()));
    if (auto* command = std::get_if<PluginCommand>(&parsed)) {
        command->document = current_->id;
        if (sink_) sink_(std::move(*command));
    } else if (auto* notice = std::get_if<shell_bridge::EditingNotice>(&parsed)) {
        receiveEditingNotice(notice->editing);
    } else {
        refusals_.refuse(std::get<shell_bridge::Refusal>(parsed).reason);
    }
}

void PageBridge::receiveEditingNotice(bool editing) {
    if (editing) {
        ui::Keyboard::shared().show();
    } else if (!ui::TextField::currentFirstResponder()) {
        ui::Keyboard::shared().hide();
    }
}
