#pragma once
// Keeps every line logged while it lives, for tests to read back the exact
// texts. Nested captures each see every line logged during their lifetime.
#include "platform/foundation/Log.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LogCapture : private LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    void receive(const std::string& line) override;

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace platform
