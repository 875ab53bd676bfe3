#include <gtest/gtest.h>

#include "item_builders.h"

#include "database/rect_tests.h"
#include "database/text_records.h"

#include <vector>

#include "records/contour_line.h"
#include "records/feature_records.h"
#include "platform/memory.h"
#include "database/text_item.h"

namespace {

TEST(RectTests, PointInRectToleranceAndEitherCornerOrder) {
    const struct {
        double x, y, x1, y1, x2, y2;
        bool in;
    } cases[] = {
        {5, 5, 0, 0, 10, 10, true},         {5, 5, 10, 10, 0, 0, true},
        {10 + 5e-9, 5, 0, 0, 10, 10, true}, {10 + 2e-8, 5, 0, 0, 10, 10, false},
        {5, -2e-8, 0, 0, 10, 10, false},    {0, 10, 0, 0, 10, 10, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointInRect(c.x, c.y, c.x1, c.y1, c.x2, c.y2), c.in) << c.x << "," << c.y;
    EXPECT_TRUE(pointInCircle(3, 4, 0, 0, 5));
    EXPECT_FALSE(pointInCircle(3, 4.01, 0, 0, 5));
}

LineItem line(double ax, double ay, double bx, double by) {
    LineItem l;
    l.header.kind = Kind::Line;
    l.start = {ax, ay, 0};
    l.end = {bx, by, 0};
    return l;
}

TEST(RectTests, LineInRect) {
    const struct {
        double ax, ay, bx, by;
        bool in;
    } cases[] = {
        {1, 1, 20, 20, true},     // one end inside
        {-5, 5, 15, 5, true},     // crosses through, no end inside
        {-5, -5, 15, 15, true},   // diagonal through the corners
        {-5, 5, -1, 50, false},   // both left
        {-5, 12, 2, 30, false},   // box overlaps but the segment passes beside
        {-1, 11, 11, 11, false},  // just above
        {-1, 10, 11, 10, true},   // along the top edge
    };
    for (const auto& c : cases) {
        LineItem l = line(c.ax, c.ay, c.bx, c.by);
        EXPECT_EQ(lineInRect(l, 0, 0, 10, 10), c.in) << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
    }
}


TEST(RectTests, CircleInRect) {
    const struct {
        double cx, cy, r;
        bool centreCounts, in;
    } cases[] = {
        {5, 5, 1, true, true},      // wholly inside, centre counts
        {5, 5, 1, false, true},     // extreme points inside
        {5, 5, 100, false, false},  // rectangle wholly inside the circle
        {5, 5, 100, true, true},    // ... but the centre counts
        {30, 30, 5, true, false},   // far away
        {12, 12, 3, false, true},   // one corner inside the circle
        // Crosses the right edge between two corners with no corner inside
        // the circle; its left extreme point lies in the rectangle.
        {10, 5, 6, false, true},
        {11, 5, 1.5, false, true},        // bulges 0.5 into the rectangle (left extreme point)
        {11.2, 11.2, 1.5, false, false},  // near the corner but not reaching it
    };
    for (const auto& c : cases) {
        CircleItem ci = circleOf(Kind::Circle, c.cx, c.cy, c.r);
        EXPECT_EQ(arcInRect(ci, 0, 0, 10, 10, c.centreCounts), c.in) << c.cx << "," << c.cy << " r " << c.r;
    }
}

TEST(RectTests, ArcInRectRespectsItsAngularRange) {
    // Circle of radius 6 centred at (10, 5): the arc part on the left of
    // the centre enters the rectangle through its right edge.
    const struct {
        double a0, a1;
        bool in;
    } cases[] = {
        {90, 270, true},    // left half: crosses the right edge
        {-60, 60, false},   // right side: stays outside
        {100, 120, false},  // above the top edge; the circle meets it only at 56 and 124 degrees
        {170, 190, true},   // end points inside
    };
    for (const auto& c : cases) {
        CircleItem a = circleOf(Kind::Arc, 10, 5, 6, c.a0, c.a1);
        EXPECT_EQ(arcInRect(a, 0, 0, 10, 10, 0), c.in) << c.a0 << "-" << c.a1;
    }
}

// A Handle filled with the given elements, freed at the end of the scope.
template <typename T>
struct OwnedList {
    Handle h = nullptr;
    explicit OwnedList(const std::vector<T>& items) {
        h = newHandle(static_cast<int32_t>(items.size() * sizeof(T)));
        T* data = handleData<T>(h);
        for (std::size_t i = 0; i < items.size(); ++i) data[i] = items[i];
    }
    ~OwnedList() { disposeHandle(h); }
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
};

struct RectCase {
    double x1, y1, x2, y2;
    bool in;
};

TEST(RectTests, TextBoxAgainstRectangle) {
    // A diamond: the box turned by 45 degrees about the origin, corners on
    // the axes at distance 3.
    DBText text;
    text.header.kind = Kind::Text;
    text.box.setFromCorners({3, 0}, {0, 3}, {-3, 0}, {0, -3}, 0);
    ASSERT_TRUE(text.box.valid);
    const RectCase cases[] = {
        {-10, -10, 10, 10, true},      // the whole box inside
        {-0.5, -0.5, 0.5, 0.5, true},  // the rectangle inside the box
        {-5, 1, 5, 1.2, true},         // crosses two edges, no corner on either side inside
        {2, 2, 5, 5, false},           // in the box's bounding box but beside the edge
        {10, 10, 12, 12, false},       // far away
        {2.5, -0.1, 4, 0.1, true},     // holds the corner (3, 0)
    };
    for (const auto& c : cases)
        EXPECT_EQ(itemInRect(&text.header, c.x1, c.y1, c.x2, c.y2, 0), c.in)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;

    DBText invalid;
    invalid.header.kind = Kind::TextVariant;
    invalid.box.invalidate();
    invalid.box.width = 0.0;
    EXPECT_FALSE(itemInRect(&invalid.header, -1e6, -1e6, 1e6, 1e6, 0));
}

ArcVertex arcVertex(double px, double py, double radius = -1.0, double turn = 0.0, double cx = 0.0,
                    double cy = 0.0) {
    ArcVertex v;
    v.radius = radius;
    v.turn = turn;
    v.centre = {cx, cy, 0};
    v.point = {px, py, 0};
    return v;
}

TEST(RectTests, ArcPolylineFollowsTheTurnOfEachPiece) {
    // (10, 0) to (0, 10) about the origin with radius 10, then straight up
    // to (0, 20).  A non-negative turn takes the long way round through
    // (-10, 0); a negative turn the short quarter through (7.07, 7.07).
    const struct {
        double turn;
        RectCase r;
    } cases[] = {
        {1, {-11, -1, -9, 1, true}},   {-1, {-11, -1, -9, 1, false}}, {1, {6, 6, 8, 8, false}},
        {-1, {6, 6, 8, 8, true}},      {1, {-1, 14, 1, 16, true}},  // the straight piece
        {-1, {20, 20, 30, 30, false}},
    };
    for (const auto& c : cases) {
        OwnedList<ArcVertex> list({arcVertex(10, 0), arcVertex(0, 10, 10, c.turn), arcVertex(0, 20)});
        VertexListItem item;
        item.header.kind = Kind::ArcPolyline;
        item.vertexCount = 3;
        item.vertices = list.h;
        EXPECT_EQ(itemInRect(&item.header, c.r.x1, c.r.y1, c.r.x2, c.r.y2, 0), c.r.in)
            << "turn " << c.turn << " rect " << c.r.x1 << "," << c.r.y1;
    }
}

CurveNode archNode(double dx) {
    // An arch from (dx, 0) to (dx + 10, 0) whose top is (dx + 5, 7.5).
    CurveNode n;
    n.start = {dx, 0, 0};
    n.startTangent = {0, 30, 0};
    n.end = {dx + 10, 0, 0};
    n.endTangent = {0, -30, 0};
    return n;
}

TEST(RectTests, CurveItemAgainstRectangle) {
    OwnedList<CurveNode> nodes({archNode(0)});
    const struct {
        bool showHandles;
        RectCase r;
    } cases[] = {
        {false, {4, 7, 6, 8, true}},   // across the top of the arch
        {false, {4, 3, 6, 5, false}},  // under the arch, inside its box
        {false, {-100, -100, 100, 100, true}},
        {false, {50, 50, 60, 60, false}},
        {false, {-0.5, 9.5, 0.5, 10.5, false}},  // the start handle point, not shown
        {true, {-0.5, 9.5, 0.5, 10.5, true}},    // ... shown
        {true, {9.5, 9.5, 10.5, 10.5, true}},    // end handle point (10, 10)
    };
    for (const auto& c : cases) {
        VertexListItem item;
        item.header.kind = Kind::Spline;
        item.vertexCount = 1;
        item.vertices = nodes.h;
        item.props.flags = c.showHandles ? ItemFlag::ShowHandles : 0;
        EXPECT_EQ(itemInRect(&item.header, c.r.x1, c.r.y1, c.r.x2, c.r.y2, 0), c.r.in)
            << c.r.x1 << "," << c.r.y1 << " " << c.r.x2 << "," << c.r.y2;
    }
}

TEST(RectTests, CurveBoxIsNotReusedForAnotherItem) {
    // The first item is measured at tile 0; a different item asked about at a
    // later tile must be measured afresh, not judged by the first one's box.
    OwnedList<CurveNode> farNodes({archNode(100)});
    OwnedList<CurveNode> nearNodes({archNode(0)});
    VertexListItem farItem, nearItem;
    farItem.header.kind = nearItem.header.kind = Kind::Freehand;
    farItem.vertexCount = nearItem.vertexCount = 1;
    farItem.vertices = farNodes.h;
    nearItem.vertices = nearNodes.h;
    EXPECT_FALSE(itemInRect(&farItem.header, 4, 7, 6, 8, 0));
    EXPECT_TRUE(itemInRect(&nearItem.header, 4, 7, 6, 8, 5));
    // The same item at later tiles reuses its own box.
    EXPECT_TRUE(itemInRect(&farItem.header, 104, 7, 106, 8, 0));
    EXPECT_FALSE(itemInRect(&farItem.header, 4, 7, 6, 8, 1));
}

TEST(RectTests, HatchOutlineLinesAndSolidInterior) {
    OwnedList<Point3D> outline({{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}, {2, 2, 0}});
    OwnedList<Point3D> lines({{3, 5, 0}, {7, 5, 0}});
    const struct {
        int fillMode;
        RectCase r;
    } cases[] = {
        {0, {-1, -1, 3, 3, true}},    // crosses the outline
        {0, {4, 4.5, 6, 5.5, true}},  // inside, across the hatch line
        {0, {4, 6, 6, 7, false}},     // inside, between hatch lines
        {1, {4, 6, 6, 7, true}},      // ... but a solid fill covers it
        {1, {20, 20, 30, 30, false}},  {0, {20, 20, 30, 30, false}},
        {1, {-10, -10, 10, 10, true}},  // encloses the whole fill
    };
    for (const auto& c : cases) {
        HatchItem h;
        h.header.kind = Kind::Hatch;
        h.fillMode = c.fillMode;
        h.outlineCount = 5;
        h.outline = outline.h;
        h.hatchPointCount = 2;
        h.hatchLines = lines.h;
        EXPECT_EQ(itemInRect(&h.header, c.r.x1, c.r.y1, c.r.x2, c.r.y2, 0), c.r.in)
            << "mode " << c.fillMode << " rect " << c.r.x1 << "," << c.r.y1;
        if (c.fillMode == 0) continue;
        // The window-selection form looks at the outline points only.
        bool corner = c.r.x1 <= 2 && c.r.x2 >= 2 && c.r.y1 <= 2 && c.r.y2 >= 2;
        EXPECT_EQ(hatchPointsInRect(h, c.r.x1, c.r.y1, c.r.x2, c.r.y2), corner);
    }
    HatchItem h;
    h.outlineCount = 5;
    h.outline = outline.h;
    EXPECT_TRUE(hatchPointsInRect(h, 7, 7, 9, 9));
    EXPECT_FALSE(hatchPointsInRect(h, 4, 4, 6, 6));
    // A count beyond what the list holds is capped, not read past its end.
    h.outlineCount = 1000;
    EXPECT_FALSE(hatchPointsInRect(h, 100, 100, 200, 200));
}

// Asks itemInRect about a feature of type T whose outline is `nodes`.
template <typename T>
bool featureTouches(ItemKind kind, Handle nodes, int count, const RectCase& r) {
    T item;
    item.header.kind = kind;
    item.nodes = nodes;
    item.nodeCount = count;
    return itemInRect(&item.header, r.x1, r.y1, r.x2, r.y2, 0);
}

TEST(RectTests, FeatureOutlines) {
    OwnedList<Point3D> nodes({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    const RectCase cases[] = {
        {-1, -1, 1, 1, true},  // holds a corner node
        {-5, 4, 15, 6, true},  // crosses two sides
        {4, 4, 6, 6, false},   // inside the outline, away from it
        {20, 20, 30, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        EXPECT_EQ(featureTouches<RoadItem>(Kind::Road, nodes.h, 5, c), c.in);
        EXPECT_EQ(featureTouches<PathItem>(Kind::Path, nodes.h, 5, c), c.in);
        EXPECT_EQ(featureTouches<BlockModelItem>(Kind::BlockModel, nodes.h, 5, c), c.in);
        EXPECT_EQ(featureTouches<PlateauItem>(Kind::Plateau, nodes.h, 5, c), c.in);
        EXPECT_EQ(featureTouches<HousePlotItem>(Kind::HousePlot, nodes.h, 5, c), c.in);
        EXPECT_EQ(featureTouches<BoundaryItem>(Kind::SiteBoundary, nodes.h, 5, c), c.in);
    }
    // A count beyond the stored nodes is capped at what the list holds.
    EXPECT_FALSE(featureTouches<RoadItem>(Kind::Road, nodes.h, 500, {4, 4, 6, 6, false}));

    // A block model's interior lines count as well.
    OwnedList<BlockModelLine> lines(std::vector<BlockModelLine>{BlockModelLine{{5, 0, 0}, {5, 10, 0}}});
    BlockModelItem model;
    model.header.kind = Kind::BlockModel;
    model.nodes = nodes.h;
    model.nodeCount = 5;
    model.lines = lines.h;
    model.lineCount = 1;
    EXPECT_TRUE(itemInRect(&model.header, 4, 4, 6, 6, 0));
    EXPECT_FALSE(itemInRect(&model.header, 1, 4, 3, 6, 0));
}

// A one-piece contour whose break vertices sit at t = 0, 0.5 and 1; only the
// vertex at 0.5 has flag bit 1, so only the first half is marked as drawn.
struct HalfMarkedContour {
    ContourLine line;
    HalfMarkedContour(bool smooth, Point2D a, Point2D ta, Point2D b, Point2D tb) {
        initContourLine(&line);
        setContourSmoothFlag(&line, smooth ? 1 : 0);
        ContourPiece piece;
        resetContourPiece(&piece);
        piece.start = a;
        piece.startTangent = ta;
        piece.end = b;
        piece.endTangent = tb;
        const double ts[3] = {0.0, 0.5, 1.0};
        for (int j = 0; j < 3; ++j) {
            ContourVertex v;
            v.t = ts[j];
            v.flags = j == 1 ? ContourVertexFlag::AllSet : 0;
            EXPECT_TRUE(setContourPieceVertex(&piece, j, v));
        }
        EXPECT_TRUE(setContourPiece(&line, 0, piece));
        freeContourPieceVertices(&piece);
        contourBoundingBox(&line);
    }
    ~HalfMarkedContour() { freeContourLine(&line); }
};

TEST(RectTests, StraightContourPieces) {
    HalfMarkedContour c(false, {0, 5}, {0, 0}, {20, 5}, {0, 0});
    const struct {
        RectCase r;
        bool inMarked;
    } cases[] = {
        {{2, 4, 4, 6, true}, true},     // on the marked first half
        {{14, 4, 16, 6, true}, false},  // on the unmarked second half
        {{2, 7, 4, 9, false}, false},   // beside the line
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r.x1 << "," << k.r.y1);
        EXPECT_EQ(itemInRect(&c.line.header, k.r.x1, k.r.y1, k.r.x2, k.r.y2, 0), k.r.in);
        EXPECT_EQ(contourInRect(c.line, k.r.x1, k.r.y1, k.r.x2, k.r.y2, true, false), k.inMarked);
    }
}

TEST(RectTests, SmoothContourHonoursMarksUntilSelected) {
    // The arch from (0, 0) to (10, 0) with its top at (5, 7.5).
    HalfMarkedContour c(true, {0, 0}, {0, 30}, {10, 0}, {0, -30});
    const struct {
        RectCase r;
        bool inMarkedUnselected;
    } cases[] = {
        {{3, 6.5, 4.5, 8, true}, true},   // left of the top: first half
        {{5.5, 6.5, 7, 8, true}, false},  // right of the top: second half
        {{4, 3, 6, 5, false}, false},     // under the arch
        {{30, 30, 40, 40, false}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.r.x1 << "," << k.r.y1);
        c.line.header.state = 1;
        EXPECT_EQ(itemInRect(&c.line.header, k.r.x1, k.r.y1, k.r.x2, k.r.y2, 0), k.r.in);
        EXPECT_EQ(contourInRect(c.line, k.r.x1, k.r.y1, k.r.x2, k.r.y2, true, false), k.inMarkedUnselected);
        c.line.header.state = 2;  // selected: the whole contour counts
        EXPECT_EQ(contourInRect(c.line, k.r.x1, k.r.y1, k.r.x2, k.r.y2, true, false), k.r.in);
    }
}

TEST(RectTests, LinearDimensionLinesAndText) {
    DimensionRecord d;
    d.header.kind = Kind::Dimension;
    d.p1 = {0, 0, 0};  // dimension line (0, 0)-(10, 0)
    d.p2 = {10, 0, 0};
    d.p3 = {0, -3, 0};  // extension lines down to y = -3
    d.p4 = {10, -3, 0};
    d.text.box.setFromCorners({20, 21}, {22, 21}, {22, 20}, {20, 20}, 0);
    const struct {
        RectCase r;
        bool inWithoutExtensions;
    } cases[] = {
        {{4, -1, 6, 1, true}, true},           // across the dimension line
        {{-1, -2, 1, -1.5, true}, false},      // across the first extension line
        {{9, -2, 11, -1.5, true}, false},      // across the second
        {{20.5, 20.2, 21, 20.8, true}, true},  // inside the text box
        {{4, -2, 6, -1.5, false}, false},      // between the extension lines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r.x1 << "," << c.r.y1);
        EXPECT_EQ(itemInRect(&d.header, c.r.x1, c.r.y1, c.r.x2, c.r.y2, 0), c.r.in);
        EXPECT_EQ(dimensionInRect(d, c.r.x1, c.r.y1, c.r.x2, c.r.y2, true), c.inWithoutExtensions);
    }
}

TEST(RectTests, SectionDrawingTextsLinesAndCurves) {
    DBText text;
    text.box.setFromCorners({20, 21}, {22, 21}, {22, 20}, {20, 20}, 0);
    LineItem l = line(0, 0, 10, 0);
    VertexListItem curve;
    curve.header.kind = Kind::Spline;
    curve.vertexCount = 1;
    OwnedList<CurveNode> nodes({archNode(30)});
    curve.vertices = nodes.h;

    // The text list holds real text records: build the handle by hand.
    Handle texts = newHandle(static_cast<int32_t>(sizeof(DBText)));
    new (handleData<DBText>(texts)) DBText(text);
    OwnedList<LineItem> lines(std::vector<LineItem>{l});
    OwnedList<VertexListItem> curves(std::vector<VertexListItem>{curve});

    SectionDrawingItem s;
    s.header.kind = Kind::SectionDrawing;
    s.textCount = 1;
    s.texts = texts;
    s.lineCount = 1;
    s.lines = lines.h;
    s.curveCount = 1;
    s.curves = curves.h;
    const RectCase cases[] = {
        {20.5, 20.2, 21, 20.8, true},  // inside the text box
        {4, -1, 6, 1, true},           // across the line
        {34, 7, 36, 8, true},          // across the top of the curve
        {34, 3, 36, 5, false},         // under the curve
        {4, 3, 6, 5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(itemInRect(&s.header, c.x1, c.y1, c.x2, c.y2, 0), c.in) << c.x1 << "," << c.y1;
    handleData<DBText>(texts)->~DBText();
    disposeHandle(texts);
}

}  // namespace
