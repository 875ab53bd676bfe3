// The pieces of the plateau table drawn into a headless plan view: drawn in
// their sources' pens, erased to the paper, XOR-drawn only for selected
// sources, node markers only where asked for.

#include <gtest/gtest.h>

#include "support/plan_view_window.h"

#include <vector>

#include "database/line_styles.h"
#include "desktop/backend.h"
#include "desktop/gdi.h"
#include "desktop/window.h"
#include "plateaus/plateau_fixture.h"
#include "planview/drawing_primitives.h"
#include "geometry/segment_pair_intersection.h"
#include "database/view_mapping.h"
#include "platform/program_resources.h"

using namespace desktop;

namespace {

constexpr int kWidth = 200, kHeight = 200;

using Image = PlanViewWindow::Image;

// The colour a palette reference shows as (its palette bits dropped).
Color rgbOf(Color paletteReference) { return paletteReference & 0xFFFFFFu; }

class PlateauRefreshTest : public PlateauTableTest {
protected:
    void SetUp() override {
        PlateauTableTest::SetUp();
        doc_->viewKind = 2;
        createDefaultLineStyles();
        ASSERT_TRUE(view_.open(doc_, "PlateauRefreshTest"));
        paper_ = snapshot();
    }
    void TearDown() override {
        view_.close();
        freeLineStyles();
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        PlateauTableTest::TearDown();
    }
    // The world point shown at device pixel (x, y): one pixel per metre.
    static Point2D at(int x, int y) { return {x - 10.0, kHeight + 10.0 - y}; }
    Image snapshot() { return view_.snapshot(); }
    Color pixel(int x, int y) { return GetPixel(currentDrawingDC, x, y); }
    // Changed pixels inside and outside the device box.
    void ink(const Image& img, int x0, int y0, int x1, int y1, int& in, int& out) {
        in = out = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (img[y * kWidth + x] == paper_[y * kWidth + x]) continue;
                (x >= x0 && x <= x1 && y >= y0 && y <= y1 ? in : out)++;
            }
    }
    // A square plateau between device pixels (x0, y0) and (x1, y1) with the
    // colour; its item record state.
    int square(int x0, int y0, int x1, int y1, int colour, bool selected) {
        const Point2D a = at(x0, y1), b = at(x1, y0);
        addPlateau(rect(a.x, a.y, b.x, b.y), 1.0);
        PlateauItem* p = tableRecord<PlateauItem>(doc_->plateaus, doc_->plateaus.count - 1);
        p->props.colour = colour;
        p->header.state = selected ? StateSelected : StateNormal;
        return p->header.itemId;
    }

    Image paper_;
    PlanViewWindow view_{kWidth, kHeight};
};

}  // namespace

TEST_F(PlateauRefreshTest, ModesDrawEraseAndXorThePiecesInTheirSourcesPens) {
    square(20, 20, 60, 60, 5, false);
    square(120, 120, 160, 160, 9, true);
    rebuildPlateauTable();
    ASSERT_EQ(plateauRecordCount(), 2);

    // 4: every piece in its source's colour, no markers.
    refreshPlateauRecords(4);
    EXPECT_EQ(pixel(40, 20), rgbOf(paletteColor(5)));
    EXPECT_EQ(pixel(140, 160), rgbOf(paletteColor(9)));
    int in = 0, out = 0;
    ink(snapshot(), 19, 19, 61, 61, in, out);
    EXPECT_GT(in, 100);
    const int bothSquares = out;
    ink(snapshot(), 119, 119, 161, 161, in, out);
    EXPECT_EQ(bothSquares, in);  // nothing outside the two outlines

    // 3: erased to the paper.
    refreshPlateauRecords(3);
    EXPECT_EQ(snapshot(), paper_);

    // 2: only the selected source's piece, and a second pass takes it back.
    refreshPlateauRecords(2);
    ink(snapshot(), 119, 119, 161, 161, in, out);
    EXPECT_GT(in, 100);
    EXPECT_EQ(out, 0);
    refreshPlateauRecords(2);
    EXPECT_EQ(snapshot(), paper_);

    // 1: drawn, with the node markers of the selected source beyond its
    // outline pixels; 0 erases the pieces but leaves the markers.
    refreshPlateauRecords(1);
    const Image drawn = snapshot();
    refreshPlateauRecords(0);
    const Image erased = snapshot();
    int markers = 0, elsewhere = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (erased[y * kWidth + x] == paper_[y * kWidth + x]) continue;
            (x >= 110 && x <= 170 && y >= 110 && y <= 170 ? markers : elsewhere)++;
        }
    EXPECT_GT(markers, 0);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(drawn[20 * kWidth + 40], rgbOf(paletteColor(5)));
}
