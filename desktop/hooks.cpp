#include "desktop/hooks.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace desktop {

class Hook {
public:
    int kind = 0;
    HOOKPROC proc = nullptr;
};

namespace {

// Newest first: the order the chain runs in. The chain lives as long as the
// process: windows that static owners destroy at exit send their messages
// through it after every function-local static has gone.
std::vector<std::unique_ptr<Hook>>& chain() {
    static auto* hooks = new std::vector<std::unique_ptr<Hook>>;
    return *hooks;
}

std::vector<std::unique_ptr<Hook>>::iterator find(HHOOK hook) {
    auto& c = chain();
    return std::find_if(c.begin(), c.end(), [&](const std::unique_ptr<Hook>& h) { return h.get() == hook; });
}

// The first hook of the kind after 'from' in the chain (from null: the first of all).
Hook* nextOfKind(int kind, HHOOK from) {
    auto& c = chain();
    auto it = from ? find(from) : c.begin();
    if (from && it != c.end()) ++it;
    for (; it != c.end(); ++it)
        if ((*it)->kind == kind) return it->get();
    return nullptr;
}

}  // namespace

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, void*, std::uint32_t) {
    if (kind != WH_CALLWNDPROCRET || !proc) return nullptr;
    auto hook = std::make_unique<Hook>();
    hook->kind = kind;
    hook->proc = proc;
    HHOOK handle = hook.get();
    chain().insert(chain().begin(), std::move(hook));
    return handle;
}

bool UnhookWindowsHookEx(HHOOK hook) {
    auto it = find(hook);
    if (!hook || it == chain().end()) return false;
    chain().erase(it);
    return true;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    if (hook && find(hook) == chain().end()) return 0;
    Hook* next = nextOfKind(hook ? hook->kind : WH_CALLWNDPROCRET, hook);
    return next ? next->proc(code, wParam, lParam) : 0;
}

void runCallWndProcRetHooks(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result) {
    Hook* first = nextOfKind(WH_CALLWNDPROCRET, nullptr);
    if (!first) return;
    CWPRETSTRUCT info;
    info.lResult = result;
    info.lParam = lParam;
    info.wParam = wParam;
    info.message = message;
    info.hwnd = hwnd;
    // The first hook calls the next one itself through CallNextHookEx.
    first->proc(HC_ACTION, 1, reinterpret_cast<LPARAM>(&info));
}

}  // namespace desktop
