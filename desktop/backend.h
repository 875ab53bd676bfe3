#pragma once
// The display backends of the desktop layer. The headless backend keeps the
// screen in memory (tests inject input and read pixels); the SDL2 backend shows
// the screen in one real X11 window and turns its mouse and keyboard events into
// messages. The program's code above does not know which one runs.
#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/pixmap.h"
#include "desktop/types.h"

namespace desktop {

enum class BackendKind { headless, sdl };

class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind kind() const = 0;
    // Opens the display with a screen of about the requested size (0 x 0: the
    // backend's own choice). False when the display cannot be opened.
    virtual bool open(Size requested) = 0;
    virtual Size screenSize() const = 0;
    // Turns pending display events into input, without waiting.
    virtual void pump() = 0;
    // Waits until an event arrives or the time is over (-1: no limit). The
    // headless backend waits for nothing: its clock jumps over the time instead.
    virtual void wait(int timeoutMs) = 0;
    // Shows the composed screen.
    virtual void present(const Pixmap& screen) = 0;
    // Milliseconds since the backend was opened.
    virtual std::uint32_t ticks() = 0;
    virtual void sleep(std::uint32_t ms) = 0;
    virtual void warpCursor(Point screen) = 0;
    // Shows the cursor shape over the screen (nullptr: the system arrow), or
    // hides the pointer when visible is false.
    virtual void showCursor(HCURSOR cursor, bool visible) = 0;
    virtual void beep(unsigned frequency, unsigned durationMs) = 0;
    // Asks for a display of the size: the headless screen takes it at once;
    // the SDL2 window is resized and its size event (as for a resize by the
    // user) brings the screen along as it is pumped.
    virtual void resize(Size size) = 0;
};

std::unique_ptr<Backend> makeHeadlessBackend();
std::unique_ptr<Backend> makeSdlBackend();

// The backend named by <prefix>_BACKEND (desktop/product.h) ("headless" or "sdl"); without it, sdl
// when DISPLAY is set and headless otherwise.
BackendKind backendFromEnvironment();

// Starts the desktop layer with the given backend and screen size (0 x 0: the
// backend's choice; the headless screen is then 1280 x 1024). An earlier start is
// stopped first. Falls back to headless when the display cannot be opened and
// returns false then. Functions of the layer start it from the environment on
// first use when nobody did.
bool startDesktop(BackendKind kind, Size screen = {});
// Destroys every window, empties the queue, stops the timers and closes the display.
void stopDesktop();
BackendKind currentBackendKind();

// Asks the display for a new size (see Backend::resize): the screen and the
// maximised top-level windows follow it, each told by WM_SIZE.
void resizeDisplay(Size size);

// Composes the screen and shows it on the display now (the message functions
// otherwise show it when they wait, and at most about 60 times a second while polling).
void presentNow();

// Under the headless backend, GetMessage with nothing queued, nothing to paint
// and no timer would wait forever. It calls this handler first (an end-to-end
// test injects its next input there, or posts a quit); the handler returns
// whether it supplied anything. When there is no handler or it supplied
// nothing, the wait is reported on stderr and the process aborts rather than hang.
void setHeadlessIdleHandler(std::function<bool()> handler);

}  // namespace desktop
