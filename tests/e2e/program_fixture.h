// The real lumbrix executable as a child process with a configuration
// folder of its own, run invisibly or in its own X server (Xvfb) with the
// SDL2 backend, where XTest presses keys and moves and clicks the mouse and
// Xlib reads the screen back.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/gdi.h"
#include "desktop/pixmap.h"
#include "desktop/png.h"
#include "support/virtual_x_server.h"

// Xlib last: its macros (None, Bool, Status...) must not meet the headers above.
#include "support/x_screen.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace dt = desktop;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

// Colours of the frame that the checks look for (0x00RRGGBB).
inline constexpr std::uint32_t kActiveCaption = 0x00000080u;
inline constexpr std::uint32_t kMenuBar = 0x00F0F0F0u;
inline constexpr std::uint32_t kWorkspace = 0x00808080u;
inline constexpr std::uint32_t kDocumentPaper = 0x00FFFFFFu;
// Where they are looked for in the program's window: the frame's caption,
// its menu bar right of the menus, and a point inside the first document
// window, which the splash covers while it stands.
inline constexpr dt::Point kCaptionPoint{10, 5};
inline constexpr dt::Point kMenuBarPoint{600, 30};
inline constexpr dt::Point kPaperPoint{320, 320};

// The real program as a child process with a configuration folder of its own.
class ProgramRun : public ::testing::Test {
protected:
    // Each test gets a scratch folder of its own (the tests of one process
    // would otherwise share the program's settings), with a short name: the
    // plot test types a path inside it.
    void SetUp() override {
        static int tests = 0;
        folder_ = ::testing::TempDir() + "/e2e-" + std::to_string(getpid()) + "-" + std::to_string(++tests);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    // The scratch folder goes when the test passed; after a failure it
    // stays, with the program's log and the screenshots kept there (those
    // not sent to LUMBRIX_PNG_DIR), and its path is shown.
    void TearDown() override {
        if (program_ > 0) {
            kill(program_, SIGKILL);
            int status;
            waitpid(program_, &status, 0);
            program_ = -1;
        }
        if (folder_.empty()) return;
        if (HasFailure()) {
            std::fprintf(stderr, "scratch folder kept: %s\n", folder_.c_str());
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Starts the program with the backend and display given (an empty display:
    // none); its output goes to a log file that a failure shows.
    void startProgram(const char* backend, const std::string& display) {
        log_ = folder_ + "/lumbrix.log";
        program_ = fork();
        ASSERT_GE(program_, 0);
        if (program_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", display.c_str(), 1);
            setenv("LUMBRIX_BACKEND", backend, 1);
            setenv("LUMBRIX_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
            setenv("LUMBRIX_STATE_HOME", (folder_ + "/state").c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            FILE* out = std::fopen(log_.c_str(), "w");
            if (out) {
                dup2(fileno(out), 1);
                dup2(fileno(out), 2);
            }
            execl(LUMBRIX_EXECUTABLE, "lumbrix", static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    std::string programOutput() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The program's exit status, or -1 when it still runs after the time.
    int waitForExit(std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        do {
            int status = 0;
            pid_t done = waitpid(program_, &status, WNOHANG);
            if (done == program_) {
                program_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        } while (Clock::now() < deadline);
        return -1;
    }

    pid_t program_ = -1;
    std::string folder_;
    std::string log_;
};

class ProgramUnderX : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!xtest::VirtualServer::available()) GTEST_SKIP() << "Xvfb is not installed";
        const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
        ASSERT_TRUE(server_.start(screen.c_str())) << "Xvfb did not start";
        x_ = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(x_, nullptr);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_, &event, &error, &major, &minor));
    }

    void TearDown() override {
        ProgramRun::TearDown();
        if (x_) XCloseDisplay(x_);
        server_.stop();
    }

    // The program's window: the mapped top-level window of the X screen.
    bool findProgramWindow() {
        xtest::TopWindow top;
        if (!xtest::findTopWindow(
                x_, [](int w, int h) { return w > 100 && h > 100; }, &top))
            return false;
        window_ = top.window;
        origin_ = {top.x, top.y};
        size_ = {top.width, top.height};
        return true;
    }

    // The X screen's pixels where the program's window is.
    dt::Pixmap grab() { return xtest::grabScreen(x_, origin_.x, origin_.y, size_.cx, size_.cy); }

    // Takes screenshots until the condition holds on one; false on time-out.
    bool waitForScreen(const std::function<bool(const dt::Pixmap&)>& holds, std::chrono::seconds limit,
                       dt::Pixmap* last) {
        const auto deadline = Clock::now() + limit;
        do {
            XSync(x_, False);
            *last = grab();
            if (holds(*last)) return true;
            std::this_thread::sleep_for(100ms);
        } while (Clock::now() < deadline);
        return false;
    }

    // A real key press with modifiers held, sent to the window under the pointer.
    void pressKeys(std::vector<KeySym> modifiers, KeySym key) {
        for (KeySym m : modifiers) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, m), True, 0);
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), True, 0);
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), False, 0);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, *it), False, 0);
        XSync(x_, False);
    }

    // Pixels of the active caption colour in the lower half of the frame.
    static int captionPixelsInLowerHalf(const dt::Pixmap& shot) {
        int n = 0;
        for (int y = shot.height() / 2; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.at(x, y) == kActiveCaption) ++n;
        return n;
    }

    // Starts the program and waits for its first document's paper; the keys
    // then go to the window under the pointer.
    void startShowingTheFirstDocument(dt::Pixmap* shot) {
        startProgram("sdl", server_.display());
        const auto deadline = Clock::now() + 30s;
        while (!findProgramWindow() && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
        ASSERT_NE(window_, 0u) << "no program window\n" << programOutput();
        auto paperShown = [](const dt::Pixmap& p) {
            return p.at(kPaperPoint.x, kPaperPoint.y) == kDocumentPaper;
        };
        ASSERT_TRUE(waitForScreen(paperShown, 30s, shot)) << programOutput();
        XSetInputFocus(x_, PointerRoot, RevertToPointerRoot, CurrentTime);
    }

    // Starts the program, then Ctrl+N opens a second document over the
    // first: the palette's client origin and the screen with the new
    // document's paper shown. Fails the test when either does not come.
    void startWithANewDocument(dt::Point* palette, dt::Pixmap* shot) {
        dt::Pixmap first;
        startShowingTheFirstDocument(&first);
        if (::testing::Test::HasFatalFailure()) return;
        *palette = paletteOrigin(first);
        ASSERT_GE(palette->y, 0) << "no tool palette";
        pressKeys({XK_Control_L}, XK_n);
        std::this_thread::sleep_for(1s);
        auto paperShown = [](const dt::Pixmap& p) {
            return p.at(kPaperPoint.x, kPaperPoint.y) == kDocumentPaper;
        };
        ASSERT_TRUE(waitForScreen(paperShown, 10s, shot)) << programOutput();
    }

    // The palette's drag bar, in the caption colour, is the only one left of
    // the documents below the menu bar; its top-left pixel is the palette's
    // client origin. (-1, -1) when there is none.
    static dt::Point paletteOrigin(const dt::Pixmap& shot) {
        for (int y = 40; y < 160; ++y)
            for (int x = 0; x < 38; ++x)
                if (shot.at(x, y) == kActiveCaption) return {x, y};
        return {-1, -1};
    }

    // The line tool chosen from the palette (its fifteenth button, at this
    // pixel from the palette's client origin), then each segment drawn by
    // a click on either end.
    static constexpr dt::Point kPaletteLineButton{16, 323};
    void drawSegments(dt::Point palette, std::initializer_list<const dt::Point*> segments) {
        clickAt(palette.x + kPaletteLineButton.x, palette.y + kPaletteLineButton.y);
        for (const dt::Point* segment : segments)
            for (int i = 0; i < 2; ++i) clickAt(segment[i].x, segment[i].y);
    }

    // Pixels within the box around the segment (4 pixels wider on every
    // side) that differ between the shots.
    static int changedAlong(const dt::Pixmap& a, const dt::Pixmap& b, dt::Point p, dt::Point q) {
        int n = 0;
        for (int y = std::min(p.y, q.y) - 4; y <= std::max(p.y, q.y) + 4; ++y)
            for (int x = std::min(p.x, q.x) - 4; x <= std::max(p.x, q.x) + 4; ++x)
                if (a.at(x, y) != b.at(x, y)) ++n;
        return n;
    }

    void keepScreenshot(const dt::Pixmap& shot, const std::string& name) {
        const char* dir = std::getenv("LUMBRIX_PNG_DIR");
        dt::writePng(shot, (dir ? std::string(dir) : folder_) + "/" + name);
    }

    // The pointer moves to the pixel of the program's window.
    void movePointer(int x, int y) {
        XTestFakeMotionEvent(x_, -1, origin_.x + x, origin_.y + y, 0);
        XSync(x_, False);
        std::this_thread::sleep_for(100ms);
    }
    void pressButton(bool down) {
        XTestFakeButtonEvent(x_, 1, down ? True : False, 0);
        XSync(x_, False);
        std::this_thread::sleep_for(150ms);
    }
    // A click at the pixel of the program's window, followed by a pause past
    // the time in which a second press would make a double click.
    void clickAt(int x, int y) {
        movePointer(x, y);
        pressButton(true);
        pressButton(false);
        std::this_thread::sleep_for(600ms);
    }
    // Chooses member k (from 1) of the palette group whose face is at the
    // pixel: press on the face, move over the member in the strip that opens
    // right of the palette (cells 29 pixels wide), release there.
    void chooseMember(dt::Point palette, dt::Point face, int k) {
        const int y = palette.y + face.y;
        movePointer(palette.x + face.x, y);
        pressButton(true);
        movePointer(palette.x + 30 + 29 * (k - 1) + 14, y);
        movePointer(palette.x + 30 + 29 * (k - 1) + 15, y);
        pressButton(false);
        std::this_thread::sleep_for(600ms);
    }
    // Types the text with real key presses (digits, '.', '-').
    void typeText(const std::string& text) {
        for (char c : text) {
            KeySym key = c == '.' ? XK_period : c == '-' ? XK_minus : static_cast<KeySym>(c);
            pressKeys({}, key);
            std::this_thread::sleep_for(50ms);
        }
    }

    // Opens the menu bar's menu by Alt and its letter, moves the highlight by
    // the arrow key pressed the given times from the first item, and chooses
    // the highlighted item with Enter.
    void chooseByArrows(KeySym menuLetter, KeySym arrow, int presses) {
        pressKeys({XK_Alt_L}, menuLetter);
        std::this_thread::sleep_for(500ms);
        for (int k = 0; k < presses; ++k) {
            pressKeys({}, arrow);
            std::this_thread::sleep_for(150ms);
        }
        pressKeys({}, XK_Return);
        std::this_thread::sleep_for(500ms);
    }

    // Types a file path with real key presses.
    void typePath(const std::string& path) {
        for (char c : path) {
            if (c == '_')
                pressKeys({XK_Shift_L}, XK_minus);
            else
                pressKeys({}, c == '/'   ? XK_slash
                              : c == '.' ? XK_period
                              : c == '-' ? XK_minus
                                         : static_cast<KeySym>(c));
            std::this_thread::sleep_for(20ms);
        }
    }

    xtest::VirtualServer server_;
    Display* x_ = nullptr;
    Window window_ = 0;
    dt::Point origin_{};
    dt::Size size_{};
};
