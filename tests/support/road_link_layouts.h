// Road and path strips and plateaus for the tests and benchmarks of the
// plateau edge links: records that own their buffers, a grid of crossings
// joined by strips, and the pass that tries every strip end against every
// plateau and every plateau against every other, which the links of
// linkRoadObjects must equal.
#pragma once

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "records/item_records.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "roads/plateau_edge_links.h"

inline void linkRoadObjectsByFullPass(const std::vector<RoadItem*>& roads, const std::vector<PathItem*>& paths,
                                      const std::vector<PlateauItem*>& plateaus) {
    for (RoadItem* r : roads)
        for (PlateauItem* p : plateaus)
            if (r && p) linkRoadEndToPlateau(*r, *p);
    for (PathItem* r : paths)
        for (PlateauItem* p : plateaus)
            if (r && p) linkRoadEndToPlateau(*r, *p);
    for (size_t i = 0; i < plateaus.size(); ++i)
        for (size_t j = i + 1; j < plateaus.size(); ++j)
            if (plateaus[i] && plateaus[j]) linkPlateauPair(*plateaus[i], *plateaus[j]);
}

// The first and last outline points of a strip's start and end edges.
struct CapRanges {
    int startA, startB, endA, endB;
};

// Strips and plateaus; the lists hold them in the order they were added
// (a test may put null entries into the lists as well).
class LinkLayout {
public:
    LinkLayout() = default;
    LinkLayout(const LinkLayout&) = delete;
    LinkLayout& operator=(const LinkLayout&) = delete;
    ~LinkLayout() {
        for (RoadItem& r : roadStore_) freeRoadRecord(&r);
        for (PathItem& p : pathStore_) freePathRecord(&p);
        for (PlateauItem& p : plateauStore_) freePlateauRecord(&p);
    }

    // The outline as given (a closed one repeats its first point).
    PlateauItem& addPlateau(const std::vector<Point3D>& outline, int id) {
        PlateauItem& p = plateauStore_.emplace_back();
        p.header.kind = Kind::Plateau;
        p.header.itemId = id;
        initPlateauRecord(&p);
        for (size_t i = 0; i < outline.size(); ++i) setPlateauNode(&p, outline[i], static_cast<int>(i));
        plateaus.push_back(&p);
        return p;
    }
    RoadItem& addRoad(const std::vector<Point3D>& outline, int id, const CapRanges& caps) {
        return addStrip(roadStore_, roads, Kind::Road, initRoadRecord, outline, id, caps);
    }
    PathItem& addPath(const std::vector<Point3D>& outline, int id, const CapRanges& caps) {
        return addStrip(pathStore_, paths, Kind::Path, initPathRecord, outline, id, caps);
    }

    std::vector<RoadItem*> roads;
    std::vector<PathItem*> paths;
    std::vector<PlateauItem*> plateaus;

private:
    template <typename Strip>
    static Strip& addStrip(std::deque<Strip>& store, std::vector<Strip*>& list, ItemKind kind,
                           void (*init)(Strip*), const std::vector<Point3D>& outline, int id,
                           const CapRanges& caps) {
        Strip& s = store.emplace_back();
        s.header.kind = kind;
        s.header.itemId = id;
        init(&s);
        const int n = static_cast<int>(outline.size());
        setHandleSize(s.nodes, n * static_cast<int>(sizeof(Point3D)));
        for (int i = 0; i < n; ++i) handleData<Point3D>(s.nodes)[i] = outline[static_cast<size_t>(i)];
        s.nodeCount = n;
        s.end1NodeA = caps.startA;
        s.end1NodeB = caps.startB;
        s.end2NodeA = caps.endA;
        s.end2NodeB = caps.endB;
        list.push_back(&s);
        return s;
    }

    std::deque<RoadItem> roadStore_;
    std::deque<PathItem> pathStore_;
    std::deque<PlateauItem> plateauStore_;
};

// A grid of columns x rows crossings, 80 m apart: each crossing a plateau
// (id 1000 + its number) whose outline has an edge 10 m wide at 8 m from
// its centre on each side, where a strip abuts, and quarter-circle corners
// of three edges between them (17 outline points, closed).  Roads join the
// crossings along x, paths along y (ids from 1); every strip starts on the
// edge 3 -> 0 of its outline and ends on the edge 1 -> 2.
inline void buildCrossingGrid(LinkLayout& layout, int columns, int rows) {
    constexpr double kSpacing = 80.0, kSide = 8.0, kHalfWidth = 5.0, kPi = 3.14159265358979323846;
    const auto centre = [&](int i, int j) { return Point3D{i * kSpacing, j * kSpacing, 0.0}; };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const Point3D c = centre(i, j);
            std::vector<Point3D> outline;
            // Side k faces the direction k * 90 degrees; its edge runs
            // counter-clockwise, then the corner bends round to side k + 1.
            for (int k = 0; k < 4; ++k) {
                const double a = k * kPi / 2, ca = std::cos(a), sa = std::sin(a);
                const auto at = [&](double along, double out) {
                    return Point3D{std::round(c.x + out * ca - along * sa),
                                   std::round(c.y + out * sa + along * ca), 0.0};
                };
                outline.push_back(at(-kHalfWidth, kSide));
                outline.push_back(at(kHalfWidth, kSide));
                const double r = kSide - kHalfWidth;
                for (double t : {1.0 / 3.0, 2.0 / 3.0}) {
                    const double b = -kPi / 2 + t * (-kPi / 2);  // round the corner's centre
                    const Point3D corner{c.x + kSide * (ca - sa), c.y + kSide * (sa + ca), 0.0};
                    const double bx = std::cos(b + a), by = std::sin(b + a);
                    outline.push_back({corner.x + r * bx, corner.y + r * by, 0.0});
                }
            }
            outline.push_back(outline.front());
            layout.addPlateau(outline, 1000 + j * columns + i);
        }
    int id = 1;
    const CapRanges caps{3, 0, 1, 2};
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const Point3D c = centre(i, j);
            if (i + 1 < columns) {
                const double x0 = c.x + kSide, x1 = c.x + kSpacing - kSide;
                layout.addRoad({{x0, c.y - kHalfWidth, 0},
                                {x1, c.y - kHalfWidth, 0},
                                {x1, c.y + kHalfWidth, 0},
                                {x0, c.y + kHalfWidth, 0},
                                {x0, c.y - kHalfWidth, 0}},
                               id++, caps);
            }
            if (j + 1 < rows) {
                const double y0 = c.y + kSide, y1 = c.y + kSpacing - kSide;
                layout.addPath({{c.x + kHalfWidth, y0, 0},
                                {c.x + kHalfWidth, y1, 0},
                                {c.x - kHalfWidth, y1, 0},
                                {c.x - kHalfWidth, y0, 0},
                                {c.x + kHalfWidth, y0, 0}},
                               id++, caps);
            }
        }
}
