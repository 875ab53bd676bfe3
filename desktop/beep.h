#pragma once
// The beep. It sounds on the display backend; every beep is also recorded, so
// tests under the headless backend can see what would have sounded.
#include <vector>

namespace desktop {

struct BeepRecord {
    unsigned frequency = 0;  // Hz
    unsigned duration = 0;   // ms
    friend bool operator==(const BeepRecord&, const BeepRecord&) = default;
};

// Sounds a tone of the frequency (37 to 32767 Hz) for the duration. False, and
// nothing recorded, for a frequency outside that range.
bool Beep(unsigned frequency, unsigned durationMs);

// The beeps so far, oldest first, and forgetting them.
const std::vector<BeepRecord>& beepLog();
void clearBeepLog();

}  // namespace desktop
