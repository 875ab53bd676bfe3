// The drawing primitives on real device contexts: a headless window's PNG,
// decoded by an independent image library, shows what the primitives drew;
// the same calls recorded into a metafile and played back into a second
// window give the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "desktop/backend.h"
#include "database/view_transform.h"
#include "desktop/gdi.h"
#include "desktop/gdi_metafile.h"
#include "desktop/messages.h"
#include "desktop/png.h"
#include "desktop/window.h"
#include "planview_fixture.h"
#include "platform/program_resources.h"
#include "support/pil_images.h"

using namespace desktop;

namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kBrown = rgb(128, 64, 0);
constexpr int kHeight = 300;  // client height of the view windows

LRESULT viewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

using Image = std::vector<std::vector<Color>>;


// World point whose device point in the test view is (x, y).
Point2D at(int x, int y) { return {x - 10.0, kHeight + 10.0 - y}; }

// Everything the test draws, through the primitives on the current target.
void drawScene() {
    fillViewBackground();
    selectPen(1, 0, 0);
    drawDeviceLine(20, 20, 80, 20);
    drawDeviceLine(-30000, 25, 30000, 25);  // clipped, then drawn across the window
    restorePen();
    selectPen(1, -1, 0);
    drawDeviceLine(20, 40, 100, 40);  // dashed: 18 on, 6 off
    restorePen();
    selectPen(1, 0, 0);
    Point2D c = at(150, 150);
    drawArc(c.x, c.y, 20, 10, 370);  // equal after normalising: the full circle
    drawArc(c.x, c.y, 3, 10, 11);    // a tiny arc draws nothing
    restorePen();
    Point2D square[] = {at(200, 20), at(240, 20), at(240, 60), at(200, 60), at(200, 20)};
    drawFilledPolygon(square, 5, 127, 1, true);
    Point2D m1 = at(60, 100), m3 = at(100, 100);
    drawPointMarker(m1.x, m1.y, 4, 1, 1);
    drawPointMarker(m3.x, m3.y, 4, 3, 1);
    Point2D g = at(60, 200);
    invertGrip(g.x, g.y);
    ASSERT_EQ(beginViewText(20, 0, 0, 0, 400, 1, 3), 1);
    drawTextInBox("Site 42", 100, 220, 150, 40);
    endViewText();
}

class PrimitivesWindowTest : public PlanViewTest {
protected:
    void SetUp() override {
        PlanViewTest::SetUp();
        ASSERT_TRUE(startDesktop(BackendKind::headless, {800, 600}));
        WNDCLASS wc;
        wc.lpfnWndProc = viewProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "PlanViewTest";
        RegisterClass(&wc);
        for (HWND* w : {&direct_, &replay_}) {
            *w = CreateWindow("PlanViewTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 318, kHeight + 18, nullptr,
                              nullptr, nullptr, nullptr);
            ASSERT_TRUE(*w);
        }
        pump();
        Rect client;
        GetClientRect(direct_, &client);
        ASSERT_EQ(client.height(), kHeight + 18);
        setPlanScale(1.0, kHeight);
    }
    void TearDown() override {
        selectDrawTarget(nullptr, -1);
        DestroyWindow(direct_);
        DestroyWindow(replay_);
        stopDesktop();
        PlanViewTest::TearDown();
    }
    Image png(HWND w, const char* name) {
        std::string path = testing::TempDir() + "/" + name;
        EXPECT_TRUE(saveWindowPng(w, path, true));
        return pil::decodeImage(path);
    }
    HWND direct_ = nullptr, replay_ = nullptr;
};

TEST_F(PrimitivesWindowTest, PrimitivesDrawRealPixels) {
    ASSERT_EQ(selectDrawTarget(direct_, 0), 0);
    drawScene();
    selectDrawTarget(nullptr, -1);
    Image img = png(direct_, "primitives.png");
    ASSERT_EQ(static_cast<int>(img.size()), kHeight + 18);
    auto px = [&](int x, int y) { return img[y][x]; };

    // Solid line without its end point; the clipped line crosses the view
    // but not the scroll-bar strip at the right.
    for (int x = 20; x < 80; ++x) EXPECT_EQ(px(x, 20), kBlack) << x;
    EXPECT_EQ(px(80, 20), kWhite);
    EXPECT_EQ(px(0, 25), kBlack);
    EXPECT_EQ(px(299, 25), kBlack);
    EXPECT_EQ(px(305, 25), kWhite) << "the clip region leaves the scroll bars alone";
    // Dashes.
    EXPECT_EQ(px(20, 40), kBlack);
    EXPECT_EQ(px(37, 40), kBlack);
    EXPECT_EQ(px(40, 40), kWhite);
    EXPECT_EQ(px(45, 40), kBlack);
    // Circle of radius 20 around (150, 150); its centre stays white.
    int ring = 0;
    for (int x = 166; x <= 172; ++x) ring += px(x, 150) == kBlack;
    for (int y = 126; y <= 134; ++y) ring += px(150, y) == kBlack;
    EXPECT_GE(ring, 2);
    EXPECT_EQ(px(150, 150), kWhite);
    EXPECT_EQ(px(140, 150), kWhite);
    // Filled polygon: brown inside, black outline.
    EXPECT_EQ(px(220, 40), kBrown);
    EXPECT_EQ(px(200, 40), kBlack);
    EXPECT_EQ(px(245, 40), kWhite);
    // Marker 1: an X of 7 x 7 pixels.
    for (int i = -3; i <= 3; ++i) {
        EXPECT_EQ(px(60 + i, 100 + i), kBlack) << i;
        EXPECT_EQ(px(60 + i, 100 - i), kBlack) << i;
    }
    EXPECT_EQ(px(61, 100), kWhite);
    // Marker 3: the horizontal bar and the vertical tips.
    for (int x = 95; x <= 105; ++x) EXPECT_EQ(px(x, 100), kBlack) << x;
    EXPECT_EQ(px(100, 95), kBlack);
    EXPECT_EQ(px(100, 105), kBlack);
    EXPECT_EQ(px(104, 104), kWhite);
    // The grip: inverted 6 x 6 square with notched corners.
    EXPECT_EQ(px(60, 200), kBlack);
    EXPECT_EQ(px(57, 198), kBlack);
    for (Point corner : {Point{57, 197}, Point{57, 202}, Point{62, 202}, Point{62, 197}})
        EXPECT_EQ(px(corner.x, corner.y), kWhite) << corner.x << "," << corner.y;
    // Text, right-aligned in the box (100, 220)-(250, 260).
    int ink = 0, inkLeft = 0;
    for (int y = 220; y < 260; ++y)
        for (int x = 100; x < 250; ++x) {
            if (px(x, y) != kBlack) continue;
            ++ink;
            if (x < 150) ++inkLeft;
        }
    EXPECT_GT(ink, 40);
    EXPECT_EQ(inkLeft, 0) << "right-aligned text leaves the left of the box empty";
}

TEST_F(PrimitivesWindowTest, MetafileRecordingPlaysBackToTheSamePixels) {
    ASSERT_EQ(selectDrawTarget(direct_, 0), 0);
    drawScene();
    ASSERT_EQ(selectDrawTarget(direct_, 1), 1);
    ASSERT_TRUE(IsMetaFileDC(currentDrawingDC));
    drawScene();
    HMETAFILE mf = CloseMetaFile(currentDrawingDC);
    currentDrawingDC = nullptr;
    ASSERT_TRUE(mf);
    EXPECT_GT(MetaFileRecordCount(mf), 50u);
    ASSERT_EQ(selectDrawTarget(replay_, 0), 0);
    ASSERT_TRUE(PlayMetaFile(currentDrawingDC, mf));
    selectDrawTarget(nullptr, -1);
    DeleteMetaFile(mf);

    Image a = png(direct_, "direct.png");
    Image b = png(replay_, "replay.png");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    int inked = 0, different = 0;
    for (std::size_t y = 0; y < a.size(); ++y)
        for (std::size_t x = 0; x < a[y].size(); ++x) {
            if (a[y][x] != kWhite) ++inked;
            if (a[y][x] != b[y][x]) ++different;
        }
    EXPECT_GT(inked, 500);
    EXPECT_EQ(different, 0);
}

TEST_F(PrimitivesWindowTest, PaperColourPenErasesAndRubberBandsRestore) {
    ASSERT_EQ(selectDrawTarget(direct_, 0), 0);
    fillViewBackground();
    selectPen(1, 0, 0);
    drawDeviceLine(10, 10, 50, 10);
    restorePen();
    selectPen(0, 0, 0);  // the paper colour
    drawDeviceLine(10, 10, 30, 10);
    restorePen();
    EXPECT_EQ(GetPixel(currentDrawingDC, 15, 10), kWhite);
    EXPECT_EQ(GetPixel(currentDrawingDC, 35, 10), kBlack);
    setRasterOp(10);
    selectPen(1, 0, 0);
    drawDeviceLine(0, 50, 100, 50);
    EXPECT_EQ(GetPixel(currentDrawingDC, 50, 50), kBlack);
    drawDeviceLine(0, 50, 100, 50);
    EXPECT_EQ(GetPixel(currentDrawingDC, 50, 50), kWhite);
    restorePen();
    setRasterOp(8);
    EXPECT_EQ(currentPenColor(), 1);
    EXPECT_EQ(currentPenStyle(), 0);
}

}  // namespace

// The program's palette resource fills the colour table: paper white, ink
// black, and the brown of index 127.
TEST(PaletteResource, FillsTheColourTableFromTheProgramPalette) {
    ensureProgramResources();
    ASSERT_TRUE(loadPaletteTable());
    struct Expect {
        int index;
        unsigned r, g, b;
    };
    for (Expect e : {Expect{0, 255, 255, 255}, Expect{1, 0, 0, 0}, Expect{127, 128, 64, 0}}) {
        EXPECT_EQ(paletteTable[e.index].red, e.r) << e.index;
        EXPECT_EQ(paletteTable[e.index].green, e.g) << e.index;
        EXPECT_EQ(paletteTable[e.index].blue, e.b) << e.index;
    }
    // The logical palette made from the table answers the same colours.
    PALETTEENTRY entry{};
    ASSERT_EQ(desktop::GetPaletteEntries(programPalette(), 127, 1, &entry), 1u);
    EXPECT_EQ(entry.peRed, 128);
    EXPECT_EQ(entry.peGreen, 64);
    EXPECT_EQ(entry.peBlue, 0);
}

// Arc angles many turns away (a damaged file) draw the same arc as their
// first-turn equivalents, and non-finite angles draw nothing; neither hangs.
TEST_F(PrimitivesWindowTest, ArcAnglesFarBeyondTheFirstTurn) {
    const double turns = 360.0 * 100000.0;  // 36,000,000 degrees, above the wrap threshold
    Point2D c = at(150, 150);
    ASSERT_EQ(selectDrawTarget(direct_, 0), 0);
    fillViewBackground();
    selectPen(1, 0, 0);
    drawArc(c.x, c.y, 40, 10, 100);
    restorePen();
    selectDrawTarget(nullptr, -1);
    ASSERT_EQ(selectDrawTarget(replay_, 0), 0);
    fillViewBackground();
    selectPen(1, 0, 0);
    drawArc(c.x, c.y, 40, 10 + turns, 100 - turns);
    drawArc(c.x, c.y, 40, 1e300, -1e300);
    drawArc(c.x, c.y, 60, std::nan(""), 90);
    drawArc(c.x, c.y, 60, 0, std::numeric_limits<double>::infinity());
    restorePen();
    selectDrawTarget(nullptr, -1);
    Image a = png(direct_, "arc_first_turn.png");
    Image b = png(replay_, "arc_far_turns.png");
    ASSERT_EQ(a.size(), b.size());
    int ink = 0;
    for (std::size_t y = 0; y < a.size(); ++y)
        for (std::size_t x = 0; x < a[y].size(); ++x) ink += a[y][x] == kBlack;
    EXPECT_GT(ink, 30);
    // 1e300 wraps to some angle pair: whatever it draws lies on the circle of
    // radius 40, so compare only outside that ring and on the first arc.
    int differ = 0;
    for (std::size_t y = 0; y < a.size(); ++y)
        for (std::size_t x = 0; x < a[y].size(); ++x) {
            const double d = std::hypot(static_cast<double>(x) - 150.0, static_cast<double>(y) - 150.0);
            if (a[y][x] == kBlack && b[y][x] != kBlack) ++differ;
            if (d > 44.0 && b[y][x] == kBlack && y < 300 && x < 300) ++differ;
        }
    EXPECT_EQ(differ, 0);
}

// A pie or arc whose angles come from a damaged record returns: huge angles
// draw inside the circle, non-finite ones draw nothing.
TEST_F(PrimitivesWindowTest, PieAndArcWithHugeOrNonFiniteAnglesReturn) {
    const double inf = std::numeric_limits<double>::infinity();
    Point2D c = at(150, 150);
    ASSERT_EQ(selectDrawTarget(direct_, 0), 0);
    fillViewBackground();
    drawFilledPie(c.x, c.y, 20, inf, 1.0, 1, 1);
    drawFilledPie(c.x, c.y, 20, 0.0, -inf, 1, 1);
    drawFilledPie(c.x, c.y, 20, std::nan(""), 1.0, 1, 1);
    selectDrawTarget(nullptr, -1);
    Image blank = png(direct_, "pie_non_finite.png");
    int ink = 0;
    for (const auto& row : blank)
        for (auto p : row) ink += p != blank[0][0];
    EXPECT_EQ(ink, 0) << "non-finite angles draw nothing";

    ASSERT_EQ(selectDrawTarget(direct_, 0), 0);
    fillViewBackground();
    drawFilledPie(c.x, c.y, 20, 1e20, -1e20, 1, 1);
    drawFilledPie(c.x, c.y, 20, 0.5 + 1e6 * 6.28318530718, 2.0, 1, 1);
    // The arc drawn as segments, with angles as far off: it returns too.
    selectPen(1, 0, 0);
    drawArcSegments(c.x, c.y, 20, 1e17, 1e17 + 64.0);
    drawArcSegments(c.x, c.y, 20, 0.0, 1e20);
    drawArcSegments(c.x, c.y, 20, -1e300, 1e300);
    drawArcSegments(c.x, c.y, 20, 0.0, inf);
    restorePen();
    selectDrawTarget(nullptr, -1);
    Image pie = png(direct_, "pie_huge.png");
    int outside = 0;
    ink = 0;
    for (std::size_t y = 0; y < pie.size(); ++y)
        for (std::size_t x = 0; x < pie[y].size(); ++x) {
            if (pie[y][x] == blank[0][0]) continue;
            ++ink;
            if (std::hypot(static_cast<double>(x) - 150.0, static_cast<double>(y) - 150.0) > 23.0) ++outside;
        }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(outside, 0);
}
