// The beep: recorded always, sounded by the backend (the headless one is silent).
#include "desktop/beep.h"

#include "desktop/win_internal.h"

namespace desktop {

namespace {
std::vector<BeepRecord>& log() {
    static std::vector<BeepRecord> records;
    return records;
}
}  // namespace

bool Beep(unsigned frequency, unsigned durationMs) {
    if (frequency < 37 || frequency > 32767) return false;
    log().push_back({frequency, durationMs});
    state().backend->beep(frequency, durationMs);
    return true;
}

const std::vector<BeepRecord>& beepLog() { return log(); }
void clearBeepLog() { log().clear(); }

}  // namespace desktop
