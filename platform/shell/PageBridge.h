#pragma once
// The native end of the page bridge for one web view. Whether a document may
// call plug-ins is decided once, before it commits; only such a document gets
// the bridge script, with a token of its own. A message counts only when it
// carries the token of the document now shown: a page that may not call
// plug-ins has no token, and a token of a document that has gone is refused.
// The token is checked before anything else of a message is read, and
// refusals are logged a few a second, so that a frame posting without end
// costs next to nothing. Page calls go to the command sink marked with their
// document; editing notices bring the keyboard up or down, unless a text field
// of the screen holds it.
#include "platform/foundation/Url.h"
#include "platform/shell/PluginCommand.h"
#include "platform/shell/RefusalLog.h"
#include "platform/shell/ScriptMessage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class PageBridge {
public:
    using CommandSink = std::function<void(PluginCommand)>;

    explicit PageBridge(CommandSink sink) : sink_(std::move(sink)) {}

    // The script for the top-frame document about to commit at `url`, or none
    // when the page may not call plug-ins. A later call replaces this one.
    std::optional<std::string> scriptForDocument(const platform::Url& url, bool mayCallPlugins);
    // A new top-frame document committed: it is the prepared one when its
    // address is the prepared address, otherwise it has no bridge.
    void documentCommitted(const std::optional<platform::Url>& url);
    // A message that the bridge channel received, as the page posted it.
    void receive(ScriptMessage& message);

    bool documentMayCallPlugins() const { return current_.has_value(); }
    // The document now shown, while it has the bridge: never the same for two
    // documents, even of one address.
    std::optional<std::uint64_t> currentDocument() const;

private:
    struct PreparedDocument {
        std::string address;
        std::optional<std::string> token;
    };
    struct BridgedDocument {
        std::uint64_t id;
        std::string token;
    };

    bool bearsToken(const ScriptMessage& message) const;
    void receiveEditingNotice(bool editing);

    CommandSink sink_;
    std::optional<PreparedDocument> prepared_;
    std::optional<BridgedDocument> current_;
    std::uint64_t lastDocumentId_ = 0;
    RefusalLog refusals_;
};
