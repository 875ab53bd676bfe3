// The real lumbrix executable as a child process with a configuration
// folder of its own, run invisibly or in its own X server (Xvfb) with the
// SDL2 backend, where XTest presses keys and moves and clicks the mouse and
// Xlib reads the screen back. The program reports through its test report
// (desktop/test_report.h) when it has taken the input sent and run dry, where
// its pointer is and which window has the keys: the tests wait for those
// states, never for a time; every time-out is a backstop (support/test_time.h).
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
#include "support/test_time.h"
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

// Pixels of the area in the colour.
inline int colourPixels(const dt::Pixmap& p, const dt::Rect& area, std::uint32_t colour) {
    int n = 0;
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, p.height()); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, p.width()); ++x)
            n += p.at(x, y) == colour;
    return n;
}

// Where they are looked for in the program's window: the frame's caption,
// its menu bar right of the menus, and a point inside the first document
// window, which the splash covers while it stands.
inline constexpr dt::Point kCaptionPoint{10, 5};
inline constexpr dt::Point kMenuBarPoint{600, 30};
inline constexpr dt::Point kPaperPoint{320, 320};

// The last idle line of the program's test report: every key and button
// event taken so far (inputs) handled, the pointer at (x, y), the keys with a
// window of focusClass, the active window titled activeTitle.
struct ProgramIdle {
    long long inputs = -1;
    int x = 0;
    int y = 0;
    std::string focusClass;
    int focusId = 0;
    std::string activeTitle;
};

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
    // none), with the document path on its command line unless it is empty;
    // its output goes to a log file that a failure shows.
    void startProgram(const char* backend, const std::string& display, const std::string& document = {}) {
        log_ = folder_ + "/lumbrix.log";
        report_ = folder_ + "/report.txt";
        std::filesystem::remove(report_);
        inputsSent_ = 0;  // the new program has taken none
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
            setenv("LUMBRIX_TEST_REPORT", report_.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            FILE* out = std::fopen(log_.c_str(), "w");
            if (out) {
                dup2(fileno(out), 1);
                dup2(fileno(out), 2);
            }
            if (document.empty())
                execl(LUMBRIX_EXECUTABLE, "lumbrix", static_cast<char*>(nullptr));
            else
                execl(LUMBRIX_EXECUTABLE, "lumbrix", document.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    std::string programOutput() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The last whole idle line of the test report; false before the first.
    bool lastIdle(ProgramIdle* out) const {
        std::ifstream in(report_);
        std::string line, last;
        // A line still being written has no end of line yet: getline meets eof.
        while (std::getline(in, line))
            if (!in.eof() && line.rfind("idle ", 0) == 0) last = line;
        if (last.empty()) return false;
        std::istringstream words(last.substr(5));
        ProgramIdle idle;
        if (!(words >> idle.inputs >> idle.x >> idle.y >> idle.focusClass >> idle.focusId)) return false;
        std::getline(words, idle.activeTitle);
        if (!idle.activeTitle.empty() && idle.activeTitle[0] == ' ') idle.activeTitle.erase(0, 1);
        *out = idle;
        return true;
    }

    // Waits until the program runs dry in a state that holds (limit: the
    // backstop on a quiet machine); false, with the last state in *last,
    // when it does not come.
    bool waitForIdle(const std::function<bool(const ProgramIdle&)>& holds, std::chrono::seconds limit,
                     ProgramIdle* last = nullptr) {
        const auto deadline = test_time::deadlineAfter(limit);
        ProgramIdle idle;
        do {
            if (lastIdle(&idle) && holds(idle)) {
                if (last) *last = idle;
                return true;
            }
            std::this_thread::sleep_for(10ms);  // the pace of looking, not a wait for the program
        } while (Clock::now() < deadline);
        if (last) *last = idle;
        return false;
    }

    // The program's exit status, or -1 when it still runs after the time
    // (a backstop: the wait ends when the program does).
    int waitForExit(std::chrono::seconds limit) {
        const auto deadline = test_time::deadlineAfter(limit);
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
    std::string report_;
    long long inputsSent_ = 0;  // key and button events sent to the program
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

    // Takes screenshots until the condition holds on one; false when the
    // backstop (limit on a quiet machine) passes first.
    bool waitForScreen(const std::function<bool(const dt::Pixmap&)>& holds, std::chrono::seconds limit,
                       dt::Pixmap* last) {
        const auto deadline = test_time::deadlineAfter(limit);
        do {
            XSync(x_, False);
            *last = grab();
            if (holds(*last)) return true;
            std::this_thread::sleep_for(100ms);
        } while (Clock::now() < deadline);
        return false;
    }

    // A real key press with modifiers held, sent to the window under the
    // pointer, without waiting for the program (the key that ends it).
    void sendKeys(std::vector<KeySym> modifiers, KeySym key) {
        for (KeySym m : modifiers) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, m), True, 0);
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), True, 0);
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), False, 0);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, *it), False, 0);
        XSync(x_, False);
        inputsSent_ += 2 * static_cast<long long>(modifiers.size() + 1);
    }
    // The same, then waits until the program has taken it and run dry.
    void pressKeys(std::vector<KeySym> modifiers, KeySym key) {
        sendKeys(std::move(modifiers), key);
        waitUntilTaken();
    }

    // Waits until the program has handled every key and button event sent
    // so far and run dry; a failure of the test when it does not.
    bool waitUntilTaken() {
        ProgramIdle idle;
        if (waitForIdle([&](const ProgramIdle& i) { return i.inputs >= inputsSent_; }, 20s, &idle)) return true;
        ADD_FAILURE() << "the program took " << idle.inputs << " of " << inputsSent_ << " input events\n"
                      << programOutput();
        return false;
    }

    // Waits until a window of the class (e.g. "EDIT") and, unless -1, of the
    // child id has the keys, as a user sees the caret before typing; a
    // failure of the test when none gets them.
    bool waitForFocus(const std::string& windowClass, int id = -1) {
        ProgramIdle idle;
        const auto focused = [&](const ProgramIdle& i) {
            return i.focusClass == windowClass && (id < 0 || i.focusId == id);
        };
        if (waitForIdle(focused, 20s, &idle)) return true;
        ADD_FAILURE() << "no " << windowClass << " got the keys; they are with " << idle.focusClass << " "
                      << idle.focusId << " of \"" << idle.activeTitle << "\"\n"
                      << programOutput();
        return false;
    }

    // Pixels of the active caption colour in the lower half of the frame.
    static int captionPixelsInLowerHalf(const dt::Pixmap& shot) {
        int n = 0;
        for (int y = shot.height() / 2; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.at(x, y) == kActiveCaption) ++n;
        return n;
    }

    // Starts the program (with the document path on its command line, or
    // none) and waits for its first document's paper; the keys then go to
    // the window under the pointer.
    void startShowingTheFirstDocument(dt::Pixmap* shot, const std::string& document = {}) {
        startProgram("sdl", server_.display(), document);
        const auto deadline = test_time::deadlineAfter(30s);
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

    // The input window's drag strip: a column of the caption colour at least
    // 80 pixels high, right of the tool palette. Its top-left pixel is the
    // input window's client origin; (-1, -1) when there is none.
    static dt::Point inputWindowOrigin(const dt::Pixmap& shot) {
        for (int x = 100; x < shot.width(); ++x)
            for (int y = 40; y + 80 < shot.height(); ++y) {
                if (shot.at(x, y) != kActiveCaption || shot.at(x, y - 1) == kActiveCaption) continue;
                int run = 0;
                while (y + run < shot.height() && shot.at(x, y + run) == kActiveCaption) ++run;
                if (run >= 80 && shot.at(x - 1, y + 10) != kActiveCaption) return {x, y};
            }
        return {-1, -1};
    }

    // Whether two pictures agree in every pixel of the rectangle.
    static bool samePixels(const dt::Pixmap& a, const dt::Pixmap& b, const dt::Rect& r) {
        for (int y = std::max(0, r.top); y < std::min(r.bottom, a.height()); ++y)
            for (int x = std::max(0, r.left); x < std::min(r.right, a.width()); ++x)
                if (a.at(x, y) != b.at(x, y)) return false;
        return true;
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

    // Where the X server's pointer is, in the program window's pixels.
    dt::Point serverPointer() {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned mask = 0;
        XQueryPointer(x_, DefaultRootWindow(x_), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        return {rootX - origin_.x, rootY - origin_.y};
    }
    // The pointer moves to the pixel of the program's window; returns once
    // the program has run dry with its pointer where the server's is (there,
    // or where the program put it on taking the move: a snap).
    void movePointer(int x, int y) {
        XTestFakeMotionEvent(x_, -1, origin_.x + x, origin_.y + y, 0);
        XSync(x_, False);
        ProgramIdle idle;
        dt::Point server{x, y};
        const auto followed = [&](const ProgramIdle& i) {
            server = serverPointer();
            return i.x == server.x && i.y == server.y;
        };
        if (!waitForIdle(followed, 20s, &idle))
            ADD_FAILURE() << "the program's pointer stays at " << idle.x << ", " << idle.y
                          << ", the server's is at " << server.x << ", " << server.y << "\n"
                          << programOutput();
    }
    void pressButton(bool down) {
        XTestFakeButtonEvent(x_, 1, down ? True : False, 0);
        XSync(x_, False);
        ++inputsSent_;
        waitUntilTaken();
    }
    // The program stamps a press with the time it takes it, and two presses
    // on one spot within the double-click time (500 ms) make a double click.
    // After a release the program has taken, this pause puts the next press
    // past that time however late the program takes it: a lower bound, which
    // a loaded machine only lengthens.
    static void pastDoubleClickTime() { std::this_thread::sleep_for(600ms); }
    // A click at the pixel of the program's window, taken by the program,
    // and the next press kept from making a double click with it.
    void clickAt(int x, int y) {
        movePointer(x, y);
        pressButton(true);
        pressButton(false);
        pastDoubleClickTime();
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
        pastDoubleClickTime();
    }
    // Types the text with real key presses (digits, '.', '-') into the
    // window with the keys, each taken before the next goes: sent in a burst,
    // a key's release and its next press carry one server time, and the
    // display library takes the pair for an auto-repeat and drops the release.
    void typeText(const std::string& text) {
        for (char c : text) pressKeys({}, c == '.' ? XK_period : c == '-' ? XK_minus : static_cast<KeySym>(c));
    }

    // Opens the menu bar's menu by Alt and its letter, moves the highlight by
    // the arrow key pressed the given times from the first item, and chooses
    // the highlighted item with Enter.
    void chooseByArrows(KeySym menuLetter, KeySym arrow, int presses) {
        pressKeys({XK_Alt_L}, menuLetter);
        for (int k = 0; k < presses; ++k) pressKeys({}, arrow);
        pressKeys({}, XK_Return);
    }

    // Types a file path with real key presses into the window with the
    // keys, each taken before the next goes (as typeText).
    void typePath(const std::string& path) {
        for (char c : path) {
            if (c == '_')
                pressKeys({XK_Shift_L}, XK_minus);
            else
                pressKeys({}, c == '/'   ? XK_slash
                              : c == '.' ? XK_period
                              : c == '-' ? XK_minus
                                         : static_cast<KeySym>(c));
        }
    }

    // In a file dialog (Open or Save As) that is up: Alt+N gives the name
    // field the keys, the path typed replaces what it holds, then Enter,
    // which starts the open or the save that the program may take a while
    // to finish (the caller waits for what it brings).  False when the name
    // field did not get the keys.
    bool enterPathInFileDialog(const std::string& path) {
        pressKeys({XK_Alt_L}, XK_n);
        if (!waitForFocus("EDIT")) return false;
        pressKeys({XK_Control_L}, XK_a);
        typePath(path);
        sendKeys({}, XK_Return);
        return true;
    }

    // Pixels of the box around p (r pixels each way) that differ between the
    // shots; a pixel outside a shot counts as paper.
    static int changedNear(const dt::Pixmap& a, const dt::Pixmap& b, dt::Point p, int r) {
        auto at = [](const dt::Pixmap& s, int x, int y) {
            return x >= 0 && y >= 0 && x < s.width() && y < s.height() ? s.at(x, y) : kDocumentPaper;
        };
        int n = 0;
        for (int y = p.y - r; y <= p.y + r; ++y)
            for (int x = p.x - r; x <= p.x + r; ++x) n += at(a, x, y) != at(b, x, y);
        return n;
    }

    // The box of the pixels of the area that were paper in the earlier shot
    // and are ink now (right and bottom exclusive); an inverted box when none.
    static dt::Rect newInkBox(const dt::Pixmap& now, const dt::Pixmap& earlier, const dt::Rect& area) {
        auto at = [](const dt::Pixmap& s, int x, int y) {
            return x >= 0 && y >= 0 && x < s.width() && y < s.height() ? s.at(x, y) : kDocumentPaper;
        };
        dt::Rect box{area.right, area.bottom, area.left, area.top};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (at(earlier, x, y) == kDocumentPaper && at(now, x, y) != kDocumentPaper) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }

    // A shot once the program has taken every input sent, waits for more and
    // the screen agrees with itself a moment later (every second pixel).
    dt::Pixmap settled() {
        EXPECT_TRUE(waitForIdle([&](const ProgramIdle& i) { return i.inputs >= inputsSent_; }, 120s))
            << programOutput();
        dt::Pixmap previous = grab(), last;
        waitForScreen(
            [&](const dt::Pixmap& p) {
                bool same = p.width() == previous.width() && p.height() == previous.height();
                for (int y = 0; same && y < p.height(); y += 2)
                    for (int x = 0; same && x < p.width(); x += 2) same = p.at(x, y) == previous.at(x, y);
                previous = p;
                return same;
            },
            60s, &last);
        return last;
    }

    // A file dialog (Open or Save As) opened by the keys given: once it is
    // up the name field takes the path typed over what it holds, then Enter.
    // False when no dialog came.
    bool throughFileDialog(const std::function<void()>& openDialog, const std::string& path) {
        const dt::Pixmap quiet = settled();
        openDialog();
        dt::Pixmap shot;
        auto dialogShown = [&](const dt::Pixmap& p) { return changedNear(p, quiet, {512, 384}, 200) > 2000; };
        return waitForScreen(dialogShown, 15s, &shot) && enterPathInFileDialog(path);
    }

    xtest::VirtualServer server_;
    Display* x_ = nullptr;
    Window window_ = 0;
    dt::Point origin_{};
    dt::Size size_{};
};
