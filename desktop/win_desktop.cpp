// The state of the window system and the start and stop of the desktop layer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/controls.h"
#include "desktop/mdi.h"
#include "desktop/product.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

// Owns the one DesktopState and controls its life. startDesktop opens a backend, buildState wraps
// the state and the desktop window around it, and only then are the window classes registered.
// state() starts all this on first use, while win() and stateExists() merely look.
DesktopState* g_state = nullptr;
BackendKind g_kind = BackendKind::headless;

LRESULT desktopWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Builds the state around an opened backend: the desktop window covers the screen.
void buildState(std::unique_ptr<Backend> backend) {
    g_state = new DesktopState;
    DesktopState& s = *g_state;
    Size size = backend->screenSize();
    s.backend = std::move(backend);
    auto cls = std::make_shared<WindowClassRec>();
    cls->name = "#desktop";
    cls->wc.lpfnWndProc = desktopWindowProc;
    s.desktop = std::make_unique<Window>();
    Window* d = s.desktop.get();
    d->cls = cls;
    d->proc = desktopWindowProc;
    d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    d->visible = true;
    d->rect = {0, 0, size.cx, size.cy};
    d->clientRect = d->rect;
    // The desktop window is built by hand, so it must be entered here for win() to accept it.
    s.live.insert(d);
    s.screen.resize(size.cx, size.cy, 0);
    s.screenDirty = d->rect;
    s.cursor = {size.cx / 2, size.cy / 2};
}

}  // namespace

BackendKind backendFromEnvironment() {
    const char* env = productEnvironment("BACKEND");
    if (env && std::strcmp(env, "headless") == 0) return BackendKind::headless;
    if (env && std::strcmp(env, "sdl") == 0) return BackendKind::sdl;
    const char* display = std::getenv("DISPLAY");
    // Reached when the setting is unset or unknown; an empty DISPLAY counts as no display.
    return (display && *display) ? BackendKind::sdl : BackendKind::headless;
}

bool startDesktop(BackendKind kind, Size screen) {
    stopDesktop();
    bool ok = true;
    std::unique_ptr<Backend> backend = kind == BackendKind::sdl ? makeSdlBackend() : makeHeadlessBackend();
    if (!backend->open(screen)) {
        std::fprintf(stderr, "desktop: the display cannot be opened; running without a window\n");
        // If the SDL display fails, the desktop goes on with the headless backend but the caller
        // gets false.
        ok = kind == BackendKind::headless;
        backend = makeHeadlessBackend();
        backend->open(screen);
    }
    // Read before the move below, which leaves the pointer null.
    g_kind = backend->kind();
    buildState(std::move(backend));
    // The standard classes exist from the start, as the program expects them.
    registerStandardControls();
    registerMdiClientClass();
    return ok;
}

void stopDesktop() {
    if (!g_state) return;
    // Needs g_state still set, because win() answers null without it and state() would start a new
    // desktop.
    resetWindowSystem();
    delete g_state;
    g_state = nullptr;
}

BackendKind currentBackendKind() {
    // Forces the start, as g_kind holds just its initial value until a backend has been chosen.
    state();
    return g_kind;
}

DesktopState& state() {
    if (!g_state) startDesktop(backendFromEnvironment());
    return *g_state;
}

bool stateExists() { return g_state != nullptr; }

Window* win(HWND hwnd) {
    if (!hwnd || !g_state) return nullptr;
    // Looks the pointer up without following it, so a handle of a destroyed window can be tested.
    return g_state->live.count(hwnd) ? hwnd : nullptr;
}

Rect unionRect(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Rect intersectRect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that do not overlap give all zeros instead of negative sizes.
    if (r.empty()) return {};
    return r;
}

Rect offsetRect(const Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

}  // namespace desktop
