// The tile mask computed from an item's box against the tile-by-tile test:
// random items of the kinds that take the box path, on regular grids (also
// reversed and empty extents) and on tiles that form no grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "database/rect_tests.h"
#include "database/tile_index.h"
#include "item_builders.h"
#include "platform/memory.h"

namespace {

// The mask as every tile's own test gives it.
std::uint64_t maskTileByTile(const ItemHeader* item, const DrawingTile* tiles) {
    std::uint64_t mask = 0;
    for (int i = 0; i < TileCount; ++i) {
        const DrawingTile& t = tiles[i];
        if (itemInRect(item, t.xmin, t.ymin, t.xmax, t.ymax, i)) mask |= std::uint64_t{1} << i;
    }
    return mask;
}

std::uint64_t storedMask(const ItemHeader& h) {
    return (static_cast<std::uint64_t>(h.tileMaskHigh) << 32) | h.tileMaskLow;
}

// Coordinates drawn from a lattice of tenths around the extent, so that many
// of them fall exactly on tile edges and grid lines.
struct Coordinates {
    std::mt19937 rng;
    double lo, hi;
    double operator()() {
        std::uniform_int_distribution<int> steps(static_cast<int>(lo * 10) - 200,
                                                 static_cast<int>(hi * 10) + 200);
        return steps(rng) / 10.0;
    }
};

struct GridCase {
    const char* name;
    double x0, y0, x1, y1;
};

void compareRandomItems(const DrawingTile* tiles, Coordinates& at, const char* name) {
    std::uniform_int_distribution<int> kindOf(0, 4), vertices(0, 6), radius(0, 400);
    for (int n = 0; n < 3000; ++n) {
        const int kind = kindOf(at.rng);
        if (kind == 0) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.position = {at(), at(), 0};
            computeTileMask(&p.header, tiles);
            ASSERT_EQ(storedMask(p.header), maskTileByTile(&p.header, tiles))
                << name << " point " << p.position.x << ", " << p.position.y;
        } else if (kind == 1) {
            LineItem l;
            l.header.kind = Kind::Line;
            l.start = {at(), at(), 0};
            // Every third line is horizontal or vertical, often along an edge.
            l.end = n % 3 == 0   ? Point3D{l.start.x, at(), 0}
                    : n % 3 == 1 ? Point3D{at(), l.start.y, 0}
                                 : Point3D{at(), at(), 0};
            computeTileMask(&l.header, tiles);
            ASSERT_EQ(storedMask(l.header), maskTileByTile(&l.header, tiles))
                << name << " line " << l.start.x << ", " << l.start.y << " - " << l.end.x << ", " << l.end.y;
        } else if (kind == 2 || kind == 3) {
            CircleItem c = circleOf(kind == 2 ? Kind::Circle : Kind::Arc, at(), at(), radius(at.rng) / 10.0,
                                    at() * 3.0, at() * 3.0);
            computeTileMask(&c.header, tiles);
            ASSERT_EQ(storedMask(c.header), maskTileByTile(&c.header, tiles))
                << name << " circle " << c.centre.x << ", " << c.centre.y << " r " << c.radius;
        } else {
            VertexListItem v;
            v.header.kind = Kind::Polyline;
            std::vector<Point3D> pts(static_cast<std::size_t>(vertices(at.rng)));
            for (Point3D& p : pts) p = {at(), at(), 0};
            v.vertexCount = static_cast<std::int32_t>(pts.size());
            v.vertices = newHandle(static_cast<std::int32_t>(pts.size() * sizeof(Point3D)));
            for (std::size_t i = 0; i < pts.size(); ++i) handleData<Point3D>(v.vertices)[i] = pts[i];
            computeTileMask(&v.header, tiles);
            const std::uint64_t expected = maskTileByTile(&v.header, tiles);
            disposeHandle(v.vertices);
            ASSERT_EQ(storedMask(v.header), expected) << name << " polyline of " << pts.size();
        }
    }
}

TEST(TileMaskFromBox, MatchesTheTileByTileTestOnRandomItems) {
    const GridCase grids[] = {
        {"80 x 60", 0, 0, 80, 60},  {"offset", -35.5, 12.25, 410.75, 96.5},
        {"reversed", 80, 60, 0, 0}, {"x reversed", 80, 0, 0, 60},
        {"empty", 5, 5, 5, 5},      {"thin", 0, 0, 80, 0.001},
    };
    std::uint32_t seed = 1;
    for (const GridCase& g : grids) {
        DrawingTile tiles[TileCount];
        buildTileGrid(g.x0, g.y0, g.x1, g.y1, tiles);
        Coordinates at{std::mt19937(seed++), std::min({g.x0, g.y0, g.x1, g.y1}),
                       std::max({g.x0, g.y0, g.x1, g.y1})};
        compareRandomItems(tiles, at, g.name);
    }
}

// Tiles that form no grid (one tile moved, or laid out by hand) are tested
// one by one, with the same answers.
TEST(TileMaskFromBox, TilesThatFormNoGridGiveTheSameMasks) {
    DrawingTile tiles[TileCount];
    buildTileGrid(0, 0, 80, 60, tiles);
    tiles[19].xmax += 7.0;                            // reaches far into its neighbour
    tiles[30] = DrawingTile{50, 5, 20, 15, 0, 0, 0};  // x range given backwards
    Coordinates at{std::mt19937(77), 0, 80};
    compareRandomItems(tiles, at, "irregular");
    // The same array laid out as a grid again: the kept grid follows it.
    buildTileGrid(0, 0, 80, 60, tiles);
    compareRandomItems(tiles, at, "rebuilt");
}

// Table of cases on the 80 x 60 grid (tiles 10 wide and high, reaching 1
// into each neighbour): the points on shared edges belong to every tile that
// reaches them, a line's box spans tiles its diagonal never crosses.
TEST(TileMaskFromBox, PointsOnEdgesAndDiagonalLines) {
    DrawingTile tiles[TileCount];
    buildTileGrid(0, 0, 80, 60, tiles);
    struct Case {
        double ax, ay, bx, by;
        std::uint64_t mask;
    };
    const auto bit = [](int i) { return std::uint64_t{1} << i; };
    const Case cases[] = {
        {11, 5, 11, 5, bit(0) | bit(1)},                      // on tile 0's right edge
        {11.000000005, 5, 11.000000005, 5, bit(0) | bit(1)},  // within the tolerance
        {11.0001, 5, 11.0001, 5, bit(1)},                     // beyond it
        {0, 0, 0, 0, bit(0)},                                 // the extent's corner
        {80, 60, 80, 60, bit(47)},
        {-1, 5, -1, 5, 0},  // outside
        {2, 2, 28, 28, bit(0) | bit(1) | bit(8) | bit(9) | bit(10) | bit(17) | bit(18)},
        {2, 28, 8, 28, bit(16)},  // inside one tile
    };
    for (const Case& c : cases) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {c.ax, c.ay, 0};
        l.end = {c.bx, c.by, 0};
        computeTileMask(&l.header, tiles);
        EXPECT_EQ(storedMask(l.header), maskTileByTile(&l.header, tiles)) << c.ax << ", " << c.ay;
        if (c.ax == c.bx && c.ay == c.by) {
            PointItem p;
            p.header.kind = Kind::Point;
            p.position = {c.ax, c.ay, 0};
            computeTileMask(&p.header, tiles);
            EXPECT_EQ(storedMask(p.header), c.mask) << c.ax << ", " << c.ay;
        } else {
            EXPECT_EQ(storedMask(l.header), c.mask) << c.ax << ", " << c.ay;
        }
    }
}

// Coordinates that are not numbers or are infinite give the tile tests'
// own answers.
TEST(TileMaskFromBox, CoordinatesThatAreNotNumbersOrInfinite) {
    DrawingTile tiles[TileCount];
    buildTileGrid(0, 0, 80, 60, tiles);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Point3D ends[][2] = {{{5, 5, 0}, {nan, 20, 0}},
                               {{nan, nan, 0}, {5, 5, 0}},
                               {{5, 5, 0}, {inf, 5, 0}},
                               {{-inf, 30, 0}, {inf, 30, 0}},
                               {{5, 5, 0}, {5, -inf, 0}}};
    for (const auto& e : ends) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = e[0];
        l.end = e[1];
        computeTileMask(&l.header, tiles);
        EXPECT_EQ(storedMask(l.header), maskTileByTile(&l.header, tiles)) << e[1].x << ", " << e[1].y;

        VertexListItem v;
        v.header.kind = Kind::Polyline;
        const Point3D pts[3] = {{40, 40, 0}, e[0], e[1]};
        v.vertexCount = 3;
        v.vertices = newHandle(static_cast<std::int32_t>(sizeof pts));
        for (int i = 0; i < 3; ++i) handleData<Point3D>(v.vertices)[i] = pts[i];
        computeTileMask(&v.header, tiles);
        const std::uint64_t expected = maskTileByTile(&v.header, tiles);
        disposeHandle(v.vertices);
        EXPECT_EQ(storedMask(v.header), expected) << e[1].x << ", " << e[1].y;
    }
    CircleItem c = circleOf(Kind::Circle, 20, 20, nan);
    computeTileMask(&c.header, tiles);
    EXPECT_EQ(storedMask(c.header), maskTileByTile(&c.header, tiles));
}

}  // namespace
