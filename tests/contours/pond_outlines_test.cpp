// Pond outline tracing over synthetic sites, with GEOS as the judge of the
// pond areas and of their union.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "contours/pond_height_grid.h"
#include "contours/pond_results.h"
#include "plateaus/geos_judge.h"

namespace {

// A site of nx x ny nodes one unit apart, heights z(x, y), with a boundary
// polygon (the grid box unless given).
class SiteSampler : public GridHeightSource {
public:
    // Finds the height range by visiting every node once and prepares the boundary in two forms.
    // An empty boundary means the grid box; a given one must come without a repeated closing
    // point, since that is added here.
    SiteSampler(int nx, int ny, std::function<double(double, double)> z, std::vector<Point2D> boundary = {})
        : nx_(nx), ny_(ny), z_(std::move(z)), boundary_(std::move(boundary)) {
        if (boundary_.empty()) boundary_ = {{0, 0}, {nx - 1.0, 0}, {nx - 1.0, ny - 1.0}, {0, ny - 1.0}};
        low_ = 1e300;
        high_ = -1e300;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                low_ = std::min(low_, z_(i, j));
                high_ = std::max(high_, z_(i, j));
            }
        for (const Point2D& p : boundary_) outline_.push_back(Point3D{p.x, p.y, 0.0});
        // The open ring is what boundaryPolygon hands out; the closed copy serves the inside test.
        closed_ = outline_;
        if (!closed_.empty()) closed_.push_back(closed_.front());
    }
    void gridSize(std::int32_t& nx, std::int32_t& ny) override {
        nx = nx_;
        ny = ny_;
    }
    // Nodes are one unit apart, so the plan extents equal the last indices. The quarter added to
    // the heights keeps the range from being empty on a flat site.
    bool extents(Point3D& low, Point3D& high) override {
        low = {0.0, 0.0, low_ - 0.25};
        high = {nx_ - 1.0, ny_ - 1.0, high_ + 0.25};
        return true;
    }
    double gridHeight(std::int32_t i, std::int32_t j) override {
        // The same value the real grid returns for a node outside it, so the tracer meets the same
        // edge here.
        if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return 1e101;
        return z_(i, j);
    }
    double heightAt(double x, double y) override { return z_(x, y); }
    std::int32_t inRange(std::int32_t i, std::int32_t j) override {
        return pointInsideSiteOutline(i, j, closed_) ? 1 : 0;
    }
    bool boundaryPolygon(PointBuffer& list) override {
        list.clear();
        for (const Point3D& p : outline_) list.append(p);
        return true;
    }

private:
    int nx_, ny_;
    std::function<double(double, double)> z_;
    std::vector<Point2D> boundary_;
    std::vector<Point3D> outline_;
    std::vector<Point3D> closed_;
    double low_, high_;
};

// Records what the tracer reports and can cancel it at a chosen report, counted from 1. The
// default of -1 matches no count, so such a trace runs to its end.
class ScriptedProgress : public PondProgress {
public:
    explicit ScriptedProgress(int cancelAtReport = -1) : cancelAt_(cancelAtReport) {}
    void beginTrace() override { ++begun; }
    bool reportProgress(double fraction) override {
        fractions.push_back(fraction);
        // The report is stored before the comparison, so a cancelled trace still shows the
        // fraction at which it stopped.
        return static_cast<int>(fractions.size()) != cancelAt_;
    }
    void endTrace() override { ++ended; }
    int begun = 0, ended = 0;
    std::vector<double> fractions;

private:
    int cancelAt_;
};

// A bowl of radius 15 around (cx, cy) (5 at its centre, 9.5 at its rim)
// standing in ground at `ground`; a hill of radius hill (height 20) in its
// middle, with a pit of radius pit (height 5) on the hill.
double bowl(double x, double y, double cx, double cy, double ground, double hill = 0.0, double pit = 0.0) {
    // The pit is tested before the hill because it lies within the hill's radius. With hill 8 and
    // pit 3, a distance of 2 gives 5, a distance of 5 gives 20 and a distance of 10 gives 5 + 2 =
    // 7. With both radii 0 only the bowl is left.
    const double r = std::hypot(x - cx, y - cy);
    if (r < pit) return 5.0;
    if (r < hill) return 20.0;
    return r <= 15.0 ? 5.0 + 0.02 * r * r : ground;
}

// Signed area of an open ring: the index wraps round to close it, and anticlockwise rings come out
// positive. Tests use the sign to check the direction.
double shoelace(const PointBuffer& ring) {
    double s = 0.0;
    for (int i = 0; i < ring.count; ++i) {
        const Point3D& a = ring[i];
        const Point3D& b = ring[(i + 1) % ring.count];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2.0;
}

std::vector<Point2D> plane(const PointBuffer& ring) {
    std::vector<Point2D> out;
    for (int i = 0; i < ring.count; ++i) out.push_back(Point2D{ring[i].x, ring[i].y});
    return out;
}

// Our area of a pond: its outline less its islands.
double pondArea(const PointArrayList& pond) {
    // Ring 0 is the outline and the later rings are islands. The outline keeps its sign, so a
    // clockwise one gives a negative area and fails the comparison with GEOS.
    double a = shoelace(pond.ring(0));
    for (int r = 1; r < pond.size(); ++r) a -= std::fabs(shoelace(pond.ring(r)));
    return a;
}

// Splits the rings as pondArea does, outline as shell and islands as holes, so the two areas can
// be compared.
GEOSGeometry* geosPond(plateau_oracle::Geos& geos, const PointArrayList& pond) {
    std::vector<std::vector<Point2D>> holes;
    for (int r = 1; r < pond.size(); ++r) holes.push_back(plane(pond.ring(r)));
    return geos.polygon(plane(pond.ring(0)), holes);
}

// Traces the site's ponds with the tracer's tolerance.
int trace(SiteSampler& site, PondResult& result, ScriptedProgress& progress, double interval = 1.0) {
    // The tolerance has to be in the result before the trace starts. The return value is 1 for a
    // finished trace, even one without ponds, and 0 for one that was cancelled or never began.
    result.tolerance = PondResult::kTolerance;
    return tracePondOutlines(result, &progress, &site, interval);
}

double waterLevel(const PointArrayList& pond) { return pond.ring(0)[0].z; }

// Every point of every ring of the pond at the level.
void expectLevel(const PointArrayList& pond, double level) {
    for (int r = 0; r < pond.size(); ++r)
        for (int i = 0; i < pond.ring(r).count; ++i) ASSERT_NEAR(pond.ring(r)[i].z, level, 1e-12);
}

TEST(PondWaterLevel, MovesOffTheContourLevelsAtAnyInterval) {
    // The offset 0.025 comes off first, then a level within a tenth of the interval of a contour
    // moves to a tenth below that contour. So 12.99 becomes 12.965, which is near 13, and ends at
    // 12.9; -1.98 becomes -2.005, near -2, and ends at -2.1.
    const struct {
        double saddle, interval, water;
    } cases[] = {
        {12.06, 1.0, 11.9},                         // 0.035 above a level: down to 0.1 below it
        {12.06, 0.5, 11.95},                        // the same rule in fractions of the interval
        {12.5, 1.0, 12.475},                        // mid-way: unchanged
        {12.99, 1.0, 12.9},                         // within 0.1 under the next level
        {12.99, 0.5, 12.95}, {-2.06, 1.0, -2.1},    // below zero: fmod keeps the sign
        {-1.98, 1.0, -2.1},  {12.06, 0.0, 12.035},  // no interval: only the offset
    };
    for (const auto& c : cases)
        EXPECT_NEAR(pondWaterLevel(c.saddle, 0.025, c.interval), c.water, 1e-12)
            << c.saddle << " at " << c.interval;
}

// The bowl spills where the ground begins, at 12.06. Less the offset that is 12.035, too close to
// the contour at 12, so the water stands at 11.9, or at 11.95 for an interval of 0.5. One spill
// level means a single progress report, at 1.0.
TEST(PondOutlines, ABowlHoldsOnePondAtItsSpillLevel) {
    for (const double interval : {1.0, 0.5}) {
        SCOPED_TRACE(interval);
        SiteSampler site(41, 41, [](double x, double y) { return bowl(x, y, 20, 20, 12.06); });
        PondResult result;
        ScriptedProgress progress;
        ASSERT_EQ(trace(site, result, progress, interval), 1);
        EXPECT_EQ(progress.begun, 1);
        EXPECT_EQ(progress.ended, 1);
        ASSERT_EQ(progress.fractions.size(), 1u);
        EXPECT_EQ(progress.fractions.back(), 1.0);
        ASSERT_EQ(result.ponds.size(), 1);
        const PointArrayList& pond = result.ponds.polygon(0);
        ASSERT_EQ(pond.size(), 1);
        expectLevel(pond, interval == 1.0 ? 11.9 : 11.95);
        // The outline runs anticlockwise between the bowl's rim (r = 15) and
        // the first node of the ground (r >= 16).
        const double a = shoelace(pond.ring(0));
        EXPECT_GT(a, M_PI * 15.0 * 15.0);
        EXPECT_LT(a, M_PI * 16.0 * 16.0);
        ASSERT_EQ(result.boxes.size(), 1u);
        // The outline stays within 16 of the centre at 20, that is between 4 and 36, so these
        // limits leave a unit to spare.
        EXPECT_GT(result.boxes[0].minX, 3.0);
        EXPECT_LT(result.boxes[0].maxX, 37.0);
        result.reset();
    }
}

// Two levels are traced. The pit is ringed by the hill at 20 and forms its own pond, while the
// bowl fills round the hill and keeps it as an island, ring 1 of the outer pond.
TEST(PondOutlines, AHillInAPondIsAnIslandAndAPitOnItIsAPondOfItsOwn) {
    SiteSampler site(41, 41, [](double x, double y) { return bowl(x, y, 20, 20, 12.06, 8.0, 3.0); });
    PondResult result;
    ScriptedProgress progress;
    ASSERT_EQ(trace(site, result, progress), 1);
    EXPECT_EQ(progress.fractions.size(), 2u);  // the hill top 20, the ground 12.06
    ASSERT_EQ(result.ponds.size(), 2);
    const PointArrayList* outer = nullptr;
    const PointArrayList* pit = nullptr;
    // The order in which the ponds are stored is not relied on: 15 separates the two water levels,
    // 11.9 and 19.9.
    for (int n = 0; n < 2; ++n) {
        const PointArrayList& p = result.ponds.polygon(n);
        (waterLevel(p) < 15.0 ? outer : pit) = &p;
    }
    ASSERT_TRUE(outer && pit);
    ASSERT_EQ(outer->size(), 2);
    ASSERT_EQ(pit->size(), 1);
    expectLevel(*outer, 11.9);
    expectLevel(*pit, 19.9);  // 19.975 lies within 0.1 under 20

    // The centre lies within the outer pond's outline too, but inside its island, so the pit's
    // level must be the answer.
    Point3D p{20.0, 20.0, 0.0};
    EXPECT_TRUE(result.waterLevelAt(p));
    EXPECT_DOUBLE_EQ(p.z, 19.9);
    // At distance 6 this is on the hill, between the pit's radius of 3 and the hill's of 8.
    // Without water the call returns false and leaves the elevation at -1.
    p = Point3D{26.0, 20.0, -1.0};  // on the hill
    EXPECT_FALSE(result.waterLevelAt(p));
    EXPECT_EQ(p.z, -1.0);
    p = Point3D{32.0, 20.0, 0.0};
    EXPECT_TRUE(result.waterLevelAt(p));
    EXPECT_DOUBLE_EQ(p.z, 11.9);

    // GEOS: every pond is a valid polygon of our area, and the island lies
    // inside the outline.
    plateau_oracle::Geos geos;
    for (int n = 0; n < result.ponds.size(); ++n) {
        const PointArrayList& pond = result.ponds.polygon(n);
        GEOSGeometry* g = geosPond(geos, pond);
        EXPECT_TRUE(geos.valid(g));
        EXPECT_NEAR(geos.area(g), pondArea(pond), 1e-9 * geos.area(g));
        // Islands run anticlockwise like the outline, so code that needs holes turned the other
        // way must reverse them itself.
        for (int r = 0; r < pond.size(); ++r) EXPECT_GT(shoelace(pond.ring(r)), 0.0) << "anticlockwise";
    }
    GEOSGeometry* shell = geos.polygon(plane(outer->ring(0)));
    GEOSGeometry* island = geos.polygon(plane(outer->ring(1)));
    // The island is inside the outline exactly when cutting it with the outline takes no area away
    // from it.
    EXPECT_NEAR(geos.area(geos.intersection(shell, island)), geos.area(island), 1e-9 * geos.area(island));
}

TEST(PondOutlines, SaddlesCloserThanTheToleranceGiveOneLevelTheLower) {
    // Two bowls behind a wall, one spilling at 12.06, the other at 12.04.
    SiteSampler site(81, 41, [](double x, double y) {
        // Among the nodes only the column x = 40 is this close to the middle, so the wall is one
        // node thick and keeps the bowls apart.
        if (std::fabs(x - 40.0) < 0.5) return 30.0;
        return x < 40.0 ? bowl(x, y, 20, 20, 12.06) : bowl(x, y, 60, 20, 12.04);
    });
    PondResult result;
    ScriptedProgress progress;
    ASSERT_EQ(trace(site, result, progress), 1);
    EXPECT_EQ(progress.fractions.size(), 1u);
    ASSERT_EQ(result.ponds.size(), 2);
    // Taken alone, 12.06 would end at 11.9 as well, so it is the single progress report above that
    // shows the two saddles were handled as one level.
    for (int n = 0; n < 2; ++n) expectLevel(result.ponds.polygon(n), 11.9);  // from 12.04: 12.015
}

TEST(PondOutlines, SitesWithoutADepressionInsideHaveNoPonds) {
    const struct {
        const char* name;
        SiteSampler site;
    } cases[] = {
        {"a depression crossing the boundary",
         SiteSampler(41, 41, [](double x, double y) { return bowl(x, y, 20, 20, 12.06); },
                     {{0, 0}, {20, 0}, {20, 40}, {0, 40}})},
        {"a flat site", SiteSampler(20, 20, [](double, double) { return 3.0; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trace needs a site it may change, while the table is const, so each case works on a
        // copy.
        SiteSampler site = c.site;
        PondResult result;
        ScriptedProgress progress;
        EXPECT_EQ(trace(site, result, progress), 1);
        EXPECT_EQ(result.ponds.size(), 0);
        EXPECT_TRUE(result.boxes.empty());
    }
}

// This is the site with the hill and the pit, which has two levels to report. Stopping at the
// first must also discard the ponds already found there, yet endTrace is still called so that
// progress is closed in every started trace.
TEST(PondOutlines, ACancelAfterTheFirstLevelLeavesNoPondsAtAll) {
    SiteSampler site(41, 41, [](double x, double y) { return bowl(x, y, 20, 20, 12.06, 8.0, 3.0); });
    PondResult result;
    ScriptedProgress progress(1);
    EXPECT_EQ(trace(site, result, progress), 0);
    EXPECT_EQ(progress.fractions.size(), 1u);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(result.ponds.size(), 0);
    EXPECT_TRUE(result.boxes.empty());
}

TEST(PondOutlines, WithoutProgressOrSamplerNothingIsTraced) {
    SiteSampler site(5, 5, [](double, double) { return 1.0; });
    ScriptedProgress progress;
    PondResult result;
    EXPECT_EQ(tracePondOutlines(result, nullptr, &site, 1.0), 0);
    EXPECT_EQ(tracePondOutlines(result, &progress, nullptr, 1.0), 0);
    // The arguments are checked before beginTrace, so a refused call needs no matching endTrace.
    EXPECT_EQ(progress.begun, 0);
}

// ------------------------------------------------------------ merging

void addSquarePond(PondResult& result, double x0, double y0, double size, double level) {
    PointArrayList pond;
    // The corners go in anticlockwise with no repeated closing point, the form in which shoelace
    // gives a positive area.
    PointBuffer* ring = pond.at(0);
    for (const Point2D& p :
         std::vector<Point2D>{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}})
        ring->append(Point3D{p.x, p.y, level});
    result.ponds.appendCopy(pond);
}

TEST(PondOutlines, OverlappingAndTouchingPondsMergeIntoTheirUnion) {
    PondResult result;
    addSquarePond(result, 0, 0, 4, 2.0);
    addSquarePond(result, 2, 1, 4, 2.0);    // overlaps the first
    addSquarePond(result, 6, 1, 1, 2.0);    // touches the second
    addSquarePond(result, 20, 20, 3, 2.0);  // apart

    plateau_oracle::Geos geos;
    std::vector<GEOSGeometry*> parts;
    // The expected union must be built before merging, because mergeOverlapping changes the ponds
    // in place. Its area is 16 + 16 - 6 for the overlapping pair, 1 for the touching square and 9
    // for the one apart, 36 in all.
    for (int n = 0; n < result.ponds.size(); ++n) parts.push_back(geosPond(geos, result.ponds.polygon(n)));
    GEOSGeometry* expected = geos.unite(parts);

    result.mergeOverlapping();
    // Boxes are computed after merging, so there is one for each pond that remains: two, not four.
    result.computeBoxes();
    ASSERT_EQ(result.ponds.size(), 2);
    std::vector<GEOSGeometry*> merged;
    double ours = 0.0;
    for (int n = 0; n < result.ponds.size(); ++n) {
        const PointArrayList& pond = result.ponds.polygon(n);
        expectLevel(pond, 2.0);
        merged.push_back(geosPond(geos, pond));
        ours += pondArea(pond);
    }
    GEOSGeometry* got = geos.unite(merged);
    EXPECT_NEAR(ours, geos.area(expected), 1e-9 * geos.area(expected));
    // Equal areas alone could hide a shape in the wrong place, so the shapes are compared as well.
    EXPECT_NEAR(geos.mismatch(got, expected), 0.0, 1e-9 * geos.area(expected));
    ASSERT_EQ(result.boxes.size(), 2u);
}

TEST(PondOutlines, APondCoveredByAnEarlierOneIsDropped) {
    PondResult result;
    addSquarePond(result, 0, 0, 10, 5.0);
    PondResult level;
    addSquarePond(level, 2, 2, 3, 4.0);   // inside
    addSquarePond(level, 0, 0, 10, 4.0);  // on its outline all round
    addSquarePond(level, 20, 0, 3, 4.0);  // apart
    // Coverage is judged in plan: the first two go although their level, 4, differs from the 5 of
    // the pond over them, and a shared outline counts as covered. Only the square at x = 20 is
    // added, as pond 1.
    result.addUncovered(level.ponds);
    ASSERT_EQ(result.ponds.size(), 2);
    EXPECT_EQ(result.ponds.polygon(1).ring(0)[0].x, 20.0);
}

}  // namespace
