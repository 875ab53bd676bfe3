#include "tools/input_wcontrol.h"

#include <vector>

#include "app/app_services.h"
#include "app/pending_res.h"
#include "desktop/messages.h"
#include "platform/alerts.h"

void InputWControl::redrawProgress(int) {}

namespace {

// The answer for a key press that the poll acts on, or -1 for another key.
int pollAnswerOfKey(desktop::UINT vk) {
    switch (vk) {
    case desktop::VK_ESCAPE:
    case desktop::VK_CANCEL:
        return kPollCancel;
    case desktop::VK_LEFT:
        return kPollLeft;
    case desktop::VK_RIGHT:
        return kPollRight;
    case desktop::VK_UP:
        return kPollUp;
    case desktop::VK_DOWN:
        return kPollDown;
    default:
        return -1;
    }
}

}  // namespace

int InputWControl::checkCancel(int range, int position) {
    // Take the waiting key messages out, act on the first cancel or arrow key
    // press, and queue every other key message again in its order, so that a
    // poll never loses the keys the user typed ahead.
    std::vector<desktop::MSG> keys;
    desktop::MSG msg;
    while (desktop::PeekMessage(&msg, nullptr, desktop::WM_KEYFIRST, desktop::WM_KEYLAST, desktop::PM_REMOVE))
        keys.push_back(msg);

    int answer = -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const desktop::MSG& m = keys[i];
        if (answer < 0 && m.message == desktop::WM_KEYDOWN && !suppressKeyPolling) {
            const int a = pollAnswerOfKey(static_cast<desktop::UINT>(m.wParam));
            if (a >= 0) {
                answer = a;
                continue;  // this key press is used up by the poll
            }
        }
        if (m.message == desktop::WM_KEYUP && m.wParam == desktop::VK_SHIFT && isCurrentPlanViewWindow(m.hwnd))
            clearDocumentShiftHeld();
        desktop::PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
    }
    if (answer >= 0) return answer;

    progressRange_ = range;
    if (position != progressPosition_) {
        progressPosition_ = position;
        redrawProgress(0);
    }
    return kPollContinue;
}

int checkCancel(int range, int position) {
    static InputWControl standIn;  // polls the keys before the input bar exists
    return (inputControl ? *inputControl : standIn).checkCancel(range, position);
}
