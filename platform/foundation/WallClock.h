#pragma once
// The time of day as whole seconds since 1970, from the one process-wide clock:
// the system's until another is installed. Main thread only.
#include "platform/foundation/ProcessWideClient.h"

#include <ctime>
#include <memory>

namespace platform {

class WallClock : public ProcessWideClient<WallClock> {
public:
    virtual ~WallClock() = default;
    virtual std::time_t now() const = 0;

    static std::shared_ptr<WallClock> makeDefaultClient();
};

}  // namespace platform
