/*
 * Holds the process-wide clock at one time while alive: the constructor installs a StoppedClock
 * and keeps the clock that install answered, which the destructor installs again.
 */
#include "platform/foundation/FixedWallClock.h"

namespace platform {

namespace {

class StoppedClock : public WallClock {
public:
    explicit StoppedClock(std::time_t now) : now_(now) {}
    std::time_t now() const override { return now_; }

private:
    std::time_t now_;
};

}  // namespace

FixedWallClock::FixedWallClock(std::time_t now) : previous_(WallClock::install(std::make_shared<StoppedClock>(now))) {}

FixedWallClock::~FixedWallClock() { WallClock::install(previous_); }

}  // namespace platform
