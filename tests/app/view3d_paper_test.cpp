// The paper colour of the 3D views, read from the pixels of a document
// window under the headless backend: the background a 3D view is cleared
// with, the strip a scroll by the view's scroll bar uncovers, and the pen
// chosen on the property bar while a 3D view is shown.
#include "app/frame_fixture.h"

#include <vector>

#include "app/property_bar_handler.h"
#include "desktop/controls.h"
#include "planview/active_view.h"
#include "planview/drawing_primitives.h"

namespace {

constexpr int kPlanPaper = 0;  // white
constexpr int kView3DPaper = 5;
constexpr int kChosenPen = 9;
constexpr int kInk = 1;  // black
constexpr int kBars = 18;

dt::Color colourOf(int index) { return paletteColor(index) & 0xFFFFFFu; }

class View3DPaperTest : public DrawingFrameTest {
protected:
    void SetUp() override {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(loadPaletteTable());
        ASSERT_NE(colourOf(kView3DPaper), colourOf(kPlanPaper));
        ASSERT_NE(colourOf(kChosenPen), colourOf(kPlanPaper));
        ASSERT_NE(colourOf(kChosenPen), colourOf(kView3DPaper));
        documentPaper(currentDocument)->plan = kPlanPaper;
        documentPaper(currentDocument)->view3D = kView3DPaper;
    }


    dt::Rect client() {
        dt::Rect r{};
        dt::GetClientRect(doc_->window, &r);
        return r;
    }

    // Paints the view (less the bars) in one palette colour.
    void paintView(int index) {
        selectDrawTarget(doc_->window, 0);
        const dt::Rect r = client();
        dt::HDC dc = dt::GetDC(doc_->window);
        dt::HBRUSH brush = dt::CreateSolidBrush(paletteColor(index));
        dt::Rect area{0, 0, r.right - kBars, r.bottom - kBars};
        dt::FillRect(dc, &area, brush);
        dt::DeleteObject(brush);
        dt::ReleaseDC(doc_->window, dc);
    }

    // How many pixels of the rows [top, bottom) of the view (less the bars)
    // have the colour.
    int countInRows(int top, int bottom, dt::Color colour) {
        const dt::Rect r = client();
        dt::HDC dc = dt::GetDC(doc_->window);
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < r.right - kBars; ++x) n += (dt::GetPixel(dc, x, y) & 0xFFFFFFu) == colour;
        dt::ReleaseDC(doc_->window, dc);
        return n;
    }
};

TEST_F(View3DPaperTest, TheBackgroundOfEachViewIsItsOwnPaper) {
    switchTo3DShading();
    ASSERT_NE(currentDocument->viewKind, kPlanView);
    paintView(kInk);
    selectDrawTarget(doc_->window, 0);
    fillViewBackground();
    const dt::Rect r = client();
    const int w = r.right - kBars, h = r.bottom - kBars;
    EXPECT_EQ(countInRows(0, h, colourOf(kView3DPaper)), w * h);

    DispatchMenuCommand(0, 510);  // View > Plan View
    runSteps();
    ASSERT_EQ(currentDocument->viewKind, kPlanView);
    paintView(kInk);
    selectDrawTarget(doc_->window, 0);
    fillViewBackground();
    EXPECT_EQ(countInRows(0, h, colourOf(kPlanPaper)), w * h);
}

TEST_F(View3DPaperTest, AScrollBarStepUncoversAStripOfTheViewsPaper) {
    struct Case {
        bool view3D;
        int paper;
    };
    for (const Case& c : {Case{true, kView3DPaper}, Case{false, kPlanPaper}}) {
        SCOPED_TRACE(c.view3D ? "3D view" : "plan view");
        if (c.view3D) {
            switchTo3DShading();
            ASSERT_NE(currentDocument->viewKind, kPlanView);
        }
        const dt::Rect r = client();
        const int w = r.right - kBars, h = r.bottom - kBars;
        paintView(kInk);
        // One line down: the contents move up by 10 pixels and the bottom
        // strip of the view is uncovered.
        dt::SendMessage(doc_->window, dt::WM_VSCROLL, dt::SB_LINEDOWN, 0);
        EXPECT_EQ(countInRows(h - 10, h, colourOf(c.paper)), 10 * w);
        EXPECT_EQ(countInRows(0, h - 10, colourOf(kInk)), (h - 10) * w);
        dt::SendMessage(doc_->window, dt::WM_VSCROLL, dt::SB_ENDSCROLL, 0);
        runSteps();
        DispatchMenuCommand(0, 510);  // back to the plan view for the next case
        runSteps();
    }
}

TEST_F(View3DPaperTest, APenChosenInA3DViewPaintsItsBackground) {
    switchTo3DShading();
    ASSERT_NE(currentDocument->viewKind, kPlanView);
    applyPropertyBarValues(-1, kChosenPen, -1);
    runSteps();
    EXPECT_EQ(documentPaper(currentDocument)->view3D, kChosenPen);
    EXPECT_EQ(documentPaper(currentDocument)->plan, kPlanPaper);
    const dt::Rect r = client();
    const int w = r.right - kBars, h = r.bottom - kBars;
    // The view is cleared in the pen's colour whenever it is drawn again.
    paintView(kInk);
    selectDrawTarget(doc_->window, 0);
    fillViewBackground();
    EXPECT_EQ(countInRows(0, h, colourOf(kChosenPen)), w * h);
    // And so is a strip a scroll uncovers.
    paintView(kInk);
    dt::SendMessage(doc_->window, dt::WM_HSCROLL, dt::SB_LINEDOWN, 0);
    EXPECT_EQ(countInRows(0, h, colourOf(kChosenPen)), 10 * h);
    dt::SendMessage(doc_->window, dt::WM_HSCROLL, dt::SB_ENDSCROLL, 0);
    runSteps();
}

}  // namespace
