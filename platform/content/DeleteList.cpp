#include "platform/content/DeleteList.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/JsonReading.h"
#include "platform/foundation/Log.h"

#include <vector>

namespace platform::content {

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

void applyDeleteList(const std::string& tree) {
    auto bytes = files::readAll(joinPath(tree, kDeleteListName));
    auto text = bytes ? decodeUtf8(*bytes) : std::nullopt;
    if (!text) return;
    // The list comes with the update: a path through a link in the tree must
    // not reach what the link points at.
    for (const auto& piece : splitLines(*text)) {
        if (piece.empty()) continue;
        std::string error;
        if (files::removeBelow(tree, piece, &error) == files::RemoveOutcome::leavesTheFolder)
            log("deleteFiles: skipped " + error);
    }
}

}  // namespace platform::content
