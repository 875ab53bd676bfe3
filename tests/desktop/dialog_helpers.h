#pragma once
// Helpers of the dialog and control tests: running queued messages through a
// dialog, clicking at a point of a window, and steps run one per timer tick
// while a modal loop (dialog box, message box, file dialog) runs.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "desktop/dialog.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/modal_loop.h"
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

// Steps that Tab on in the active dialog, one key a step (at most `tabs`),
// until the control has the focus.
inline void focusControl(std::vector<std::function<void()>>& steps, int id, int tabs = 8) {
    for (int k = 0; k < tabs; ++k)
        steps.push_back([id] {
            desktop::HWND box = desktop::GetActiveWindow();
            if (desktop::GetFocus() != desktop::GetDlgItem(box, id)) desktop::injectKeyPress(desktop::VK_TAB);
        });
}

// The text of a control of the active dialog.
inline std::string activeDialogText(int id) {
    char text[4096] = {};
    desktop::GetDlgItemText(desktop::GetActiveWindow(), id, text, sizeof text);
    return text;
}

// Steps that Tab on in the active dialog, one key a step (at most presses),
// until the edit has the focus, then the text typed over its own.
inline void typeIntoEdit(std::vector<std::function<void()>>& steps, int id, const std::string& text,
                         int presses = 8) {
    focusControl(steps, id, presses);
    steps.push_back([text] {
        pressWith(desktop::VK_CONTROL, 'A');
        desktop::injectKeyPress(desktop::VK_DELETE);
        desktop::injectText(text.c_str());
    });
}

// Steps of a modal script: the parts one after another, and one step.
inline std::vector<std::function<void()>> join(
    std::initializer_list<std::vector<std::function<void()>>> parts) {
    std::vector<std::function<void()>> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
inline std::vector<std::function<void()>> step(std::function<void()> f) {
    return std::vector<std::function<void()>>{std::move(f)};
}

// Steps run one per timer tick (10 ms of the headless clock) while a modal
// loop runs that began after the script (dialog box, message box, file
// dialog, menu); the timer stops after the last step. A tick that comes
// while no such loop runs (the test still pumping the messages that lead to
// the dialog, however long a loaded machine takes over them) waits.
class ModalScript {
public:
    explicit ModalScript(std::vector<std::function<void()>> steps) : depth_(desktop::modalLoopDepth()) {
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
        if (!s || desktop::modalLoopDepth() <= s->depth_) return;
        if (s->next_ < s->steps_.size()) s->steps_[s->next_++]();
        if (s->next_ >= s->steps_.size() && s->timer_) {
            desktop::KillTimer(nullptr, s->timer_);
            s->timer_ = 0;
        }
    }
    std::vector<std::function<void()>> steps_;
    int depth_ = 0;
    std::size_t next_ = 0;
    desktop::UINT timer_ = 0;
};

}  // namespace dialog_test
