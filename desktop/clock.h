#pragma once
// The clock of the window system. GetTickCount, the times of messages and
// therefore double clicks, timers (and the auto-repeat and blink delays
// built on them) and Sleep all go through it. By default it is the
// backend's: the real time since the display opened, to which the headless
// backend adds the waits it jumps over. A test of timing behaviour sets a
// clock of its own, so that the times it checks do not depend on how busy
// the machine is.
#include <cstdint>

namespace desktop {

class TickClock {
public:
    virtual ~TickClock() = default;
    // Milliseconds since some start; the count may wrap.
    virtual std::uint32_t now() = 0;
    // The layer waits for a timer due in ms, or sleeps ms: a clock that does
    // not run by itself moves on by that much.
    virtual void skip(std::uint32_t ms) = 0;
};

// A clock that stands still except where the layer waits or sleeps (it jumps
// to the end of the wait) or the test moves it on: a timer due in 55 ms is
// taken exactly 55 ms after it was set, however long the work between took.
class SteppedClock final : public TickClock {
public:
    explicit SteppedClock(std::uint32_t start = 0) : now_(start) {}
    std::uint32_t now() override { return now_; }
    void skip(std::uint32_t ms) override { now_ += ms; }
    void advance(std::uint32_t ms) { now_ += ms; }

private:
    std::uint32_t now_;
};

// Sets the clock the layer reads; null goes back to the backend's. The
// caller keeps the clock alive while it is set.
void setTickClock(TickClock* clock);

}  // namespace desktop
