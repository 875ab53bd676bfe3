// The drawing surface and the child table: device-context sharing, the
// inclusive fills and exclusive hit tests, pen restoring, and the routing of
// clicks to children with the owner's notifications.
#include <utility>
#include <vector>

#include "support/stepped_clock.h"
#include "ui/controls/draw_surface.h"
#include "ui/controls/simple_controls.h"
#include "ui_fixture.h"

using namespace desktop;
using namespace ui_test;

namespace {

class SurfaceTest : public WindowTest {};

// A child that fills its rectangle black and counts its clicks.
class ProbeControl : public SurfaceWControl {
public:
    explicit ProbeControl(HWND w, bool answer = true) : answer(answer) { init(w); }
    void redraw(bool) override {
        ++redraws;
        beginDraw();
        const Rect r{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        FillRect(drawingDC(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        endDraw();
    }
    bool click(bool, int, int) override {
        ++clicks;
        return answer;
    }
    WControl* clone() override { return nullptr; }
    bool answer;
    int clicks = 0, redraws = 0;
};

// A container that records what its owner is told.
class RecordingSurface : public ChildSurface {
public:
    bool notify(int id, int code) override {
        calls.emplace_back(id, code);
        return accept;
    }
    std::vector<std::pair<int, int>> calls;
    bool accept = true;
};

TEST_F(SurfaceTest, EraseFillsRightAndBottomInclusiveWhileHitTestsExcludeThem) {
    fillBlack({0, 0, 40, 40});
    DrawSurface s;
    s.init(window);
    s.beginDraw();
    s.eraseRect({10, 10, 20, 20});
    s.endDraw();
    const auto img = shot("erase_rect");
    ASSERT_GE(img.size(), 40u);
    for (int v : {10, 15, 20}) {
        EXPECT_EQ(img[15][v], kWhite) << "x " << v;
        EXPECT_EQ(img[v][15], kWhite) << "y " << v;
    }
    for (int v : {9, 21}) {
        EXPECT_EQ(img[15][v], kBlack) << "x " << v;
        EXPECT_EQ(img[v][15], kBlack) << "y " << v;
    }
    EXPECT_FALSE(DrawSurface::hitTest({20, 15}, {10, 10, 20, 20}));
    EXPECT_FALSE(DrawSurface::hitTest({15, 20}, {10, 10, 20, 20}));
    EXPECT_TRUE(DrawSurface::hitTest({10, 10}, {10, 10, 20, 20}));
    EXPECT_TRUE(DrawSurface::hitTest({19, 19}, {10, 10, 20, 20}));
}

TEST_F(SurfaceTest, NestedSurfacesOfOneWindowShareOneDeviceContext) {
    DrawSurface outer, inner;
    outer.init(window);
    inner.init(window);
    outer.beginDraw();
    outer.beginDraw();  // nesting costs only a count
    EXPECT_EQ(deviceContextCacheCount(), 1);
    outer.selectPen(kPenBlack, 1, kPenSolid);
    HGDIOBJ outerPen = GetCurrentObject(outer.drawingDC(), OBJ_PEN);
    inner.beginDraw();
    EXPECT_EQ(inner.drawingDC(), outer.drawingDC());
    EXPECT_FALSE(inner.ownsDC);
    inner.selectPen(kPenWhite, 3, kPenSolid);
    EXPECT_NE(GetCurrentObject(outer.drawingDC(), OBJ_PEN), outerPen);
    inner.endDraw();
    // The inner release gives the outer surface its pen back and the device
    // context stays valid.
    EXPECT_EQ(GetCurrentObject(outer.drawingDC(), OBJ_PEN), outerPen);
    EXPECT_EQ(deviceContextCacheCount(), 1);
    outer.moveTo(0, 5);
    outer.lineTo(10, 5);
    outer.endDraw();
    EXPECT_NE(outer.drawingDC(), nullptr);
    outer.endDraw();
    EXPECT_EQ(outer.drawingDC(), nullptr);
    EXPECT_EQ(deviceContextCacheCount(), 0);
    const auto img = shot("nested_surfaces");
    EXPECT_EQ(img[5][4], kBlack);
}

TEST_F(SurfaceTest, UnknownNegativeColourCodeKeepsThePenAndAWindowlessSurfaceUsesTheDisplay) {
    DrawSurface s;
    s.init(window);
    s.beginDraw();
    s.selectPen(kPenDarkGrey, 0, kPenSolid);
    HGDIOBJ pen = GetCurrentObject(s.drawingDC(), OBJ_PEN);
    s.selectPen(-6, 1, kPenSolid);
    EXPECT_EQ(GetCurrentObject(s.drawingDC(), OBJ_PEN), pen);
    s.endDraw();

    DrawSurface display;
    display.init(nullptr);
    display.beginDraw();
    EXPECT_NE(display.memoryDC(), nullptr);
    EXPECT_EQ(display.drawingDC(), display.memoryDC());
    display.endDraw();
    EXPECT_EQ(display.memoryDC(), nullptr);
    EXPECT_EQ(deviceContextCacheCount(), 0);
}

TEST_F(SurfaceTest, TrackingEndsOutsideAtOnceAndInsideAtTheRelease) {
    DrawSurface s;
    s.init(window);
    const RectI box{10, 10, 50, 50};
    releaseAt(20, 20);
    EXPECT_TRUE(s.trackInside(box));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));  // taken by the loop
    releaseAt(60, 20);
    EXPECT_FALSE(s.trackInside(box));
    EXPECT_TRUE(PeekMessage(&m, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));  // never waited for
}

// A surface that counts its tracking steps and lets the button go after a
// number of them.
class HeldPressSurface : public DrawSurface {
public:
    void trackHook(desktop::Point) override {
        times.push_back(desktop::GetTickCount());
        if (static_cast<int>(times.size()) == steps) desktop::PostMessage(window, desktop::WM_LBUTTONUP, 0, 0);
    }
    std::vector<std::uint32_t> times;
    int steps = 0;
};

TEST_F(SurfaceTest, AHeldButtonIsFollowedWithARestBetweenReads) {
    // On a clock that moves only while the layer rests, every step of the
    // tracking loop after the first comes a rest later: a held press leaves
    // the processor free instead of reading the cursor without pause.
    const test_time::SteppedDesktopClock clock;
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside" : "anywhere");
        HeldPressSurface s;
        s.init(window);
        s.steps = 25;
        EXPECT_TRUE(inside ? s.trackInside({0, 0, 1000, 1000}) : s.trackAnywhere());
        ASSERT_EQ(s.times.size(), 25u);
        for (std::size_t k = 1; k < s.times.size(); ++k)
            EXPECT_GE(s.times[k] - s.times[k - 1], kTrackPollMillis) << "step " << k;
    }
}

TEST_F(SurfaceTest, ChildLookupsSkipSpacersAndTakeTheFirstOfSharedIds) {
    RecordingSurface table;
    table.init(window);
    auto* spacer = new ProbeControl(window);
    auto* a = new ProbeControl(window);
    auto* b = new ProbeControl(window);
    auto* last = new ProbeControl(window);
    table.addChildEntry(kKindSpacer, 0, {0, 0, 5, 5}, spacer);
    table.addChildEntry(kKindStateButton, 7, {10, 0, 20, 10}, a);
    table.addChildEntry(kKindStateButton, 7, {30, 0, 40, 10}, b);
    table.addChildEntry(kKindText, 9, {50, 0, 60, 10}, last);
    EXPECT_EQ(table.findChild(0), nullptr);
    EXPECT_EQ(table.indexOf(0), -1);
    EXPECT_EQ(table.findChild(7), a);
    EXPECT_EQ(table.idOf(b), 7);
    EXPECT_EQ(table.nextChild(9), nullptr);
    EXPECT_EQ(table.nextChild(7), b);
    table.redrawChild(false, 7);
    EXPECT_EQ(a->redraws, 1);
    EXPECT_EQ(b->redraws, 1);
    EXPECT_EQ(last->redraws, 0);

    table.moveChildrenTo(5, 5);
    table.moveChildrenTo(5, 5);
    EXPECT_EQ(a->rect.left, 15);
    EXPECT_EQ(a->rect.top, 5);
    table.resetChildOffset();
    EXPECT_EQ(a->rect.left, 10);
    EXPECT_EQ(a->rect.top, 0);
}

TEST_F(SurfaceTest, ClicksAskTheOwnerAndDoubleClicksNeverReachTheChild) {
    RecordingSurface table;
    table.init(window);
    auto* taker = new ProbeControl(window, true);
    auto* refuser = new ProbeControl(window, false);
    auto* off = new ProbeControl(window, true);
    table.addChildEntry(kKindStateButton, 1, {0, 0, 10, 10}, taker);
    table.addChildEntry(kKindStateButton, 2, {20, 0, 30, 10}, refuser);
    table.addChildEntry(kKindStateButton, 3, {40, 0, 50, 10}, off);
    off->disable(false);

    struct Case {
        bool doubleClick;
        int x;
        std::vector<std::pair<int, int>> calls;
    };
    const std::vector<Case> cases = {
        {false, 5, {{1, 1}, {1, 2}}},
        {true, 5, {{1, 3}, {1, 4}}},
        {false, 25, {{2, 1}, {2, 5}}},
        {false, 45, {}},  // disabled: a beep, the owner is not asked
        {false, 100, {}},
    };
    for (const Case& c : cases) {
        table.calls.clear();
        table.click(c.doubleClick, c.x, 5);
        EXPECT_EQ(table.calls, c.calls) << "x " << c.x << " double " << c.doubleClick;
    }
    EXPECT_EQ(taker->clicks, 1);  // the double click never called it
    EXPECT_EQ(off->clicks, 0);
    table.accept = false;
    table.click(false, 5, 5);
    EXPECT_EQ(taker->clicks, 1);
}

}  // namespace
