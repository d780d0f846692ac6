/*
 * Supplies the default process-wide clock, which reads the system time in whole seconds.
 */
#include "platform/foundation/WallClock.h"

namespace platform {

namespace {

class SystemWallClock : public WallClock {
public:
    std::time_t now() const override { return std::time(nullptr); }
};

}  // namespace

std::shared_ptr<WallClock> WallClock::makeDefaultClient() { return std::make_shared<SystemWallClock>(); }

}  // namespace platform
