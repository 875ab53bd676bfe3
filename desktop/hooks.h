#pragma once
// Hooks on the window procedures of the thread. A WH_CALLWNDPROCRET hook sees
// every message after the target window's procedure has handled it (sent and
// dispatched alike), with the procedure's result; it cannot change either.
// Hooks installed later run first; each passes the call on with CallNextHookEx.
#include <cstdint>

#include "desktop/types.h"

namespace desktop {

class Hook;
using HHOOK = Hook*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_CALLWNDPROCRET = 12;
constexpr int HC_ACTION = 0;

// What a WH_CALLWNDPROCRET hook gets as lParam (wParam is 1: the message
// came from this thread).
struct CWPRETSTRUCT {
    LRESULT lResult = 0;
    LPARAM lParam = 0;
    WPARAM wParam = 0;
    UINT message = 0;
    HWND hwnd = nullptr;
};

// Installs a hook of that kind for the thread (threadId 0 or the thread's own
// id; the layer runs on one thread). Null for another kind or a null procedure.
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, void* instance, std::uint32_t threadId);
bool UnhookWindowsHookEx(HHOOK hook);
// Passes the call to the next hook of the chain; 0 at the end of the chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Runs the chain after a window procedure returned (called by the message code).
void runCallWndProcRetHooks(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result);

}  // namespace desktop
