#pragma once
// A clock that stands still at the time it is given, installed as the
// process-wide clock for its lifetime; the previous clock comes back after it.
#include "platform/foundation/WallClock.h"

#include <ctime>
#include <memory>

namespace platform {

class FixedWallClock {
public:
    explicit FixedWallClock(std::time_t now);
    ~FixedWallClock();
    FixedWallClock(const FixedWallClock&) = delete;
    FixedWallClock& operator=(const FixedWallClock&) = delete;

private:
    std::shared_ptr<WallClock> previous_;
};

}  // namespace platform
