// The headless backend: the screen lives in memory, input comes only from
// injection, and the clock jumps over waits instead of sleeping.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "desktop/backend.h"
#include "desktop/win_internal.h"

namespace desktop {

namespace {

// Time is the real steady clock plus the milliseconds that wait and sleep were asked for, so a
// timed wait returns at once yet ticks counts it as elapsed. A wait without a limit has no event
// source to end it, so it turns to one handler shared by the whole process and aborts when that
// brings nothing. open must run before ticks, since it sets the start of the clock and clears the
// skipped time.
constexpr Size kDefaultScreen{1280, 1024};

std::function<bool()>& idleHandler() {
    static std::function<bool()> handler;
    return handler;
}

class HeadlessBackend final : public Backend {
public:
    BackendKind kind() const override { return BackendKind::headless; }

    bool open(Size requested) override {
        size_ = (requested.cx > 0 && requested.cy > 0) ? requested : kDefaultScreen;
        start_ = std::chrono::steady_clock::now();
        skipped_ = 0;
        return true;
    }

    Size screenSize() const override { return size_; }
    void pump() override {}

    void wait(int timeoutMs) override {
        if (timeoutMs >= 0) {
            skipped_ += static_cast<std::uint32_t>(timeoutMs);
            return;
        }
        // An unset handler is tested first because calling an empty std::function throws. True
        // sends the caller back to look for work; false falls through to the abort, so a hang
        // shows up as a failure.
        if (idleHandler() && idleHandler()()) return;
        std::fprintf(stderr,
                     "desktop: waiting for a message that can never come (headless: no input, "
                     "no timer, nothing to paint)\n");
        std::abort();
    }

    void present(const Pixmap&) override {}

    std::uint32_t ticks() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                        start_)
                      .count();
        // Unsigned arithmetic wraps at 2^32 ms. After 5 ms of real time and wait(100) this gives
        // 105.
        return static_cast<std::uint32_t>(ms) + skipped_;
    }

    void sleep(std::uint32_t ms) override { skipped_ += ms; }
    void warpCursor(Point) override {}
    void showCursor(HCURSOR, bool) override {}
    void beep(unsigned, unsigned) override {}
    void resize(Size size) override {
        if (size.cx <= 0 || size.cy <= 0) return;
        size_ = size;
        resizeScreen(size_);
    }

private:
    Size size_;
    std::chrono::steady_clock::time_point start_;
    std::uint32_t skipped_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

void setHeadlessIdleHandler(std::function<bool()> handler) { idleHandler() = std::move(handler); }

}  // namespace desktop
