#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "records/contour_line.h"

namespace {

struct SampledBox {
    double box[4] = {1e101, 1e101, -1e101, -1e101};
    bool sized = false;
};

// The box of a smooth line worked out the plain way: every start point and
// the points at t = 0.05 .. 1.0 of every span, one after the other, an edge
// moving only for a point strictly beyond it.
SampledBox sampleEverySpan(const ContourLine& line) {
    SampledBox out;
    double* box = out.box;
    auto widen = [box](Point2D q) {
        if (q.x < box[0]) box[0] = q.x;
        if (q.y < box[1]) box[1] = q.y;
        if (q.x > box[2]) box[2] = q.x;
        if (q.y > box[3]) box[3] = q.y;
    };
    for (int i = 0; i < line.pieceCount; ++i) {
        const ContourPiece& p = *line.pieces.elementAt(i);
        widen(p.start);
        for (int k = 1; k <= 20; ++k) {
            Point2D q;
            contourPiecePointAt(1, p, k * 0.05, q);
            widen(q);
        }
    }
    out.sized = (box[2] - box[0]) > 1e-8 || (box[3] - box[1]) > 1e-8;
    return out;
}

struct Span {
    Point2D start, startTangent, end, endTangent;
};

void makeSmoothLine(ContourLine& line, const std::vector<Span>& spans) {
    initContourLine(&line);
    setContourSmoothFlag(&line, 1);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        ContourPiece piece;
        piece.start = spans[i].start;
        piece.startTangent = spans[i].startTangent;
        piece.end = spans[i].end;
        piece.endTangent = spans[i].endTangent;
        ASSERT_TRUE(setContourPiece(&line, static_cast<int>(i), piece));
    }
}

// Spans through the points, each tangent the chord between the points on
// either side (the end points stand in for their missing neighbour).
std::vector<Span> spansThrough(const std::vector<Point2D>& pts) {
    const int last = static_cast<int>(pts.size()) - 1;
    auto at = [&pts, last](int i) { return pts[static_cast<std::size_t>(std::clamp(i, 0, last))]; };
    auto chordAround = [&at](int i) { return Point2D{at(i + 1).x - at(i - 1).x, at(i + 1).y - at(i - 1).y}; };
    std::vector<Span> spans;
    for (int i = 0; i < last; ++i) spans.push_back({at(i), chordAround(i), at(i + 1), chordAround(i + 1)});
    return spans;
}

// A closed loop through `n` points around (cx, cy), radius r wobbling by
// `wobble`.
std::vector<Point2D> wobblyLoop(double cx, double cy, double r, double wobble, int n, std::uint32_t seed) {
    std::vector<Point2D> pts;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double a = 2.0 * M_PI * i / n;
        const double rr = r * (1.0 + wobble * ((seed >> 8) / 16777216.0 - 0.5));
        pts.push_back(Point2D{cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    pts.push_back(pts.front());
    return pts;
}

// Equal to the bit, so that 0.0 and -0.0 differ.
void expectSameBox(const ContourLine& line, const SampledBox& want, const std::string& name) {
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(line.box[k]), std::bit_cast<std::uint64_t>(want.box[k]))
            << name << " edge " << k << ": " << line.box[k] << " against " << want.box[k];
}

// Spans whose samples stay well inside the box of the start points are not
// sampled; every box, from straight and looping lines, lines touching their
// box, far from the origin, of one span or none in size, is still the box of
// every sample to the bit.
TEST(ContourLineBox, SmoothBoxIsTheBoxOfEverySampleToTheBit) {
    struct Case {
        std::string name;
        std::vector<Point2D> points;  // through spansThrough, when not empty
        std::vector<Span> spans;
    };
    const double big = 0x1p52;
    std::vector<Case> cases = {
        {"straight zigzag", {}, {}},
        {"loop bulging beyond its starts", {}, {}},
        {"square touching its box", {}, {}},
        {"wobbly loop", wobblyLoop(3.0, -2.0, 10.0, 0.3, 64, 11), {}},
        {"wobbly loop far away", wobblyLoop(1e9, -3e9, 25.0, 0.5, 200, 12), {}},
        {"wobbly loop at 2^52", wobblyLoop(big, big, 40.0, 0.4, 100, 13), {}},
        {"tiny loop", wobblyLoop(1e-300, 1e-300, 1e-305, 0.4, 40, 14), {}},
        {"single span", {}, {{{1, 2}, {3, -4}, {5, 2}, {-3, -4}}}},
        {"all one point", {}, {{{2, 2}, {0, 0}, {2, 2}, {0, 0}}, {{2, 2}, {0, 0}, {2, 2}, {0, 0}}}},
        {"signed zeros",
         {},
         {{{0.0, 0.0}, {-0.0, -0.0}, {0.0, 0.0}, {-0.0, 0.0}},
          {{-0.0, -0.0}, {0.0, -0.0}, {-0.0, 0.0}, {0.0, 0.0}},
          {{0.0, 0.0}, {0.0, 0.0}, {1.0, 1.0}, {0.0, 0.0}},
          {{-0.0, -0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}}},
        {"huge tangents",
         {},
         {{{-1, -1}, {1e307, 0}, {1, 1}, {1e307, 0}},
          {{1, 1}, {0, 0}, {0, 5}, {0, 0}},
          {{0, 5}, {0, 0}, {-1, -1}, {0, 0}},
          {{0, 0}, {1e-3, 0}, {0.5, 0.5}, {1e-3, 0}}}},
    };
    for (int i = 0; i < 12; ++i) cases[0].points.push_back(Point2D{i * 1.5, (i % 2) * 4.0 - 1.0});
    // A circle of four spans: the samples, not the starts, reach out to
    // about 1.1 of the radius.
    cases[1].spans = {{{1, 0}, {0, 2}, {0, 1}, {-2, 0}},
                      {{0, 1}, {-2, 0}, {-1, 0}, {0, -2}},
                      {{-1, 0}, {0, -2}, {0, -1}, {2, 0}},
                      {{0, -1}, {2, 0}, {1, 0}, {0, 2}}};
    cases[2].spans = {{{0, 0}, {1, 0}, {1, 0}, {1, 0}},
                      {{1, 0}, {0, 1}, {1, 1}, {0, 1}},
                      {{1, 1}, {-1, 0}, {0, 1}, {-1, 0}},
                      {{0, 1}, {0, -1}, {0, 0}, {0, -1}},
                      {{0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {0.5, 0.5}}};
    for (const Case& c : cases) {
        ContourLine line;
        makeSmoothLine(line, c.points.empty() ? c.spans : spansThrough(c.points));
        const SampledBox want = sampleEverySpan(line);
        EXPECT_EQ(contourBoundingBox(&line), want.sized) << c.name;
        expectSameBox(line, want, c.name);
        freeContourLine(&line);
    }
}

// The span from A to B ends at the line's rightmost start point, and all its
// Bezier points, as worked out, lie left of it; yet its sample at t = 1 lands
// one bit right of B.  Skipping a span whose hull is merely inside the
// starts' box (no margin for rounding), or bounding by the starts alone,
// loses that bit.
TEST(ContourLineBox, SpanRoundingPastTheRightmostStartWidensTheBox) {
    const Point2D a{-13.300028508350437, 0.0}, b{-7.72939393523565, 1.0};
    ContourLine line;
    makeSmoothLine(line, {{a, {9.88808066681151, 1.0}, b, {10.543820462534233, 1.0}},
                          {b, {-1.0, 2.0}, {-10.0, 3.0}, {-3.0, 0.0}},
                          {{-10.0, 3.0}, {-3.0, 0.0}, {-16.0, -2.0}, {0.0, -3.0}},
                          {{-16.0, -2.0}, {0.0, -3.0}, a, {3.0, 1.0}}});
    Point2D last;
    contourPiecePointAt(1, *line.pieces.elementAt(0), 1.0, last);
    ASSERT_GT(last.x, b.x);
    const SampledBox want = sampleEverySpan(line);
    ASSERT_EQ(want.box[2], last.x);
    EXPECT_TRUE(contourBoundingBox(&line));
    expectSameBox(line, want, "rounding past B");
    freeContourLine(&line);
}

}  // namespace
