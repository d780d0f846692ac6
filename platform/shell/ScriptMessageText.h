#pragma once
// A posted message that is already text: what the scripted engine and the
// tests of the bridge hand on.
#include "platform/shell/ScriptMessage.h"

class ScriptMessageText : public ScriptMessage {
public:
    explicit ScriptMessageText(std::string_view text) : text_(text) {}

    std::size_t leastSize() const override { return text_.size(); }
    std::string head(std::size_t count) const override;
    std::string_view text() override { return text_; }

private:
    std::string_view text_;
};
