// The SDL2 backend: the screen is one real window; SDL's mouse, keyboard and
// window events become input and screen changes of the window system.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "desktop/backend.h"
#include "desktop/input.h"
#include "desktop/product.h"
#include "desktop/sdl_cursor.h"
#include "desktop/test_report.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

UINT keyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + static_cast<UINT>(k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + static_cast<UINT>(k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_LSHIFT:
        return VK_LSHIFT;
    case SDLK_RSHIFT:
        return VK_RSHIFT;
    case SDLK_LCTRL:
        return VK_LCONTROL;
    case SDLK_RCTRL:
        return VK_RCONTROL;
    case SDLK_LALT:
        return VK_LMENU;
    case SDLK_RALT:
        return VK_RMENU;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_EQUALS:
        return VK_OEM_PLUS;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_QUOTE:
        return VK_OEM_7;
    default:
        return 0;
    }
}

class SdlBackend final : public Backend {
public:
    // SDL itself stays initialised for the life of the process: SDL_Quit would
    // close its session-bus (D-Bus) connection in a way that loses the bus
    // library's blocks, and a later start initialises SDL again cheaply.
    ~SdlBackend() override {
        if (audio_) SDL_CloseAudioDevice(audio_);
        if (!cursors_.empty()) SDL_SetCursor(SDL_GetDefaultCursor());
        for (auto& [handle, made] : cursors_)
            if (made) SDL_FreeCursor(made);
        if (window_) SDL_DestroyWindow(window_);
    }

    BackendKind kind() const override { return BackendKind::sdl; }

    bool open(Size requested) override {
        // The screen is an X11 window; other video drivers only when asked for by name.
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // The screen is a pixmap blitted to the window surface as it stands, so
        // the surface is the X server's own image, not an OpenGL texture: on a
        // machine without a GPU the GL path loads a software rasteriser whose
        // pool of threads (one per core, idle, never stopped) outlives every
        // window. Without it the process keeps only its own thread. SDL's
        // timer subsystem is left out for the same reason: nothing here uses
        // SDL timers, and its thread would run until exit.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "desktop: SDL: %s\n", SDL_GetError());
            return false;
        }
        size_ = requested;
        if (size_.cx <= 0 || size_.cy <= 0) {
            SDL_Rect usable;
            if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
                size_ = {usable.w * 9 / 10, usable.h * 9 / 10};
            } else {
                size_ = {1280, 1024};
            }
        }
        window_ = SDL_CreateWindow(productIdentity().title.c_str(), 0, 0, size_.cx, size_.cy,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!window_) {
            std::fprintf(stderr, "desktop: SDL window: %s\n", SDL_GetError());
            return false;
        }
        SDL_RaiseWindow(window_);
        // Typed characters come as text events, in the X server's layout.
        SDL_StartTextInput();
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w > 0 && h > 0) size_ = {w, h};
        return true;
    }

    Size screenSize() const override { return size_; }

    void pump() override {
        if (pumping_) return;  // input handlers may look at the queue themselves
        pumping_ = true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        pumping_ = false;
    }

    void wait(int timeoutMs) override {
        SDL_Event e;
        int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
        if (got) {
            pumping_ = true;
            handle(e);
            pumping_ = false;
        }
    }

    void present(const Pixmap& screen) override {
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target || screen.width() <= 0 || screen.height() <= 0) return;
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(screen.data()),
                                                              screen.width(), screen.height(), 32,
                                                              screen.stride(), SDL_PIXELFORMAT_RGB888);
        if (!src) return;
        SDL_BlitSurface(src, nullptr, target, nullptr);
        SDL_FreeSurface(src);
        SDL_UpdateWindowSurface(window_);
    }

    std::uint32_t ticks() override { return SDL_GetTicks(); }
    void sleep(std::uint32_t ms) override { SDL_Delay(ms); }

    void warpCursor(Point screen) override {
        if (window_) SDL_WarpMouseInWindow(window_, screen.x, screen.y);
    }

    void showCursor(HCURSOR cursor, bool visible) override {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        if (!cursor) {
            SDL_SetCursor(SDL_GetDefaultCursor());
            return;
        }
        // Cursor handles live for the whole run, so each one is made once.
        auto it = cursors_.find(cursor);
        if (it == cursors_.end()) it = cursors_.emplace(cursor, makeSdlCursor(*cursor)).first;
        SDL_SetCursor(it->second ? it->second : SDL_GetDefaultCursor());
    }

    void beep(unsigned frequency, unsigned durationMs) override {
        if (!audioTried_) {
            audioTried_ = true;
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
                SDL_AudioSpec want{};
                want.freq = kRate;
                want.format = AUDIO_S16SYS;
                want.channels = 1;
                want.samples = 1024;
                audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
                if (audio_) SDL_PauseAudioDevice(audio_, 0);
            }
        }
        if (!audio_) return;
        // A square wave, queued so that successive beeps play one after another.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate) * durationMs / 1000);
        double period = static_cast<double>(kRate) / frequency;
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::fmod(static_cast<double>(i), period) < period / 2 ? 6000 : -6000;
        SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
    }

    void resize(Size size) override {
        if (window_ && size.cx > 0 && size.cy > 0) SDL_SetWindowSize(window_, size.cx, size.cy);
    }

private:
    static constexpr int kRate = 44100;

    // The characters the display's keyboard layout made of a key press go to
    // the focus window. A press with Ctrl or the left Alt is a shortcut and
    // types nothing (AltGr, the right Alt, still types its characters);
    // characters beyond Latin-1 have no place in the program's texts. The
    // modifiers are those held at the press: by the time its text is taken
    // from the queue, a quick Alt+N may have let Alt go already.
    static void typeText(const char* utf8, SDL_Keymod mods) {
        if ((mods & KMOD_LALT) || ((mods & KMOD_CTRL) && !(mods & (KMOD_RALT | KMOD_MODE)))) return;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
            unsigned code = *p;
            int more = 0;
            if (code >= 0x80 && code < 0xC0) {  // a stray continuation byte
                ++p;
                continue;
            }
            if (code >= 0xF0) {
                code &= 0x07;
                more = 3;
            } else if (code >= 0xE0) {
                code &= 0x0F;
                more = 2;
            } else if (code >= 0xC0) {
                code &= 0x1F;
                more = 1;
            }
            ++p;
            for (; more > 0 && (*p & 0xC0) == 0x80; --more, ++p) code = (code << 6) | (*p & 0x3F);
            if (more == 0) injectCharacter(code);
        }
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT: {
            // Closing the real window closes the main top-level window.
            HWND main = nullptr;
            for (Window* t : state().desktop->children)
                if (t->visible && !t->owner) {
                    main = t;
                    break;
                }
            if (main)
                PostMessage(main, WM_CLOSE, 0, 0);
            else
                PostQuitMessage(0);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                size_ = {e.window.data1, e.window.data2};
                resizeScreen(size_);
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                state().presentPending = true;
            }
            break;
        case SDL_MOUSEMOTION:
            injectMouseMove({e.motion.x, e.motion.y});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::right
                            : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::middle
                                                                   : MouseButton::left;
            injectMouseMove({e.button.x, e.button.y});
            injectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            noteDisplayInput();
            break;
        }
        case SDL_MOUSEWHEEL:
            injectMouseWheel(e.wheel.y * WHEEL_DELTA);
            noteDisplayInput();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.type == SDL_KEYDOWN) pressModifiers_ = static_cast<SDL_Keymod>(e.key.keysym.mod);
            if (UINT vk = keyOf(e.key.keysym.sym)) injectDisplayKey(vk, e.type == SDL_KEYDOWN);
            noteDisplayInput();
            break;
        case SDL_TEXTINPUT:
            // The text of a key press, which was counted with its key.
            typeText(e.text.text, pressModifiers_);
            break;
        default:
            break;
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Keymod pressModifiers_ = KMOD_NONE;  // held at the last key press
    bool pumping_ = false;
    bool audioTried_ = false;
    SDL_AudioDeviceID audio_ = 0;
    Size size_;
    std::map<HCURSOR, SDL_Cursor*> cursors_;
};

}  // namespace

std::unique_ptr<Backend> makeSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace desktop
