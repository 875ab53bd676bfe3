// A lane segment drawn in a headless plan view (caps, trimmed ends, the
// highlight colours, a bend after a straight) and
// exported as outline items.
#include <gtest/gtest.h>

#include "support/plan_view_window.h"

#include <cmath>
#include <map>

#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/line_styles.h"
#include "geometry/element_list.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"
#include "roads/lane_tool.h"

namespace {

constexpr int kWidth = 300, kHeight = 300;
using Image = PlanViewWindow::Image;

// World point whose device point is (x, y): one pixel per metre.
Point3D at(int x, int y) { return {x - 10.0, kHeight + 10.0 - y, 0.0}; }

DBLaneSegment capped(std::uint32_t flags) {
    DBLaneSegment s;
    EXPECT_TRUE(s.buildStraight(at(50, 150), at(250, 150), 40.0, true));  // sides at y 130 and 170
    s.calcBounds();
    s.props.flags |= LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd | flags;
    return s;
}

class LaneSegmentDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = new DocumentRecord;
        doc_->viewKind = 2;
        currentDocument = doc_;
        createDefaultLineStyles();
        setFactoryDefaults(&doc_->defaultHotspot.header, Kind::Hotspot);
        ASSERT_TRUE(view_.open(doc_, "LaneSegmentDrawingTest"));
        paper_ = view_.snapshot();
    }
    void TearDown() override {
        view_.close();
        freeLineStyles();
        releaseDocumentPaper(doc_);
        releaseDocumentViews(doc_);
        currentDocument = nullptr;
        delete doc_;
    }
    int inkIn(const Image& img, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += img[y * kWidth + x] != paper_[y * kWidth + x];
        return n;
    }
    // The most frequent ink colour inside the box.
    desktop::Color inkColour(const Image& img, int x0, int y0, int x1, int y1) const {
        std::map<std::uint32_t, int> counts;
        desktop::Color best{};
        int most = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const desktop::Color c = img[y * kWidth + x];
                if (c == paper_[y * kWidth + x]) continue;
                std::uint32_t key = 0;
                std::memcpy(&key, &c, std::min(sizeof key, sizeof c));
                if (++counts[key] > most) {
                    most = counts[key];
                    best = c;
                }
            }
        return best;
    }
    DocumentRecord* doc_ = nullptr;
    Image paper_;
    PlanViewWindow view_{kWidth, kHeight};
};

TEST_F(LaneSegmentDrawingTest, ATrimmedCappedEndDrawsNoCap) {
    // Cap boxes clear of the sides (y 130, 170) and the centre line (y 150).
    auto capInk = [&](const Image& img, int x) {
        return inkIn(img, x - 2, 135, x + 2, 144) + inkIn(img, x - 2, 156, x + 2, 165);
    };
    capped(0).draw(kDrawNormal);
    const Image both = view_.snapshot();
    EXPECT_GT(capInk(both, 50), 0);
    EXPECT_GT(capInk(both, 250), 0);
    fillViewBackground();
    capped(LaneSegmentFlag::StartCut).draw(kDrawNormal);
    const Image trimmed = view_.snapshot();
    EXPECT_EQ(capInk(trimmed, 50), 0);
    EXPECT_GT(capInk(trimmed, 250), 0);
    EXPECT_GT(inkIn(trimmed, 100, 128, 200, 132), 0);  // the left side is there
    capped(LaneSegmentFlag::StartCut).draw(kDrawErase);
    EXPECT_EQ(view_.snapshot(), paper_);
}

TEST_F(LaneSegmentDrawingTest, AHighlightedSegmentDrawsInColour10EvenWithASlopeMark) {
    auto sideColour = [&](std::uint32_t flags) {
        fillViewBackground();
        capped(flags).draw(kDrawNormal);
        return inkColour(view_.snapshot(), 100, 125, 200, 135);
    };
    const desktop::Color highlight = sideColour(0x8000000);
    const desktop::Color slope = sideColour(0x4000000);
    const desktop::Color plain = sideColour(0);
    EXPECT_EQ(sideColour(0x4000000 | 0x100000), highlight);
    EXPECT_EQ(sideColour(0x200000), highlight);
    EXPECT_NE(slope, highlight);
    EXPECT_NE(plain, highlight);
}

// A straight run to the right and a bend of radius 80 turning left off its
// end through a quarter turn, 30 wide, joined as the road tool joins them.
// In device pixels the bend's centre is (120, 120): the straight runs along
// y 200 from x 20 to 120, the bend ends at (200, 120).
class BendDrawingTest : public LaneSegmentDrawingTest {
protected:
    static constexpr double kRadius = 80.0, kHalf = 15.0;
    static constexpr int kCx = 120, kCy = 120;

    DBLane lane() const {
        DBLaneSegment straight, bend;
        EXPECT_TRUE(straight.buildStraight(at(20, kCy + 80), at(kCx, kCy + 80), 2 * kHalf, true));
        EXPECT_TRUE(bend.buildBend(at(kCx, kCy + 80), at(kCx + 80, kCy), 1.0, 0.0, 2 * kHalf, true));
        EXPECT_EQ(bend.segmentKind, LaneSegmentShape::Bend);
        EXPECT_NEAR(bend.centreLine.radius, kRadius, 1e-9);
        for (DBLaneSegment* s : {&straight, &bend}) s->props.flags |= LaneSegmentFlag::Road;
        straight.props.flags |= LaneSegmentFlag::CapAtStart;
        bend.props.flags |= LaneSegmentFlag::CapAtEnd;
        EXPECT_TRUE(joinSegmentSides(straight, bend));
        DBLane l;
        EXPECT_TRUE(l.segments.reset(3, 3));
        EXPECT_TRUE(l.segments.append(straight));
        EXPECT_TRUE(l.segments.append(bend));
        return l;
    }

    // Ink pixels of the bend's quarter (right of and below its centre, 3
    // pixels clear of the joint and the end cap) whose distance from the
    // bend's centre is in [from, to).
    int inkAtDistances(const Image& img, double from, double to) const {
        int n = 0;
        for (int y = kCy + 3; y < kHeight; ++y)
            for (int x = kCx + 3; x < kWidth; ++x) {
                const double d = std::hypot(x - kCx, y - kCy);
                if (d >= from && d < to && img[y * kWidth + x] != paper_[y * kWidth + x]) ++n;
            }
        return n;
    }
    // How many of the bend's directions, every 5 degrees, have ink within
    // 1.5 pixels of the radius r.
    int directionsInkedAt(const Image& img, double r) const {
        int inked = 0;
        for (int deg = 5; deg <= 85; deg += 5) {
            const double a = deg * 3.14159265358979 / 180.0;
            const int px = kCx + static_cast<int>(std::lround(r * std::sin(a)));
            const int py = kCy + static_cast<int>(std::lround(r * std::cos(a)));
            inked += inkIn(img, px - 1, py - 1, px + 1, py + 1) > 0;
        }
        return inked;
    }
    // The bend's edges are arcs at the radius less and plus the half-width:
    // every direction of the quarter shows both, and nothing lies beyond the
    // outer arc (a sharp corner would) or between the edges and the centre
    // line's arc away from them.
    void expectRoundBend(const Image& img) const {
        EXPECT_EQ(directionsInkedAt(img, kRadius + kHalf), 17);
        EXPECT_EQ(directionsInkedAt(img, kRadius - kHalf), 17);
        EXPECT_EQ(inkAtDistances(img, kRadius + kHalf + 2.5, 1e9), 0);
        EXPECT_EQ(inkAtDistances(img, kRadius - kHalf + 2.5, kRadius - 5), 0);
        EXPECT_EQ(inkAtDistances(img, kRadius + 5, kRadius + kHalf - 2.5), 0);
        EXPECT_EQ(inkAtDistances(img, 0, kRadius - kHalf - 2.5), 0);
    }
};

TEST_F(BendDrawingTest, ALaneBendDrawsItsEdgesAsArcsOffsetByTheHalfWidth) {
    DBLane l = lane();
    for (std::int32_t i = 0; i < l.segments.usedCount(); ++i) l.segments.elementAt(i)->draw(kDrawNormal);
    expectRoundBend(view_.snapshot());
}

// Two straight runs meeting at a right angle, 30 wide, joined as the road
// tool joins them: the inner edges end where they meet, at (105, 185), and
// the outer ones reach their common corner at (135, 215); no edge runs on
// past its meeting point.
TEST_F(LaneSegmentDrawingTest, StraightRunsAtACornerMeetAtTheirEdgesWithoutOverlap) {
    DBLaneSegment first, second;
    ASSERT_TRUE(first.buildStraight(at(20, 200), at(120, 200), 30.0, true));
    ASSERT_TRUE(second.buildStraight(at(120, 200), at(120, 100), 30.0, true));
    ASSERT_TRUE(joinSegmentSides(first, second));
    first.draw(kDrawNormal);
    second.draw(kDrawNormal);
    const Image img = view_.snapshot();
    EXPECT_EQ(inkIn(img, 108, 182, 117, 188), 0);  // the first's inner edge beyond the meeting point
    EXPECT_EQ(inkIn(img, 102, 188, 108, 197), 0);  // the second's inner edge beyond it
    EXPECT_GT(inkIn(img, 128, 213, 136, 217), 0);  // the outer edges reach the corner
    EXPECT_GT(inkIn(img, 133, 206, 137, 214), 0);
    EXPECT_EQ(inkIn(img, 138, 218, 160, 240), 0);  // and stop there
}

// ------------------------------------------------------------------ export

struct Exported {
    int lines = 0, arcs = 0, circles = 0, hotspots = 0;
};

Exported exportOf(const DBLaneSegment& s, bool withPoints, ElementList& out) {
    EXPECT_TRUE(laneToOutlineElements(s, out, withPoints));
    Exported e;
    for (int i = 0; i < out.count(); ++i) {
        const ItemHeader* h = out.at(i)->held();
        switch (h->kind) {
        case Kind::Line:
            ++e.lines;
            break;
        case Kind::Arc:
            ++e.arcs;
            break;
        case Kind::Circle:
            ++e.circles;
            break;
        case Kind::Point:
            e.hotspots += (reinterpret_cast<const PointItem*>(h)->props.flags & ItemFlag::HotspotFlag) != 0;
            break;
        default:
            ADD_FAILURE() << "unexpected kind " << h->kind;
        }
    }
    return e;
}

TEST_F(LaneSegmentDrawingTest, TheExportMakesBothCapsOfTrimmedEndsAndSixHotspots) {
    DBLaneSegment s = capped(LaneSegmentFlag::StartCut | LaneSegmentFlag::EndCut | 0x4000000);
    s.props.lineStyle = 2;
    ElementList plain;
    const Exported e = exportOf(s, false, plain);
    EXPECT_EQ(e.lines, 3 + 4);  // centre line, two sides, two lines per cap
    EXPECT_EQ(e.hotspots, 0);
    const auto* centre = reinterpret_cast<const LineItem*>(plain.at(0)->held());
    EXPECT_EQ(centre->props.lineStyle, 5);
    EXPECT_EQ(centre->props.flags, 0u);  // only the low 16 bits go along
    EXPECT_EQ(reinterpret_cast<const LineItem*>(plain.at(1)->held())->props.lineStyle, 2);

    ElementList withPoints;
    const Exported p = exportOf(s, true, withPoints);
    EXPECT_EQ(p.lines, 7);
    EXPECT_EQ(p.hotspots, 6);

    DBLaneSegment bend;
    ASSERT_TRUE(bend.buildArc({0, 0, 0}, 20, 0, 90, 4, 0, 0, true));
    ElementList arcs;
    const Exported b = exportOf(bend, false, arcs);
    EXPECT_EQ(b.arcs, 3);
    EXPECT_EQ(b.lines, 0);
    ElementList none(0, 0);
    EXPECT_FALSE(laneToOutlineElements(bend, none, false));
}

TEST_F(LaneSegmentDrawingTest, SidesWithLinkPointsExportTheirVisibleParts) {
    DBLaneSegment s = capped(0);
    s.props.flags &= ~(LaneSegmentFlag::CapAtStart | LaneSegmentFlag::CapAtEnd);
    ASSERT_TRUE(s.leftLinks.reset(5, 5));
    const double y = s.leftSide.start.y;
    s.leftLinks.append(LinkPoint{s.leftSide.start.x + 20, y, 0.1, 1});
    s.leftLinks.append(LinkPoint{s.leftSide.start.x + 60, y, 0.3, 0});
    s.leftLinks.append(LinkPoint{s.leftSide.start.x + 120, y, 0.6, 1});
    s.leftLinks.append(LinkPoint{s.leftSide.start.x + 160, y, 0.8, 0});
    ElementList parts;
    EXPECT_EQ(exportOf(s, false, parts).lines, 1 + 2 + 1);
    const auto* first = reinterpret_cast<const LineItem*>(parts.at(1)->held());
    EXPECT_NEAR(first->start.x, s.leftSide.start.x + 20, 1e-9);
    EXPECT_NEAR(first->end.x, s.leftSide.start.x + 60, 1e-9);
    s.props.flags |= 0x200000;  // at a crossing: the sides go whole
    ElementList whole;
    EXPECT_EQ(exportOf(s, false, whole).lines, 3);
}

}  // namespace
