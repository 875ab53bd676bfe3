// The window system's clock made to stand still for a test of timing
// behaviour: time moves only where the layer waits for a timer or sleeps,
// so the delays and intervals the test checks come out exact on a loaded
// machine. Set for the life of the object.
#pragma once

#include "desktop/clock.h"

namespace test_time {

class SteppedDesktopClock {
public:
    SteppedDesktopClock() { desktop::setTickClock(&clock_); }
    ~SteppedDesktopClock() { desktop::setTickClock(nullptr); }
    SteppedDesktopClock(const SteppedDesktopClock&) = delete;
    SteppedDesktopClock& operator=(const SteppedDesktopClock&) = delete;

private:
    desktop::SteppedClock clock_{1000};
};

}  // namespace test_time
