#pragma once
// Helpers of the dialog and control tests: running queued messages through a
// dialog, clicking at a point of a window, and steps run one per timer tick
// while a modal loop (dialog box, message box, file dialog) runs.
#include <functional>
#include <string>
#include <vector>

#include "desktop/dialog.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/window.h"

namespace dialog_test {

// Takes every queued message (paint and due timers included) through the
// dialog's keyboard handling, as a modeless dialog's loop would.
inline void pump(desktop::HWND dialog = nullptr) {
    desktop::MSG msg;
    for (int guard = 0; guard < 10000 && desktop::PeekMessage(&msg, nullptr, 0, 0, desktop::PM_REMOVE);
         ++guard) {
        if (msg.message == desktop::WM_QUIT) break;
        if (!dialog || !desktop::IsDialogMessage(dialog, &msg)) {
            desktop::TranslateMessage(&msg);
            desktop::DispatchMessage(&msg);
        }
    }
}

inline desktop::Point screenPoint(desktop::HWND hwnd, desktop::Point client) {
    desktop::ClientToScreen(hwnd, &client);
    return client;
}

// Clicks the middle of a window (or a point of its client area).
inline void clickWindow(desktop::HWND hwnd) {
    desktop::Rect r;
    desktop::GetClientRect(hwnd, &r);
    desktop::injectClick(screenPoint(hwnd, {r.width() / 2, r.height() / 2}));
}
inline void clickAt(desktop::HWND hwnd, desktop::Point client) {
    desktop::injectClick(screenPoint(hwnd, client));
}

// Types keys with a modifier held.
inline void pressWith(desktop::UINT modifier, desktop::UINT vk) {
    desktop::injectKey(modifier, true);
    desktop::injectKeyPress(vk);
    desktop::injectKey(modifier, false);
}

// Steps that Tab on in the active dialog, one key a step, until the control
// has the focus.
inline void tabTo(std::vector<std::function<void()>>& steps, int id) {
    for (int k = 0; k < 8; ++k)
        steps.push_back([id] {
            desktop::HWND box = desktop::GetActiveWindow();
            if (desktop::GetFocus() != desktop::GetDlgItem(box, id)) desktop::injectKeyPress(desktop::VK_TAB);
        });
}

// The same until the edit has the focus, then the text typed over its own.
inline void typeIntoEdit(std::vector<std::function<void()>>& steps, int id, const std::string& text) {
    tabTo(steps, id);
    steps.push_back([text] {
        pressWith(desktop::VK_CONTROL, 'A');
        desktop::injectKeyPress(desktop::VK_DELETE);
        desktop::injectText(text.c_str());
    });
}

// Steps run one per timer tick (10 ms of the headless clock) while a modal
// loop runs; the timer stops after the last step.
class ModalScript {
public:
    explicit ModalScript(std::vector<std::function<void()>> steps) {
        current() = this;
        steps_ = std::move(steps);
        timer_ = desktop::SetTimer(nullptr, 0, 10, tick);
    }
    ~ModalScript() {
        if (timer_) desktop::KillTimer(nullptr, timer_);
        current() = nullptr;
    }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;
    bool finished() const { return next_ >= steps_.size(); }

private:
    static ModalScript*& current() {
        static ModalScript* script = nullptr;
        return script;
    }
    static void tick(desktop::HWND, desktop::UINT, desktop::WPARAM, std::uint32_t) {
        ModalScript* s = current();
        if (!s) return;
        if (s->next_ < s->steps_.size()) s->steps_[s->next_++]();
        if (s->next_ >= s->steps_.size() && s->timer_) {
            desktop::KillTimer(nullptr, s->timer_);
            s->timer_ = 0;
        }
    }
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
    desktop::UINT timer_ = 0;
};

}  // namespace dialog_test
