// The engine's test programs link the engine without the window floors, so
// nothing above fills its cancel poll at start-up. Their tests press Esc
// through the desktop layer's message queue, as a user does; this poll reads
// that queue as the input bar's does: the first key press the poll acts on
// answers, every other key message goes back in its order.
#include "database/engine_services.h"
#include "platform/alerts.h"
#include "platform/key_poll.h"

namespace {

int pollQueuedKeys(int, int) {
    const int answer = takePollKey(true);
    return answer >= 0 ? answer : kPollContinue;
}

const bool kKeyPollSet = [] {
    if (!engineServices.cancelPoll) engineServices.cancelPoll = &pollQueuedKeys;
    return true;
}();

}  // namespace
