// GEOS judges what "Creating road..." makes of random networks of straight
// lanes: the strips and crossing plateaus tile exactly the area of the
// lanes' flat-capped buffers, without overlapping, and every plateau
// outline is a valid polygon.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "element_set_fixture.h"
#include "roads/geos_oracle.h"
#include "roads/lane_fixtures.h"

#include "database/road_records.h"
#include "roads/road_building.h"

namespace {

std::vector<Point2D> planRing(Handle nodes, int n) {
    const Point3D* p = handleData<Point3D>(nodes);
    std::vector<Point2D> ring;
    for (int i = 0; i + 1 < n; ++i) ring.push_back({p[i].x, p[i].y});
    return ring;
}

class RoadNetworkGeosTest : public LaneCutTest {
protected:
    struct Lane {
        Point2D a, b;
        double width;
    };
    // An empty document for the next network.
    void restart() {
        releaseDocumentDatabase();
        initDocumentDatabase();
        doc_.currentSerial = 1;
        buildTileGrid(0, 0, 80, 60, documentTiles());
    }
    // Lanes of one straight segment each through the middle of the site,
    // turned apart by at least 25 degrees and long enough to leave their
    // crossings on both sides.
    std::vector<Lane> randomNetwork(std::mt19937& rng, int n) {
        std::uniform_real_distribution<double> x(25.0, 55.0), y(20.0, 40.0), width(2.0, 5.0), jitter(-0.2, 0.2);
        const double step = 3.14159265358979 / n;
        std::vector<Lane> lanes;
        for (int i = 0; i < n; ++i) {
            const double angle = i * step + jitter(rng);
            const Point2D c{x(rng), y(rng)}, d{std::cos(angle) * 24.0, std::sin(angle) * 24.0};
            lanes.push_back({{c.x - d.x, c.y - d.y}, {c.x + d.x, c.y + d.y}, width(rng)});
        }
        return lanes;
    }
};

TEST_F(RoadNetworkGeosTest, StripsAndCrossingPlateausTileTheLanesBuffers) {
    GeosOracle geos;
    std::mt19937 rng(74);
    int judged = 0, plateaus = 0;
    for (int network = 0; network < 40 && judged < 8; ++network) {
        SCOPED_TRACE(network);
        const std::vector<Lane> lanes = randomNetwork(rng, 2 + network % 3);
        std::vector<Lane> stored;
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            const Lane& l = lanes[i];
            const auto id = static_cast<std::int32_t>(i + 1);
            if (insertLane(toolLane({straight(id, {l.a.x, l.a.y, 0}, {l.b.x, l.b.y, 0}, l.width)})) >= 0)
                stored.push_back(l);
        }
        // A network with a lane marked as overlapping builds without that
        // lane: its buffer is not the strips', so it is not judged here.
        bool deleted = false, inserted = false;
        const bool made = !stored.empty() && lanesWithOverlaps().empty() && createRoads(&deleted, &inserted);
        if (made) {
            ++judged;
            std::optional<GeosOracle::Geom> expected, built;
            for (const Lane& l : stored) {
                GeosOracle::Geom b = geos.flatBuffer(geos.lineString({l.a, l.b}), l.width / 2);
                if (expected)
                    expected.emplace(geos.unite(*expected, b));
                else
                    expected.emplace(std::move(b));
            }
            double pieces = 0.0;
            const auto add = [&](Handle nodes, int n) {
                GeosOracle::Geom g = geos.polygon(planRing(nodes, n));
                pieces += geos.area(g);
                if (built)
                    built.emplace(geos.unite(*built, g));
                else
                    built.emplace(std::move(g));
            };
            for (int i = 0; i < doc_.roads.count; ++i) {
                const RoadItem& r = *tableRecord<RoadItem>(doc_.roads, i);
                if (r.header.state > 0) add(r.nodes, r.nodeCount);
            }
            for (int i = 0; i < doc_.plateaus.count; ++i) {
                const PlateauItem& p = plateauAt(i);
                if (p.header.state <= 0) continue;
                ++plateaus;
                EXPECT_TRUE(geos.isValid(geos.polygon(planRing(p.nodes, p.nodeCount)))) << "plateau " << i;
                add(p.nodes, p.nodeCount);
            }
            ASSERT_TRUE(built && expected);
            const double area = geos.area(*expected);
            EXPECT_LT(geos.symmetricDifferenceArea(*built, *expected), 1e-9 * area);
            EXPECT_NEAR(pieces, geos.area(*built), 1e-9 * area) << "pieces overlap";
        }
        restart();
    }
    EXPECT_GE(judged, 6);
    EXPECT_GE(plateaus, judged) << "every judged network has a crossing";
}

}  // namespace
