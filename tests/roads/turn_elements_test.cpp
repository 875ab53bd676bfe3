// Turn elements at a node and turnRight: the order of the pieces leaving a
// node, and the answer for an arriving lane, judged at random stars of lines
// by an independent sort of their directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/polyline_chains.h"
#include "roads/lane_records.h"
#include "roads/turn_elements.h"
#include "support/curve_shapes.h"

namespace {

using testpieces::arc;
using testpieces::line;

CurveSegment fullCircle(double cx, double cy, double r, double a) {
    CurveSegment s = arc(cx, cy, r, a, a);
    s.kind = kSegmentCircle;
    return s;
}

// The parallel lists turnRight takes: piece i belongs to segment id i + 1.
struct Star {
    LaneSegmentList segments;
    CurveSegmentList pieces{5, 5};

    explicit Star(const std::vector<CurveSegment>& list) {
        EXPECT_TRUE(segments.reset(static_cast<std::int32_t>(list.size()), 5));
        for (std::size_t i = 0; i < list.size(); ++i) {
            DBLaneSegment s;
            s.header.itemId = static_cast<std::int32_t>(i) + 1;
            EXPECT_TRUE(segments.append(s));
            EXPECT_TRUE(pieces.append(list[i]));
        }
    }
    struct Answer {
        bool ok = false;
        std::int32_t index = -1;
        bool atStart = false;
    };
    Answer turn(std::int32_t key, double dx, double dy, double x = 0, double y = 0) const {
        Answer a;
        a.ok = turnRight(segments, pieces, key, dx, dy, x, y, a.index, a.atStart);
        return a;
    }
};

TEST(TurnRight, TwoPiecesAnswerEachOther) {
    // Arriving from the west (the piece leaves the node westwards) with the
    // other piece to the north or to the south: the other, either way.
    for (double other : {5.0, -5.0}) {
        SCOPED_TRACE(other);
        const Star star({line(0, 0, -10, 0), line(0, other, 0, 0)});
        const Star::Answer a = star.turn(1, -1, 0);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.index, 1);
        EXPECT_EQ(a.atStart, false) << "the second piece ends at the node";
        const Star::Answer b = star.turn(2, 0, other);
        ASSERT_TRUE(b.ok);
        EXPECT_EQ(b.index, 0);
        EXPECT_EQ(b.atStart, true);
    }
}

TEST(TurnRight, TheRightHandNeighbourOfACrossIsTheNextCounterClockwise) {
    // A lane arriving from the west at a cross: looking back west, turning
    // counter-clockwise meets the south branch first, the right turn.
    const Star star({line(-10, 0, 0, 0), line(0, 0, 10, 0), line(0, 0, 0, 10), line(0, -10, 0, 0)});
    const Star::Answer a = star.turn(1, -1, 0);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.index, 3);
    const Star::Answer none = star.turn(9, -1, 0);
    EXPECT_FALSE(none.ok) << "no element of the arriving segment";
}

TEST(TurnElements, ANodeInsideAPieceGivesTwoElements) {
    TurnElemArray array;
    ASSERT_TRUE(array.setSize(1, 5));
    double arriving = 0.0;
    ASSERT_TRUE(addTurnElems(9, 4, 2, 0, 0.0, arriving, line(-10, 0, 10, 0), 6, array));
    ASSERT_EQ(array._count, 2);
    const RCturnElem& first = *array.elementAt(0);
    const RCturnElem& second = *array.elementAt(1);
    EXPECT_EQ(first.key, 4);
    EXPECT_EQ(second.key, 4);
    EXPECT_EQ(first.index, 6);
    EXPECT_EQ(second.index, 6);
    EXPECT_EQ(first.atStart, 1) << "the part after the node leaves eastwards, angle 0";
    EXPECT_NEAR(first.angle, 0.0, 1e-12);
    EXPECT_NEAR(first.piece.start.x, 2.0, 1e-12);
    EXPECT_NEAR(first.piece.end.x, 10.0, 1e-12);
    EXPECT_EQ(second.atStart, 0);
    EXPECT_NEAR(second.angle, kPi, 1e-9);
    EXPECT_NEAR(second.piece.end.x, 2.0, 1e-12);
    EXPECT_EQ(array.findSorted(second), 1);
    EXPECT_EQ(array.find(first), 0);
}

TEST(TurnElements, AnArcTurningLeftComesAfterALineAndOneTurningRightBefore) {
    // All three leave the node (0, 0) eastwards; the reference points south,
    // so their angle is a quarter turn.
    const CurveSegment straightOn = line(0, 0, 10, 0);
    const CurveSegment left = arc(0, 5, 5, 270, 300);  // leaves from its start
    const CurveSegment right = arc(0, -5, 5, 60, 90);  // leaves from its end
    const double reference = 1.5 * kPi;
    struct Case {
        const char* name;
        std::vector<int> insertOrder;
    };
    const Case cases[] = {{"line first", {0, 1, 2}}, {"arcs first", {1, 2, 0}}, {"right first", {2, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnElemArray array;
        ASSERT_TRUE(array.setSize(3, 0));
        double arriving = 0.0;
        const CurveSegment pieces[3] = {straightOn, left, right};
        for (int i : c.insertOrder)
            ASSERT_TRUE(addTurnElems(99, i, 0, 0, reference, arriving, pieces[i], i, array));
        ASSERT_EQ(array._count, 3);
        EXPECT_EQ(array.elementAt(0)->index, 2);
        EXPECT_EQ(array.elementAt(1)->index, 0);
        EXPECT_EQ(array.elementAt(2)->index, 1);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(array.elementAt(k)->angle, 0.5 * kPi, 1e-9);
        EXPECT_FALSE(array.insertSorted(*array.elementAt(0))) << "full, no step";
        EXPECT_EQ(array._count, 3);
    }
}

TEST(TurnElements, TwoArcsWithCentresInOneDirection) {
    // Both leave (0, 0) eastwards turning left, centres north at 5 and 10:
    // the wider one (farther centre) bends less and comes first.
    double arriving = 0.0;
    TurnElemArray array;
    ASSERT_TRUE(array.setSize(2, 0));
    ASSERT_TRUE(addTurnElems(99, 1, 0, 0, 0.5 * kPi, arriving, arc(0, 5, 5, 270, 300), 0, array));
    ASSERT_TRUE(addTurnElems(99, 2, 0, 0, 0.5 * kPi, arriving, arc(0, 10, 10, 270, 280), 1, array));
    ASSERT_EQ(array._count, 2);
    EXPECT_EQ(array.elementAt(0)->index, 1);
    EXPECT_EQ(array.elementAt(1)->index, 0);
}

TEST(TurnRight, TheArrivingElementLastAnswersTheFirst) {
    // The arriving arc leaves the node eastwards turning right: angle 2 pi,
    // the last element; the answer is the first, the branch to the north.
    const Star star({arc(0, -5, 5, 60, 90), line(0, 0, 0, 10), line(0, 0, 0, -10)});
    const Star::Answer a = star.turn(1, 1, 0);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.index, 1);
    EXPECT_TRUE(a.atStart);
}

TEST(TurnRight, RefusedInputs) {
    const Star empty({});
    EXPECT_FALSE(empty.turn(1, 1, 0).ok);
    const Star one({line(0, 0, 10, 0)});
    EXPECT_FALSE(one.turn(1, 1, 0).ok) << "a single element";
    // A full circle through the node has no leaving direction.
    const Star circle({line(0, 0, 10, 0), fullCircle(0, 5, 5, 270)});
    EXPECT_FALSE(circle.turn(1, 1, 0).ok);
}

// The next direction counter-clockwise from the reference direction among
// the directions leaving the node, by atan2 alone.
struct Leaving {
    double angle;
    std::int32_t index;
    bool atStart;
};

TEST(TurnRight, RandomStarsAgreeWithAnAtan2Sort) {
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double twoPi = 2.0 * std::acos(-1.0);
    for (int star = 0; star < 300; ++star) {
        const int lines = 2 + static_cast<int>(random() % 11);
        const double nx = 100.0 * unit(random) - 50.0;
        const double ny = 100.0 * unit(random) - 50.0;
        std::vector<CurveSegment> pieces;
        std::vector<Leaving> leaving;
        std::vector<double> taken;
        auto freeDirection = [&]() {
            for (;;) {
                const double a = twoPi * unit(random);
                bool clear = true;
                for (double t : taken) {
                    const double gap = std::fabs(std::remainder(a - t, twoPi));
                    if (gap < 1e-3) clear = false;
                }
                if (clear) {
                    taken.push_back(a);
                    return a;
                }
            }
        };
        for (int i = 0; i < lines; ++i) {
            const double a = freeDirection();
            const double length = 1.0 + 20.0 * unit(random);
            const double fx = nx + length * std::cos(a);
            const double fy = ny + length * std::sin(a);
            switch (random() % 3) {
            case 0:  // starts at the node
                pieces.push_back(line(nx, ny, fx, fy));
                leaving.push_back({a, i, true});
                break;
            case 1:  // ends at the node
                pieces.push_back(line(fx, fy, nx, ny));
                leaving.push_back({a, i, false});
                break;
            default: {  // runs through the node
                const double back = a + kPi;
                taken.push_back(std::fmod(back, twoPi));
                const double bl = 1.0 + 20.0 * unit(random);
                pieces.push_back(line(nx + bl * std::cos(back), ny + bl * std::sin(back), fx, fy));
                leaving.push_back({a, i, true});
                leaving.push_back({back, i, false});
                break;
            }
            }
        }
        const Leaving& arriving = leaving[random() % leaving.size()];
        const double dx = std::cos(arriving.angle);
        const double dy = std::sin(arriving.angle);
        const double reference = std::atan2(dy, dx);
        const Leaving* expected = nullptr;
        double best = twoPi + 1.0;
        for (const Leaving& l : leaving) {
            if (&l == &arriving) continue;
            double turn = std::fmod(std::atan2(std::sin(l.angle), std::cos(l.angle)) - reference, twoPi);
            if (turn < 0) turn += twoPi;
            if (turn < best) {
                best = turn;
                expected = &l;
            }
        }
        SCOPED_TRACE(star);
        const Star s(pieces);
        const Star::Answer a = s.turn(arriving.index + 1, dx, dy, nx, ny);
        ASSERT_TRUE(a.ok);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(a.index, expected->index);
        EXPECT_EQ(a.atStart, expected->atStart);
    }
}

}  // namespace
