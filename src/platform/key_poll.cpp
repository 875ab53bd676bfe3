/*
 * Empties the key messages into a list first, then walks it once to pick an answer and post the
 * rest back.
 */
#include "platform/key_poll.h"

#include <vector>

#include "desktop/messages.h"
#include "platform/alerts.h"

int takePollKey(bool answering, void (*requeued)(const desktop::MSG&)) {
    std::vector<desktop::MSG> keys;
    desktop::MSG msg;
    // Posting back waits until this loop ends, since a message reposted inside it would be fetched
    // again.
    while (desktop::PeekMessage(&msg, nullptr, desktop::WM_KEYFIRST, desktop::WM_KEYLAST, desktop::PM_REMOVE))
        keys.push_back(msg);
    int answer = -1;
    for (const desktop::MSG& m : keys) {
        if (answer < 0 && m.message == desktop::WM_KEYDOWN) {
            const int a = pollAnswerOfKey(static_cast<desktop::UINT>(m.wParam));
            if (a >= 0) {
                if (answering) answer = a;
                continue;
            }
        }
        if (requeued) requeued(m);
        desktop::PostMessage(m.hwnd, m.message, m.wParam, m.lParam);
    }
    return answer;
}
