// The engine's test programs link the engine without the window floors, so
// nothing above fills its cancel poll at start-up. Their tests press Esc
// through the desktop layer's message queue, as a user does; this poll reads
// that queue as the input bar's does: the first key press the poll acts on
// answers, every other key message goes back in its order.
#include <vector>

#include "database/engine_services.h"
#include "desktop/messages.h"
#include "platform/alerts.h"

namespace {

int pollQueuedKeys(int, int) {
    std::vector<desktop::MSG> keys;
    desktop::MSG msg;
    while (desktop::PeekMessage(&msg, nullptr, desktop::WM_KEYFIRST, desktop::WM_KEYLAST, desktop::PM_REMOVE))
        keys.push_back(msg);
    int answer = -1;
    for (const desktop::MSG& m : keys) {
        if (answer < 0 && m.message == desktop::WM_KEYDOWN) {
            answer = pollAnswerOfKey(static_cast<desktop::UINT>(m.wParam));
            if (answer >= 0) continue;
        }
        desktop::PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
    }
    return answer >= 0 ? answer : kPollContinue;
}

const bool kKeyPollSet = [] {
    if (!engineServices.cancelPoll) engineServices.cancelPoll = &pollQueuedKeys;
    return true;
}();

}  // namespace
