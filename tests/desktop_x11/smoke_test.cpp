// The SDL2 backend in a real X server: the test starts its own Xvfb on a free
// display, opens the desktop layer's window there, presses a real X11 key and
// clicks through XTest, and reads the screen back to compare it with what the
// headless backend renders for the same drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/backend.h"
#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/gdi_objects.h"
#include "desktop/input.h"
#include "desktop/messages.h"
#include "desktop/png.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "desktop/control_gallery.h"
#include "desktop_x11/fixture_shot.h"
#include "support/pil_images.h"
#include "support/png_folder.h"
#include "support/virtual_x_server.h"

// Xlib last: its macros (None, Bool, Status...) must not meet the headers above.
#include "support/x_screen.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace dt = desktop;


namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// What the test window draws: known shapes in known colours.
dt::LRESULT sceneProc(dt::HWND hwnd, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    if (message == dt::WM_PAINT) {
        dt::PAINTSTRUCT ps;
        dt::HDC dc = dt::BeginPaint(hwnd, &ps);
        dt::Rect all;
        dt::GetClientRect(hwnd, &all);
        dt::HBRUSH white = dt::CreateSolidBrush(dt::rgb(255, 255, 255));
        dt::FillRect(dc, &all, white);
        dt::HBRUSH blue = dt::CreateSolidBrush(dt::rgb(0, 0, 200));
        dt::Rect box{20, 20, 120, 90};
        dt::FillRect(dc, &box, blue);
        dt::HPEN red = dt::CreatePen(dt::PS_SOLID, 1, dt::rgb(255, 0, 0));
        dt::HGDIOBJ oldPen = dt::SelectObject(dc, static_cast<dt::HGDIOBJ>(red));
        dt::MoveToEx(dc, 0, 0, nullptr);
        dt::LineTo(dc, 200, 150);
        dt::HBRUSH green = dt::CreateSolidBrush(dt::rgb(0, 160, 0));
        dt::HGDIOBJ oldBrush = dt::SelectObject(dc, static_cast<dt::HGDIOBJ>(green));
        dt::Ellipse(dc, 150, 30, 260, 120);
        const dt::Point tri[] = {{40, 200}, {140, 130}, {200, 220}};
        dt::Polygon(dc, tri, 3);
        dt::SelectObject(dc, oldBrush);
        dt::SelectObject(dc, oldPen);
        dt::DeleteObject(red);
        dt::DeleteObject(green);
        dt::DeleteObject(blue);
        dt::DeleteObject(white);
        dt::EndPaint(hwnd, &ps);
        return 0;
    }
    return dt::DefWindowProc(hwnd, message, wParam, lParam);
}

// Opens the scene window covering the screen and paints it.
dt::HWND openScene() {
    dt::WNDCLASS wc;
    wc.lpfnWndProc = sceneProc;
    wc.style = dt::CS_DBLCLKS;
    wc.lpszClassName = "Scene";
    dt::RegisterClass(&wc);
    dt::HWND w = dt::CreateWindow("Scene", "", dt::WS_POPUP | dt::WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    dt::SetFocus(w);
    dt::UpdateWindow(w);
    return w;
}

// Takes the messages that arrive until 'done' says so (or, without it,
// within the time; with it the time is a backstop that scales with the
// machine), translating key downs and painting.
std::vector<dt::MSG> collect(std::chrono::milliseconds limit,
                             const std::function<bool(const dt::MSG&)>& done = nullptr) {
    std::vector<dt::MSG> got;
    auto deadline = std::chrono::steady_clock::now() + (done ? test_time::backstop(limit) : limit);
    while (std::chrono::steady_clock::now() < deadline) {
        dt::MSG m;
        if (!dt::PeekMessage(&m, nullptr, 0, 0, dt::PM_REMOVE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        dt::TranslateMessage(&m);
        if (m.message == dt::WM_PAINT)
            dt::DispatchMessage(&m);
        else
            got.push_back(m);
        if (done && done(m)) break;
    }
    return got;
}

class X11SmokeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!xtest::VirtualServer::available()) return;  // each test skips
        server_ = new xtest::VirtualServer;
        ASSERT_TRUE(server_->start()) << "Xvfb did not start";
        server_->exportDisplay();
    }
    static void TearDownTestSuite() {
        dt::stopDesktop();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
        x_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(x_, nullptr);
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_, &event, &error, &major, &minor));
        ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {width_, height_}));
        ASSERT_EQ(dt::currentBackendKind(), dt::BackendKind::sdl);
    }
    void TearDown() override {
        dt::stopDesktop();
        if (x_) XCloseDisplay(x_);
    }

    // Where the backend's window sits on the X screen (a mapped child of the root of our size).
    bool findWindow(int* x, int* y) {
        xtest::TopWindow top;
        if (!xtest::findTopWindow(
                x_, [this](int w, int h) { return w == width_ && h == height_; }, &top))
            return false;
        *x = top.x;
        *y = top.y;
        return true;
    }

    // Waits (pumping messages) until the window is on the X screen.
    bool waitForWindow(int* x, int* y) {
        const auto deadline = test_time::deadlineAfter(std::chrono::seconds(20));
        do {
            collect(std::chrono::milliseconds(100));
            if (findWindow(x, y)) return true;
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // The X screen's pixels where the window is.
    dt::Pixmap grab(int wx, int wy) { return xtest::grabScreen(x_, wx, wy, width_, height_); }

    static xtest::VirtualServer* server_;
    Display* x_ = nullptr;
    int width_ = kWidth;  // the screen the backend opens
    int height_ = kHeight;
};

xtest::VirtualServer* X11SmokeTest::server_ = nullptr;

TEST_F(X11SmokeTest, ARealKeyPressArrivesAsKeyDownAndCharacter) {
    dt::HWND w = openScene();
    int wx = 0, wy = 0;
    ASSERT_TRUE(waitForWindow(&wx, &wy));
    // The pointer over the window gives it the keyboard under the default focus.
    XTestFakeMotionEvent(x_, -1, wx + 10, wy + 10, 0);
    XSetInputFocus(x_, PointerRoot, RevertToPointerRoot, CurrentTime);
    KeyCode a = XKeysymToKeycode(x_, XK_a);
    KeyCode b = XKeysymToKeycode(x_, XK_b);
    KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
    // A busy machine may map the window late: the presses are sent again until they arrive.
    auto shiftReleased = [](const dt::MSG& m) { return m.message == dt::WM_KEYUP && m.wParam == dt::VK_SHIFT; };
    std::vector<dt::MSG> got;
    for (int attempt = 0; attempt < 5 && std::none_of(got.begin(), got.end(), shiftReleased); ++attempt) {
        XTestFakeKeyEvent(x_, a, True, 0);
        XTestFakeKeyEvent(x_, a, False, 0);
        XTestFakeKeyEvent(x_, shift, True, 0);
        XTestFakeKeyEvent(x_, b, True, 0);
        XTestFakeKeyEvent(x_, b, False, 0);
        XTestFakeKeyEvent(x_, shift, False, 0);
        XSync(x_, False);
        got = collect(std::chrono::seconds(4), shiftReleased);
    }
    std::vector<std::pair<dt::UINT, dt::WPARAM>> keys;
    for (const dt::MSG& m : got)
        if (m.hwnd == w && (m.message == dt::WM_KEYDOWN || m.message == dt::WM_CHAR))
            keys.emplace_back(m.message, m.wParam);
    std::vector<std::pair<dt::UINT, dt::WPARAM>> want{{dt::WM_KEYDOWN, 'A'},
                                                      {dt::WM_CHAR, 'a'},
                                                      {dt::WM_KEYDOWN, dt::VK_SHIFT},
                                                      {dt::WM_KEYDOWN, 'B'},
                                                      {dt::WM_CHAR, 'B'}};
    EXPECT_EQ(keys, want);
}

// The threads of this process, as the kernel lists them.
std::size_t threadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The real window starts no threads of its own: the picture goes to the X
// server as an image, not through an OpenGL context, whose software
// rasteriser keeps a pool of idle threads until the process ends (threads the
// leak checker must stop at exit, one per core).
TEST_F(X11SmokeTest, TheRealWindowStartsNoThreads) {
    openScene();
    int wx = 0, wy = 0;
    ASSERT_TRUE(waitForWindow(&wx, &wy));
    dt::presentNow();
    EXPECT_EQ(threadCount(), 1u);
}

TEST_F(X11SmokeTest, ARealClickArrivesAtTheWindowUnderIt) {
    dt::HWND w = openScene();
    int wx = 0, wy = 0;
    ASSERT_TRUE(waitForWindow(&wx, &wy));
    XSetInputFocus(x_, PointerRoot, RevertToPointerRoot, CurrentTime);
    // A busy machine may map the window late: the click is made again until it arrives.
    std::vector<dt::MSG> got;
    for (int attempt = 0; attempt < 5 && (got.empty() || got.back().message != dt::WM_LBUTTONUP); ++attempt) {
        XTestFakeMotionEvent(x_, -1, wx + 70, wy + 50, 0);
        XTestFakeMotionEvent(x_, -1, wx + 77, wy + 55, 0);
        XSync(x_, False);
        // The pointer is in before the button goes down.
        collect(std::chrono::seconds(4), [](const dt::MSG& m) {
            return m.message == dt::WM_MOUSEMOVE && m.lParam == dt::MAKELPARAM(77, 55);
        });
        XTestFakeButtonEvent(x_, 1, True, 0);
        XTestFakeButtonEvent(x_, 1, False, 0);
        XSync(x_, False);
        got = collect(std::chrono::seconds(4), [](const dt::MSG& m) { return m.message == dt::WM_LBUTTONUP; });
    }
    ASSERT_FALSE(got.empty());
    const dt::MSG& up = got.back();
    ASSERT_EQ(up.message, dt::WM_LBUTTONUP);
    EXPECT_EQ(up.hwnd, w);
    EXPECT_EQ(up.lParam, dt::MAKELPARAM(77, 55));
}

TEST_F(X11SmokeTest, TheRealScreenShowsWhatTheHeadlessBackendRenders) {
    openScene();
    int wx = 0, wy = 0;
    ASSERT_TRUE(waitForWindow(&wx, &wy));
    dt::Pixmap real;
    // The server shows the frame once it has processed the window's drawing requests.
    const auto deadline = test_time::deadlineAfter(std::chrono::seconds(10));
    dt::Pixmap ours;
    ASSERT_TRUE(dt::captureScreen(&ours));
    do {
        dt::presentNow();
        XSync(x_, False);
        real = grab(wx, wy);
        if (real.at(60, 50) == ours.at(60, 50) && real.at(200, 75) == ours.at(200, 75)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);

    // The same scene under the headless backend.
    dt::stopDesktop();
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {kWidth, kHeight}));
    openScene();
    dt::Pixmap headless;
    ASSERT_TRUE(dt::captureScreen(&headless));
    // The drawing really is there: a few pixels of each shape.
    EXPECT_EQ(headless.at(60, 50), 0x000000C8u);   // blue box
    EXPECT_EQ(headless.at(200, 75), 0x0000A000u);  // green ellipse
    EXPECT_EQ(headless.at(100, 75), 0x00FF0000u);  // on the red line y = 0.75 x
    EXPECT_EQ(headless.at(300, 10), 0x00FFFFFFu);  // background

    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (real.at(x, y) != headless.at(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    if (differing) {
        dt::writePng(real, ::testing::TempDir() + "/x11_real.png");
        dt::writePng(headless, ::testing::TempDir() + "/x11_headless.png");
    }
}

// The dialog with every standard control, shown in the real X window: the
// server shows what the headless backend renders, pixel for pixel.
TEST_F(X11SmokeTest, TheControlsDialogLooksTheSameOnTheRealScreen) {
    // A screen large enough for the dialog (one X server serves the whole suite).
    dt::stopDesktop();
    width_ = 560;
    height_ = 400;
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {width_, height_}));
    dt::HWND dlg = control_gallery::open();
    ASSERT_NE(dlg, nullptr);
    int wx = 0, wy = 0;
    ASSERT_TRUE(waitForWindow(&wx, &wy));
    dt::Pixmap ours;
    ASSERT_TRUE(dt::captureScreen(&ours));
    const dt::Rect ok = control_gallery::placeOf(dlg, dt::IDOK);
    dt::Rect frame;
    dt::GetWindowRect(dlg, &frame);
    const int okX = frame.left + ok.left + 1, okY = frame.top + ok.top + 5;  // the light edge of OK
    dt::Pixmap real;
    const auto deadline = test_time::deadlineAfter(std::chrono::seconds(10));
    do {
        dt::presentNow();
        XSync(x_, False);
        real = grab(wx, wy);
        if (real.at(okX, okY) == ours.at(okX, okY) &&
            real.at(frame.left + 2, frame.bottom - 3) == ours.at(frame.left + 2, frame.bottom - 3))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        collect(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(real.at(okX, okY), 0x00FFFFFFu);

    dt::stopDesktop();
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {width_, height_}));
    ASSERT_NE(control_gallery::open(), nullptr);
    dt::Pixmap headless;
    ASSERT_TRUE(dt::captureScreen(&headless));
    int differing = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (real.at(x, y) != headless.at(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    const std::string folder = pngFolder();
    dt::writePng(real, folder + "/dialog_controls_x11.png");
    dt::writePng(headless, folder + "/dialog_controls_x11_headless.png");
}

// The dialog manager's fixture dialog, driven by clicks and keys, shown in
// the real X window: the server shows what the headless backend renders.
TEST_F(X11SmokeTest, TheFixtureDialogLooksTheSameOnTheRealScreen) {
    dt::stopDesktop();
    width_ = 600;  // within the suite's 640 x 480 server
    height_ = 440;
    // The headless picture first: the real screen is then awaited until it
    // shows the same (a busy machine may present the dialog in steps).
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::headless, {width_, height_}));
    dt::Pixmap headless;
    fixture_shot::runFixture([&] { ASSERT_TRUE(dt::captureScreen(&headless)); });
    const dt::Rect d = fixture_shot::places().dialog;
    dt::stopDesktop();
    const auto differingPixels = [&](const dt::Pixmap& real) {
        int differing = 0;
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.left; x < d.right; ++x)
                if (real.at(x, y) != headless.at(x, y)) ++differing;
        return differing;
    };
    ASSERT_TRUE(dt::startDesktop(dt::BackendKind::sdl, {width_, height_}));
    dt::Pixmap real;
    int differing = -1;
    fixture_shot::runFixture([&] {
        // Inside the dialog's loop: wait without taking its messages.
        int wx = 0, wy = 0;
        bool found = false;
        const auto deadline = test_time::deadlineAfter(std::chrono::seconds(20));
        while (!found && std::chrono::steady_clock::now() < deadline) {
            dt::presentNow();
            XSync(x_, False);
            found = findWindow(&wx, &wy);
            if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(found);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            dt::presentNow();
            XSync(x_, False);
            real = grab(wx, wy);
            differing = differingPixels(real);
        } while (differing != 0 && std::chrono::steady_clock::now() < deadline);
    });
    EXPECT_EQ(d, fixture_shot::places().dialog);
    EXPECT_EQ(differing, 0);
    const std::string folder = pngFolder();
    dt::writePng(real, folder + "/fixture_dialog_x11.png");
    dt::writePng(headless, folder + "/fixture_dialog_x11_headless.png");
}

// A cursor the program sets is the cursor the X server shows over the
// window: the resource's picture, pixel for pixel, with its hot spot.
TEST_F(X11SmokeTest, TheWindowShowsTheProgramsCursor) {
    int fixes = 0, fixesError = 0;
    ASSERT_TRUE(XFixesQueryExtension(x_, &fixes, &fixesError));
    const std::string path = std::string(LUMBRIX_SOURCE_DIR) + "/resources/cursors/307.xpm";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    dt::addResource(dt::kResCursor, 307, text.str());
    int w = 0, h = 0;
    const std::vector<std::uint32_t> want = pil::decodeImageArgb(path, &w, &h);
    ASSERT_EQ(want.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h));

    openScene();
    int wx = 0, wy = 0;
    ASSERT_TRUE(waitForWindow(&wx, &wy));
    XTestFakeMotionEvent(x_, -1, wx + 60, wy + 50, 0);
    XSync(x_, False);
    dt::SetCursor(dt::LoadCursor(307));
    // The server shows the new cursor once it has taken SDL's requests.
    XFixesCursorImage* shown = nullptr;
    const auto deadline = test_time::deadlineAfter(std::chrono::seconds(10));
    do {
        collect(std::chrono::milliseconds(20));
        XSync(x_, False);
        if (shown) XFree(shown);
        shown = XFixesGetCursorImage(x_);
    } while ((!shown || shown->width != w || shown->height != h || shown->xhot != 15) &&
             std::chrono::steady_clock::now() < deadline);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width, w);
    ASSERT_EQ(shown->height, h);
    EXPECT_EQ(shown->xhot, 15);
    EXPECT_EQ(shown->yhot, 15);
    int wrong = 0;
    for (int i = 0; i < w * h; ++i) {
        const auto got = static_cast<std::uint32_t>(shown->pixels[i]);
        const std::uint32_t expected = want[static_cast<std::size_t>(i)];
        if ((expected >> 24) == 0 ? (got >> 24) != 0 : got != expected) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    XFree(shown);
    dt::clearResources();
}

// Restores the server's US layout when a test that changed it ends.
struct LayoutRestorer {
    ~LayoutRestorer() { std::system("setxkbmap us"); }
};

// On a German keyboard the characters typed are those of the German layout
// (the Z key where a US keyboard has Y, "/" on Shift+7, "+" on a key of its
// own), and the letter keys still arrive as the key codes of their letters,
// so shortcuts by letter keep working.
TEST_F(X11SmokeTest, TypedTextFollowsTheServersKeyboardLayout) {
    LayoutRestorer restore;
    ASSERT_EQ(std::system("setxkbmap de"), 0);
    dt::HWND w = openScene();
    int wx = 0, wy = 0;
    ASSERT_TRUE(waitForWindow(&wx, &wy));
    XTestFakeMotionEvent(x_, -1, wx + 10, wy + 10, 0);
    XSetInputFocus(x_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(x_, False);
    const std::string typed = "1,5z/+";
    auto lastCharacter = [](const dt::MSG& m) { return m.message == dt::WM_CHAR && m.wParam == '+'; };
    std::vector<dt::MSG> got;
    // A busy machine may map the window or the new layout late: the text is
    // typed again until its last character arrives.
    for (int attempt = 0; attempt < 5 && std::none_of(got.begin(), got.end(), lastCharacter); ++attempt) {
        ASSERT_EQ(std::system(("xdotool type --delay 30 '" + typed + "'").c_str()), 0);
        got = collect(std::chrono::seconds(4), lastCharacter);
    }
    std::string chars;
    bool zKey = false;
    for (const dt::MSG& m : got) {
        if (m.hwnd != w) continue;
        if (m.message == dt::WM_CHAR) chars += static_cast<char>(m.wParam);
        if (m.message == dt::WM_KEYDOWN && m.wParam == 'Z') zKey = true;
    }
    EXPECT_EQ(chars, typed);
    EXPECT_TRUE(zKey);
}

}  // namespace
