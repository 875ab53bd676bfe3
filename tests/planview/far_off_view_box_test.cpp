// Device boxes of places far beyond the view: an item reaching far off notes
// the box of the view it crosses for repair, and a zoom rectangle whose corner
// lies far off zooms out to take it in. Their pixel positions come as the
// ends of the int range; what is added to them stops there.
#include <gtest/gtest.h>

#include <climits>

#include "database/document_record.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "planview/erase_repair.h"
#include "planview/planview_fixture.h"
#include "planview/view_navigation.h"
#include "records/item_records.h"

using namespace desktop;

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
// The scroll bars the paper stops short of (as viewPaperRect cuts it).
constexpr int kScrollBars = 18;

LRESULT viewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A plan view window of 600 x 400 pixels of paper at ten pixels a metre.
class FarOffRepairTest : public PlanViewTest {
protected:
    void SetUp() override {
        PlanViewTest::SetUp();
        setPlanScale(10.0, kHeight + kScrollBars, kWidth + kScrollBars);
        ASSERT_TRUE(startDesktop(BackendKind::headless, {800, 600}));
        WNDCLASS wc;
        wc.lpfnWndProc = viewProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "FarOffRepairTest";
        RegisterClass(&wc);
        window_ = CreateWindow("FarOffRepairTest", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth + kScrollBars,
                               kHeight + kScrollBars, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window_);
        ASSERT_EQ(selectDrawTarget(window_, 0), 0);
    }
    void TearDown() override {
        selectDrawTarget(nullptr, -1);
        if (window_) DestroyWindow(window_);
        stopDesktop();
        PlanViewTest::TearDown();
    }
    HWND window_ = nullptr;
};

// An erased line running from far off the left edge into the view: the box
// noted for repair is the line's pixels widened by its reach (pen, markers
// and one pixel: 8 for a pen of 1), cut at the paper's left edge.
TEST_F(FarOffRepairTest, ALineFromFarOffNotesTheBoxItCrossesOnThePaper) {
    LineItem line;
    line.header.kind = Kind::Line;
    line.header.state = StateNormal;
    line.props.penWidth = 1;
    struct Case {
        const char* name;
        Point3D start;
        Rect box;
    } cases[] = {
        {"from far left", {-1e12, 20, 0}, {0, 0, 0, 0}},
        {"from far above", {30, 1e12, 0}, {0, 0, 0, 0}},
    };
    const Point end = worldToDevice(30, 20);
    ASSERT_EQ(end.x, 310);
    cases[0].box = {0, end.y - 8, end.x + 9, end.y + 9};
    cases[1].box = {end.x - 8, 0, end.x + 9, end.y + 9};
    for (const Case& c : cases) {
        line.start = c.start;
        line.end = {30, 20, 0};
        Rect noted{};
        bool pending = false;
        {
            const EraseRepairScope scope;
            noteErasedItem(&line.header);
            pending = pendingErasedBox(&noted);
        }
        EXPECT_TRUE(pending) << c.name;
        EXPECT_EQ(noted, c.box) << c.name;
        EXPECT_FALSE(pendingErasedBox(nullptr)) << c.name << ": repaired when the scope closed";
    }
}

using FarOffZoomTest = PlanViewTest;

// A zoom rectangle from the view into a box far off to the left (its left
// corner at the end of the pixel range) with the view scrolled: the view
// zooms out so that the rectangle spans its width.
TEST_F(FarOffZoomTest, AZoomRectangleReachingFarOffSpansTheView) {
    setPlanScale(1.0, 600, 800);
    plan().scrollX = 109;
    pendingZoomRect = {INT_MIN, 200, 510, 350};
    const Point2D right = deviceToWorld(510, 350);
    ASSERT_TRUE(applyZoomWindow());
    EXPECT_EQ(plan().zoomRect[0], INT_MIN);
    EXPECT_EQ(plan().zoomRect[2], 510 - 109 - 10);
    EXPECT_GT(plan().zoomX, 0.0);
    EXPECT_LT(plan().zoomX, 1e-6);
    EXPECT_EQ(plan().scrollX, 0);
    EXPECT_EQ(worldToDevice(right.x, right.y).x, 810) << "the rectangle's right edge at the view's";
}

}  // namespace
