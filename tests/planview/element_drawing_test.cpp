// Drawing of the feature geometry elements into a real headless plan view:
// each marker and outline puts ink only where its shape lies, an XOR drawing
// is its own inverse, and the elements without an outline draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "database/insertion_fixture.h"
#include "database/item_drawing.h"
#include "database/line_styles.h"
#include "terrain/straight_contour.h"
#include "support/plan_view_window.h"
#include "terrain/contour_band.h"
#include "terrain/surface_elements.h"

namespace {

constexpr int kSize = 300;

// The device box of a world box, one pixel per metre, widened by a margin.
struct DeviceBox {
    int x0, y0, x1, y1;
};
DeviceBox deviceBox(double wx0, double wy0, double wx1, double wy1, int margin) {
    // World (x, y) shows at device (x + 10, size + 10 - y).
    return DeviceBox{static_cast<int>(wx0) + 10 - margin, kSize + 10 - static_cast<int>(wy1) - margin,
                     static_cast<int>(wx1) + 10 + margin, kSize + 10 - static_cast<int>(wy0) + margin};
}

class ElementDrawingTest : public InsertionDocumentTest {
protected:
    ElementDrawingTest() : InsertionDocumentTest(false) {}
    void SetUp() override {
        InsertionDocumentTest::SetUp();
        createDefaultLineStyles();  // released with the document
        ASSERT_TRUE(view_.open(&doc_, "ElementDrawingTest"));
        paper_ = view_.snapshot();
        props_.colour = 2;
    }
    void TearDown() override {
        view_.close();
        InsertionDocumentTest::TearDown();
    }

    // Ink inside the box (ink outside it is counted into outside).
    int inkIn(const DeviceBox& box, int& outside) {
        const auto img = view_.snapshot();
        int in = 0;
        outside = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (img[y * kSize + x] == paper_[y * kSize + x]) continue;
                if (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1)
                    ++in;
                else
                    ++outside;
            }
        return in;
    }

    // Draws in XOR: ink only inside the box, then none after a second
    // drawing.
    template <class Draw>
    void expectDrawnInside(const DeviceBox& box, Draw draw) {
        draw(kDrawXor);
        int outside = 0;
        EXPECT_GT(inkIn(box, outside), 0);
        EXPECT_EQ(outside, 0);
        draw(kDrawXor);
        EXPECT_EQ(view_.snapshot(), paper_);
    }
    void expectNothingDrawn(void (*draw)(GeometryElement&, PropertyBlock, int), GeometryElement& e) {
        draw(e, props_, kDrawXor);
        EXPECT_EQ(view_.snapshot(), paper_);
    }
    static void outlineOf(GeometryElement& e, PropertyBlock p, int mode) { e.drawOutline(p, mode); }

    PlanViewWindow view_{kSize, kSize};
    PlanViewWindow::Image paper_;
    PropertyBlock props_;
};

TEST_F(ElementDrawingTest, CircleMarksItsCentreAndDrawsItsRim) {
    CircleElement c;
    c.init(Point3D{100, 150, 4}, 20);
    expectDrawnInside(deviceBox(80, 130, 120, 170, 2), [&](int mode) { c.drawOutline(props_, mode); });
    expectDrawnInside(deviceBox(100, 150, 100, 150, 8), [&](int mode) { c.drawMarker(props_, mode); });
}

TEST_F(ElementDrawingTest, BandDrawsItsCentreAndItsStadium) {
    BandElement b;
    b.init(Point3D{60, 100, 0}, Point3D{140, 120, 0}, 10);
    expectDrawnInside(deviceBox(60, 100, 140, 120, 2), [&](int mode) { b.drawMarker(props_, mode); });
    expectDrawnInside(deviceBox(50, 90, 150, 130, 2), [&](int mode) { b.drawOutline(props_, mode); });
}

TEST_F(ElementDrawingTest, PolygonDrawsItsEdgesAndPointPairOnlyItsMarker) {
    const std::vector<Point3D> ring = {{50, 50, 0}, {150, 50, 0}, {150, 120, 0}, {50, 50, 0}};
    Handle h = newHandle(static_cast<int32_t>(ring.size() * sizeof(Point3D)));
    std::copy(ring.begin(), ring.end(), handleData<Point3D>(h));
    PolygonElement p;
    p.init(Point3D{120, 70, 3}, h, 4);
    disposeHandle(h);
    expectDrawnInside(deviceBox(50, 50, 150, 120, 2), [&](int mode) { p.drawOutline(props_, mode); });
    expectDrawnInside(deviceBox(120, 70, 120, 70, 8), [&](int mode) { p.drawMarker(props_, mode); });

    PointItem before, after;
    before.position = Point3D{30, 30, 0};
    after.position = Point3D{200, 200, 0};
    PointPairElement pair;
    pair.init(before, after, 5);
    expectDrawnInside(deviceBox(200, 200, 200, 200, 8), [&](int mode) { pair.drawMarker(props_, mode); });
    expectNothingDrawn(&ElementDrawingTest::outlineOf, pair);
}

TEST_F(ElementDrawingTest, ContourBandDrawsTheEditedStretchInTheGivenPen) {
    StraightContour u({{20, 100}, {60, 100}, {100, 100}, {140, 100}}, 10);
    StraightContour e({{20, 100}, {60, 100}, {100, 140}, {140, 100}}, 10);
    // A contour is drawn between its break vertices: one span per piece.
    for (int i = 0; i < e.line.pieceCount; ++i) {
        ContourVertex from, to;
        to.t = 1.0;
        to.flags = ContourVertexFlag::AllSet;
        setContourPieceVertex(e.line.pieces.elementAt(i), 0, from);
        setContourPieceVertex(e.line.pieces.elementAt(i), 1, to);
    }
    ContourBandElement band;
    band.init(u.line, e.line, ContourChange{ContourChangeKind::BetweenSharedNodes, 1, 1, 3, 3}, 5, 1);
    band.editedStretch.props.colour = 7;
    expectDrawnInside(deviceBox(60, 100, 140, 140, 2), [&](int mode) { band.drawMarker(props_, mode); });
    EXPECT_EQ(band.editedStretch.props.colour, 7);
    expectNothingDrawn(&ElementDrawingTest::outlineOf, band);
}

}  // namespace
