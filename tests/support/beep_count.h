#pragma once
// The beeps of refused input (700 Hz) of one length in the headless
// desktop's beep log.
#include <cstddef>

#include "desktop/beep.h"

inline std::size_t beepsOfLength(unsigned duration) {
    std::size_t n = 0;
    for (const desktop::BeepRecord& b : desktop::beepLog())
        if (b.frequency == 700 && b.duration == duration) ++n;
    return n;
}
