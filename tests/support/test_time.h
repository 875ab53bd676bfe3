// The backstops of the tests that wait for a state. A wait ends as soon as
// its state comes; its time-out only turns a hang into a failure, and every
// time-out of that kind goes through here. They scale with the environment
// factor LUMBRIX_TEST_TIME_FACTOR (a positive number, 1 when unset or not a
// number), which a run on a loaded or slow machine raises: such a machine
// makes a test slower, never red.
#pragma once

#include <chrono>
#include <cstdlib>

namespace test_time {

inline double factor() {
    static const double f = [] {
        const char* text = std::getenv("LUMBRIX_TEST_TIME_FACTOR");
        if (!text || !*text) return 1.0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        return end != text && *end == '\0' && value > 0 && value < 1000 ? value : 1.0;
    }();
    return f;
}

// The backstop for a wait that takes about base on a quiet machine.
inline std::chrono::milliseconds backstop(std::chrono::milliseconds base) {
    return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(base.count()) * factor()));
}

// The point in time at which a wait begun now gives up.
inline std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds base) {
    return std::chrono::steady_clock::now() + backstop(base);
}

}  // namespace test_time
