// The real lumbrix executable, run as a user runs it. Invisibly (headless) it
// ends by itself. In a real X server (its own Xvfb) with the SDL2 backend, the
// test waits for the frame, reads the screen back, drives File > Close, File >
// New and Quit with real key presses through XTest and sees exit code 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Colours of the frame that the checks look for (0x00RRGGBB).
constexpr std::uint32_t kActiveCaption = 0x00000080u;
constexpr std::uint32_t kMenuBar = 0x00F0F0F0u;
constexpr std::uint32_t kWorkspace = 0x00808080u;
constexpr std::uint32_t kDocumentPaper = 0x00FFFFFFu;
// Where they are looked for in the program's window: the frame's caption,
// its menu bar right of the menus, and a point inside the first document
// window, which the splash covers while it stands.
constexpr dt::Point kCaptionPoint{10, 5};
constexpr dt::Point kMenuBarPoint{600, 30};
constexpr dt::Point kPaperPoint{320, 320};

// The real program as a child process with a configuration folder of its own.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = ::testing::TempDir() + "/e2e-" + std::to_string(getpid());
        std::filesystem::create_directories(folder_);
    }

    void TearDown() override {
        if (program_ > 0) {
            kill(program_, SIGKILL);
            int status;
            waitpid(program_, &status, 0);
            program_ = -1;
        }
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

// Run invisibly, the program shows its frame in memory, opens its first
// document and, with no input that could ever come, ends by itself with a
// note instead of waiting for ever.
TEST_F(ProgramRun, HeadlessRunEndsByItselfWithANote) {
    startProgram("headless", "");
    EXPECT_EQ(waitForExit(60s), 0) << programOutput();
    EXPECT_NE(programOutput().find("running headless, no more input can come"), std::string::npos)
        << programOutput();
}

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

    // The palette's drag bar, in the caption colour, is the only one left of
    // the documents below the menu bar; its top-left pixel is the palette's
    // client origin. (-1, -1) when there is none.
    static dt::Point paletteOrigin(const dt::Pixmap& shot) {
        for (int y = 40; y < 160; ++y)
            for (int x = 0; x < 38; ++x)
                if (shot.at(x, y) == kActiveCaption) return {x, y};
        return {-1, -1};
    }

    void keepScreenshot(const dt::Pixmap& shot, const std::string& name) {
        const char* dir = std::getenv("LUMBRIX_PNG_DIR");
        dt::writePng(shot, (dir ? std::string(dir) : folder_) + "/" + name);
    }

    xtest::VirtualServer server_;
    Display* x_ = nullptr;
    Window window_ = 0;
    dt::Point origin_{};
    dt::Size size_{};
};

TEST_F(ProgramUnderX, StartsShowsTheFrameTakesKeysAndQuitsCleanly) {
    startProgram("sdl", server_.display());
    const auto deadline = Clock::now() + 30s;
    while (!findProgramWindow() && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
    ASSERT_NE(window_, 0u) << "no program window\n" << programOutput();
    // Keys go to the window under the pointer (the server's default focus).
    XTestFakeMotionEvent(x_, -1, origin_.x + kPaperPoint.x, origin_.y + kPaperPoint.y, 0);
    XSetInputFocus(x_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(x_, False);

    // The frame: its caption, its menu bar, and the first document's paper
    // where the splash stood until it closed.
    dt::Pixmap shot;
    auto frameShown = [](const dt::Pixmap& p) {
        return p.at(kCaptionPoint.x, kCaptionPoint.y) == kActiveCaption &&
               p.at(kMenuBarPoint.x, kMenuBarPoint.y) == kMenuBar &&
               p.at(kPaperPoint.x, kPaperPoint.y) == kDocumentPaper;
    };
    ASSERT_TRUE(waitForScreen(frameShown, 30s, &shot))
        << std::hex << "caption " << shot.at(kCaptionPoint.x, kCaptionPoint.y) << " menu bar "
        << shot.at(kMenuBarPoint.x, kMenuBarPoint.y) << " paper " << shot.at(kPaperPoint.x, kPaperPoint.y)
        << "\n"
        << programOutput();
    keepScreenshot(shot, "e2e_frame.png");
    // The menu bar holds its six menus: "File" is written in black at its left.
    int dark = 0;
    for (int y = 22; y < 38; ++y)
        for (int x = 4; x < 26; ++x)
            if (shot.at(x, y) == 0) ++dark;
    EXPECT_GT(dark, 10);
    // The input window stands at the lower right with its drag strip in the
    // caption colour along its left edge.
    EXPECT_GT(captionPixelsInLowerHalf(shot), 11 * 60);

    // File > Close (Ctrl+W): the clean document goes without a question and
    // the empty workspace shows.
    auto paperIs = [](std::uint32_t colour) {
        return [colour](const dt::Pixmap& p) { return p.at(kPaperPoint.x, kPaperPoint.y) == colour; };
    };
    pressKeys({XK_Control_L}, XK_w);
    EXPECT_TRUE(waitForScreen(paperIs(kWorkspace), 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_closed.png");
    // Without a document the input window is hidden.
    EXPECT_EQ(captionPixelsInLowerHalf(shot), 0);

    // File > New through the menu: Alt+F opens File, N chooses New.
    pressKeys({XK_Alt_L}, XK_f);
    pressKeys({}, XK_n);
    EXPECT_TRUE(waitForScreen(paperIs(kDocumentPaper), 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_new.png");

    // Quit (Ctrl+Q) with a clean document: no question, exit code 0.
    pressKeys({XK_Control_L}, XK_q);
    EXPECT_EQ(waitForExit(15s), 0) << programOutput();
}

// Real mouse moves, clicks, a right click and Esc in the plan view go through
// the cursor tracking and the input router of the running program. No tool
// is chosen, so nothing is drawn; the document stays clean and the program
// quits without a question.
TEST_F(ProgramUnderX, MouseInTheViewIsRoutedAndTheProgramQuitsCleanly) {
    dt::Pixmap shot;
    startShowingTheFirstDocument(&shot);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 3; ++i) {
        const int x = origin_.x + kPaperPoint.x + 40 * i;
        const int y = origin_.y + kPaperPoint.y + 20 * i;
        XTestFakeMotionEvent(x_, -1, x, y, 0);
        XTestFakeButtonEvent(x_, 1, True, 0);
        XTestFakeButtonEvent(x_, 1, False, 0);
        XSync(x_, False);
        std::this_thread::sleep_for(100ms);
    }
    XTestFakeButtonEvent(x_, 3, True, 0);
    XTestFakeButtonEvent(x_, 3, False, 0);
    pressKeys({}, XK_Escape);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(waitForExit(0s), -1) << "the program ended\n" << programOutput();
    pressKeys({XK_Control_L}, XK_q);
    EXPECT_EQ(waitForExit(15s), 0) << programOutput();
}

// Real clicks choose the line tool on the tool palette and then draw a line
// in the plan view: the screen shows the line where there was paper.
TEST_F(ProgramUnderX, TheLineToolChosenOnThePaletteDrawsALine) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    keepScreenshot(before, "e2e_palette.png");
    if (HasFatalFailure()) return;

    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    auto click = [&](int x, int y) {
        XTestFakeMotionEvent(x_, -1, origin_.x + x, origin_.y + y, 0);
        XSync(x_, False);
        std::this_thread::sleep_for(100ms);
        XTestFakeButtonEvent(x_, 1, True, 0);
        XTestFakeButtonEvent(x_, 1, False, 0);
        XSync(x_, False);
        // Past the time in which a second press would make a double click.
        std::this_thread::sleep_for(600ms);
    };
    // The line family's button is the fifteenth row of the palette: two
    // spacers, fourteen rows of 21 pixels and one more spacer below the bar.
    constexpr dt::Point kLineButton{16, 323};
    click(palette.x + kLineButton.x, palette.y + kLineButton.y);
    const dt::Point a = kPaperPoint, b{kPaperPoint.x + 160, kPaperPoint.y + 80};
    click(a.x, a.y);
    click(b.x, b.y);
    XTestFakeMotionEvent(x_, -1, origin_.x + kPaperPoint.x + 200, origin_.y + kPaperPoint.y - 150, 0);
    XSync(x_, False);

    // Dark pixels that were paper before, near the points along the line
    // (the grid may have moved its ends by a few pixels).
    auto newlyDarkNear = [&](const dt::Pixmap& p, int x, int y) {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (p.at(x + dx, y + dy) == 0 && before.at(x + dx, y + dy) == kDocumentPaper) return true;
        return false;
    };
    auto lineShown = [&](const dt::Pixmap& p) {
        for (double t : {0.25, 0.5, 0.75})
            if (!newlyDarkNear(p, static_cast<int>(a.x + (b.x - a.x) * t),
                               static_cast<int>(a.y + (b.y - a.y) * t)))
                return false;
        return true;
    };
    dt::Pixmap shot;
    EXPECT_TRUE(waitForScreen(lineShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_line.png");
    // Away from the line the paper stays paper.
    EXPECT_FALSE(newlyDarkNear(shot, (a.x + b.x) / 2, (a.y + b.y) / 2 - 30));
}

// Real mouse actions choose the polyline tool out of the polyline family's
// member strip on the palette (press on the family, move over its second
// member, release), then click three nodes in the plan view and finish with
// a second click on the last node: both legs of the polyline show where
// there was paper.
TEST_F(ProgramUnderX, ThePolylineToolChosenOnThePaletteDrawsAPolyline) {
    dt::Pixmap before;
    startShowingTheFirstDocument(&before);
    if (HasFatalFailure()) return;
    const dt::Point palette = paletteOrigin(before);
    ASSERT_GE(palette.y, 0) << "no tool palette";

    auto moveTo = [&](int x, int y) {
        XTestFakeMotionEvent(x_, -1, origin_.x + x, origin_.y + y, 0);
        XSync(x_, False);
        std::this_thread::sleep_for(100ms);
    };
    auto button = [&](bool down) {
        XTestFakeButtonEvent(x_, 1, down ? True : False, 0);
        XSync(x_, False);
        std::this_thread::sleep_for(150ms);
    };
    auto click = [&](int x, int y) {
        moveTo(x, y);
        button(true);
        button(false);
        // Past the time in which a second press would make a double click.
        std::this_thread::sleep_for(600ms);
    };
    // The polyline family is the row below the line family; its member
    // strip opens right of the palette with cells 29 pixels wide, the second
    // member (the polyline by nodes) in the middle of the second cell.
    constexpr dt::Point kPolylineFamily{16, 344};
    const dt::Point face{palette.x + kPolylineFamily.x, palette.y + kPolylineFamily.y};
    moveTo(face.x, face.y);
    button(true);
    moveTo(palette.x + 30 + 29 + 14, face.y);
    moveTo(palette.x + 30 + 29 + 15, face.y);
    button(false);
    std::this_thread::sleep_for(600ms);

    const dt::Point a = kPaperPoint, b{kPaperPoint.x + 160, kPaperPoint.y},
                    c{kPaperPoint.x + 160, kPaperPoint.y + 100};
    click(a.x, a.y);
    click(b.x, b.y);
    click(c.x, c.y);
    click(c.x, c.y);  // the last node again: the polyline is finished
    moveTo(kPaperPoint.x + 250, kPaperPoint.y - 140);
    moveTo(kPaperPoint.x + 260, kPaperPoint.y - 150);

    auto newlyDarkNear = [&](const dt::Pixmap& p, int x, int y) {
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                if (p.at(x + dx, y + dy) == 0 && before.at(x + dx, y + dy) == kDocumentPaper) return true;
        return false;
    };
    auto legShown = [&](const dt::Pixmap& p, dt::Point from, dt::Point to) {
        for (double t : {0.25, 0.5, 0.75})
            if (!newlyDarkNear(p, static_cast<int>(from.x + (to.x - from.x) * t),
                               static_cast<int>(from.y + (to.y - from.y) * t)))
                return false;
        return true;
    };
    auto polylineShown = [&](const dt::Pixmap& p) { return legShown(p, a, b) && legShown(p, b, c); };
    dt::Pixmap shot;
    EXPECT_TRUE(waitForScreen(polylineShown, 10s, &shot)) << programOutput();
    keepScreenshot(shot, "e2e_polyline.png");
    // The polyline is open: nothing joins the last node to the first.
    EXPECT_FALSE(newlyDarkNear(shot, (a.x + c.x) / 2, (a.y + c.y) / 2));
    // No rectangle either: the corner opposite b stays paper.
    EXPECT_FALSE(newlyDarkNear(shot, a.x, c.y));
    // Finished: no rubber band follows the cursor from the last node.
    const dt::Point away{kPaperPoint.x + 260, kPaperPoint.y - 150};
    EXPECT_FALSE(newlyDarkNear(shot, (c.x + away.x) / 2, (c.y + away.y) / 2));
}

}  // namespace
