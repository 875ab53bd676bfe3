// The plateau table of many random pads of one size, judged by GEOS: the
// pieces cover what the pads cover, every pad's pieces are the pad minus the
// pads processed before it, and every record's pieces do not overlap and
// make its outer ring minus its further rings.

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geos_judge.h"
#include "plateau_fixture.h"

namespace {

using plateau_oracle::Geos;

struct Pad {
    std::vector<Point2D> points;
    bool housePlot;
    double level;
    int tag = 0;
};

// Squares of one size on a grid of half their size (shared edges, touching
// corners, overlaps), or hexagons of one size at free positions (crossings at
// any angle).
std::vector<Pad> randomPads(unsigned seed, int n, bool squares) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> cell(0, 40), level(0, 3), kind(0, 9);
    std::uniform_real_distribution<double> pos(0.0, 60.0);
    std::vector<Pad> pads;
    for (int i = 0; i < n; ++i) {
        Pad p;
        p.housePlot = kind(rng) == 0;
        p.level = level(rng);
        if (squares) {
            const double x = cell(rng), y = cell(rng);
            p.points = {{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}};
        } else {
            const double cx = pos(rng), cy = pos(rng);
            for (int k = 0; k < 6; ++k)
                p.points.push_back({cx + 2.0 * std::cos(k * M_PI / 3), cy + 2.0 * std::sin(k * M_PI / 3)});
        }
        pads.push_back(p);
    }
    return pads;
}

struct PadSet {
    unsigned seed;
    bool squares;
    int count;
};

class PlateauTableGeosTest : public PlateauTableTest, public ::testing::WithParamInterface<PadSet> {};

std::vector<Point2D> open(const LevelPolyline& p) { return PlateauTableTest::openPoints(p); }

}  // namespace

TEST_P(PlateauTableGeosTest, PiecesMatchThePadsProcessedInOrder) {
    const auto [seed, squares, count] = GetParam();
    std::vector<Pad> pads = randomPads(seed, count, squares);
    for (Pad& p : pads) p.tag = p.housePlot ? addHousePlot(p.points, p.level) : addPlateau(p.points, p.level);
    rebuildPlateauTable();
    ASSERT_GT(plateauRecordCount(), 0);

    Geos geos;
    // Processing order: house plots before plateaus, each by level, ties in
    // table order (the house-plot table first).
    std::vector<size_t> order;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < pads.size(); ++i)
            if (pads[i].housePlot == (pass == 0)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (pads[a].housePlot != pads[b].housePlot) return pads[a].housePlot;
        return pads[a].level < pads[b].level;
    });
    std::vector<GEOSGeometry*> padGeoms;
    for (const Pad& p : pads) padGeoms.push_back(geos.polygon(p.points));

    // Pieces by the pad they came from; records' checks on the way.
    std::vector<std::vector<GEOSGeometry*>> piecesOf(pads.size() + 1);
    std::vector<GEOSGeometry*> allPieces;
    double total = 0;
    for (int r = 0; r < plateauRecordCount(); ++r) {
        std::vector<GEOSGeometry*> recordPieces;
        double sum = 0;
        for (int j = 0; j < plateauOutlineCount(r); ++j) {
            const LevelPolyline piece = PlateauTableTest::piece(r, j);
            GEOSGeometry* g = geos.polygon(open(piece));
            recordPieces.push_back(g);
            allPieces.push_back(g);
            sum += geos.area(g);
            ASSERT_GE(piece.tag, 1);
            piecesOf[static_cast<size_t>(piece.tag)].push_back(g);
        }
        total += sum;
        GEOSGeometry* u = geos.unite(recordPieces);
        // Pieces that overlapped would sum to more than their union.
        EXPECT_NEAR(sum, geos.area(u), 1e-9 * sum) << "record " << r;
        std::vector<std::vector<Point2D>> holes;
        for (int s = 0; s < plateauSectionCount(r); ++s)
            holes.push_back(open(PlateauTableTest::ring(r, s + 1)));
        GEOSGeometry* rings = geos.polygon(open(PlateauTableTest::ring(r, 0)), holes);
        EXPECT_LT(geos.mismatch(rings, u), 1e-9 * sum) << "record " << r;
    }

    GEOSGeometry* padUnion = geos.unite(padGeoms);
    EXPECT_LT(geos.mismatch(padUnion, geos.unite(allPieces)), 1e-9 * geos.area(padUnion));

    // Each pad's pieces: the pad minus the pads before it that come near.
    for (size_t k = 0; k < order.size(); ++k) {
        const Pad& pad = pads[order[k]];
        std::vector<GEOSGeometry*> before;
        for (size_t e = 0; e < k; ++e) {
            const Pad& q = pads[order[e]];
            bool near = false;
            for (const Point2D& a : q.points)
                for (const Point2D& b : pad.points) near = near || std::hypot(a.x - b.x, a.y - b.y) < 6.0;
            if (near) before.push_back(padGeoms[order[e]]);
        }
        GEOSGeometry* expected = before.empty() ? padGeoms[order[k]]
                                                : geos.difference(padGeoms[order[k]], geos.unite(before));
        const auto& mine = piecesOf[static_cast<size_t>(pad.tag)];
        GEOSGeometry* got = mine.empty() ? geos.empty() : geos.unite(mine);
        ASSERT_LT(geos.mismatch(expected, got), 1e-9 * 16) << "pad " << pad.tag << " at order " << k;
    }
}

// The first set is the crowded one; under the sanitizers it is half as
// large (the same seed and kind of pads), which keeps its minute down to
// seconds.
#ifdef LUMBRIX_SANITIZED_BUILD
constexpr int kCrowdedPads = 600;
#else
constexpr int kCrowdedPads = 1200;
#endif
INSTANTIATE_TEST_SUITE_P(RandomPads, PlateauTableGeosTest,
                         ::testing::Values(PadSet{7u, true, kCrowdedPads}, PadSet{11u, true, 600},
                                           PadSet{5u, false, 600}, PadSet{23u, false, 600}));
