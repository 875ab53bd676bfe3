// Choosing the backend, the headless clock and wait, and the beep.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "desktop/backend.h"
#include "desktop/beep.h"
#include "desktop/messages.h"
#include "desktop/window.h"

using namespace desktop;


namespace {

// Sets an environment variable for the life of the object, then restores it.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // getenv hands out a pointer into the environment, which a later setenv may change, so the
        // old value is copied. A variable that was unset leaves old_ empty, which is not the same
        // as one set to "".
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value stands for an unset variable.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(BackendTest, TheEnvironmentChoosesTheBackend) {
    struct Case {
        const char* backend;
        const char* display;
        BackendKind expected;
    };
    // A known backend name wins over DISPLAY: "headless" with ":0" stays headless, and "sdl" needs
    // no display. Without a name the display decides, and an empty DISPLAY counts as none.
    const Case cases[] = {
        {"headless", ":0", BackendKind::headless}, {"sdl", nullptr, BackendKind::sdl},
        {nullptr, ":0", BackendKind::sdl},         {nullptr, nullptr, BackendKind::headless},
        {nullptr, "", BackendKind::headless},      {"something else", nullptr, BackendKind::headless},
    };
    for (const Case& c : cases) {
        // Both objects end with the loop's body, so each row starts from the environment the test
        // was given.
        EnvVar b("LUMBRIX_BACKEND", c.backend);
        EnvVar d("DISPLAY", c.display);
        EXPECT_EQ(backendFromEnvironment(), c.expected)
            << (c.backend ? c.backend : "(unset)") << " / " << (c.display ? c.display : "(unset)");
    }
}

TEST(BackendTest, ADisplayThatCannotOpenFallsBackToHeadless) {
    EnvVar d("DISPLAY", ":65000");  // no such X server
    // With WAYLAND_DISPLAY set, a window could still open there and the fallback would not be
    // seen.
    EnvVar w("WAYLAND_DISPLAY", nullptr);
    // False reports the fallback, yet a headless desktop of the asked size is running, so it still
    // has to be stopped.
    EXPECT_FALSE(startDesktop(BackendKind::sdl, {200, 100}));
    EXPECT_EQ(currentBackendKind(), BackendKind::headless);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 200);
    stopDesktop();
}

TEST(BackendTest, HeadlessScreenSize) {
    ASSERT_TRUE(startDesktop(BackendKind::headless, {321, 123}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 321);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 123);
    Rect r;
    GetWindowRect(GetDesktopWindow(), &r);
    EXPECT_EQ(r, (Rect{0, 0, 321, 123}));
    // Starting again without a stop replaces the 321 x 123 screen; with no size given it is 1280 x
    // 1024.
    ASSERT_TRUE(startDesktop(BackendKind::headless));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    stopDesktop();
}

TEST(BackendTest, HeadlessWaitsJumpTheClockInsteadOfSleeping) {
    startDesktop(BackendKind::headless, {100, 100});
    std::uint32_t start = GetTickCount();
    Sleep(60000);
    EXPECT_GE(GetTickCount() - start, 60000u);
    // The clock is read before the timer is set: the timer is due 5000 ms
    // after it was set, and the real clock may move on between the two calls.
    std::uint32_t before = GetTickCount();
    UINT id = SetTimer(nullptr, 0, 5000, nullptr);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, id);
    EXPECT_GE(GetTickCount() - before, 5000u);
    stopDesktop();
}

TEST(BackendTest, AnIdleHandlerFeedsAWaitThatNothingElseCouldEnd) {
    startDesktop(BackendKind::headless, {100, 100});
    int calls = 0;
    setHeadlessIdleHandler([&] {
        ++calls;
        PostQuitMessage(3);
        return true;
    });
    MSG m;
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(calls, 1);
    // The handler holds a reference to the local calls, so it is taken out before the test
    // returns.
    setHeadlessIdleHandler(nullptr);
    stopDesktop();
}

TEST(BackendDeathTest, AHeadlessWaitForeverAbortsInsteadOfHanging) {
    // The threadsafe style runs the test program afresh for the child, instead of going on from a
    // fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            startDesktop(BackendKind::headless, {100, 100});
            MSG m;
            GetMessage(&m, nullptr, 0, 0);
        },
        "can never come");
}

TEST(BackendTest, BeepsAreRecordedWithinTheToneRange) {
    startDesktop(BackendKind::headless, {100, 100});
    // The log outlives a single test, so it is emptied before counting.
    clearBeepLog();
    EXPECT_TRUE(Beep(700, 30));
    EXPECT_TRUE(Beep(37, 1));
    // 37 and 32767 are the inclusive bounds; a tone outside them returns false and leaves no
    // record.
    EXPECT_FALSE(Beep(36, 10));
    EXPECT_FALSE(Beep(32768, 10));
    EXPECT_TRUE(Beep(32767, 5));
    EXPECT_EQ(beepLog(), (std::vector<BeepRecord>{{700, 30}, {37, 1}, {32767, 5}}));
    clearBeepLog();
    EXPECT_TRUE(beepLog().empty());
    stopDesktop();
}

}  // namespace
