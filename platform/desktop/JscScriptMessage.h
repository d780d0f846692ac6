#pragma once
// A message posted to the bridge channel as WebKit hands it over: a value of
// the JavaScript engine, read through that engine only as far as the shell
// asks. Its length and first characters cost no copy of the rest; anything
// but a string reads as an empty text.
#include "platform/shell/ScriptMessage.h"

#include <jsc/jsc.h>

namespace desktop {

class JscScriptMessage : public ScriptMessage {
public:
    explicit JscScriptMessage(JSCValue* value);
    ~JscScriptMessage() override;
    JscScriptMessage(const JscScriptMessage&) = delete;
    JscScriptMessage& operator=(const JscScriptMessage&) = delete;

    std::size_t leastSize() const override;
    std::string head(std::size_t count) const override;
    std::string_view text() override;

private:
    JSCValue* value_;
    bool isString_;
    GBytes* text_ = nullptr;
};

}  // namespace desktop
