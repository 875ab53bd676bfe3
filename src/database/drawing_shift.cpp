#include "database/drawing_shift.h"

#include <cmath>

#include "database/table_walk.h"
#include "database/vertex_lists.h"
#include "geometry/item_transforms.h"

namespace {

constexpr std::uint32_t kMarkedPoint = 0x10000 | 0x20000 | 0x40000;

// Incremental mean of the sampled positions.
struct Mean {
    double x = 0.0, y = 0.0;
    long n = 0;
    void add(double px, double py) {
        const double k = static_cast<double>(n) / (n + 1);
        x = x * k + px / (n + 1);
        y = y * k + py / (n + 1);
        ++n;
    }
    void add(const Point3D& p) { add(p.x, p.y); }
    void addList(Handle h, int count) {
        const Point3D* p = h ? handleData<Point3D>(h) : nullptr;
        for (int i = 0; p && i < count; ++i) add(p[i]);
    }
};

bool live(const ItemHeader& h) { return h.state >= 1; }

void sampleDraftingItems(Mean& m) {
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        const auto& p = recordAs<PointItem>(h);
        if (live(h) && !(p.props.flags & kMarkedPoint)) m.add(p.position);
    });
    forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int) {
        if (!live(h)) return;
        m.add(recordAs<LineItem>(h).start);
        m.add(recordAs<LineItem>(h).end);
    });
    forEachRecord(ItemTable::Circles, [&](ItemHeader& h, int) {
        if (live(h)) m.add(recordAs<CircleItem>(h).centre);
    });
    forEachRecord(ItemTable::VertexLists, [&](ItemHeader& h, int) {
        if (!live(h)) return;
        const auto& v = recordAs<VertexListItem>(h);
        if (!v.vertices) return;
        for (int i = 0; i < v.vertexCount; ++i) {
            if (h.kind == Kind::Polyline) {
                m.add(handleData<Point3D>(v.vertices)[i]);
            } else if (h.kind == Kind::ArcPolyline) {
                const ArcVertex& a = handleData<ArcVertex>(v.vertices)[i];
                m.add(a.centre);
                m.add(a.point);
                m.add(a.directionPoint);
            } else if (h.kind == Kind::Spline || h.kind == Kind::Freehand) {
                const CurveNode& c = handleData<CurveNode>(v.vertices)[i];
                m.add(c.start);
                m.add(c.end);
            }
        }
    });
    forEachRecord(ItemTable::Hatches, [&](ItemHeader& h, int) {
        if (live(h)) m.addList(recordAs<HatchItem>(h).outline, recordAs<HatchItem>(h).outlineCount);
    });
}

}  // namespace

void computeDrawingCentroid(Point2D& out) {
    Mean m;
    forEachRecord(ItemTable::Boundaries, [&](ItemHeader& h, int) {
        if (live(h) && h.kind == Kind::SiteBoundary)
            m.addList(recordAs<BoundaryItem>(h).nodes, recordAs<BoundaryItem>(h).nodeCount);
    });
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        if (live(h) && (recordAs<PointItem>(h).props.flags & kMarkedPoint))
            m.add(recordAs<PointItem>(h).position);
    });
    if (m.n == 0) {
        forEachRecord(ItemTable::BlockModels, [&](ItemHeader& h, int) {
            if (live(h)) m.addList(recordAs<BlockModelItem>(h).nodes, recordAs<BlockModelItem>(h).nodeCount);
        });
        forEachRecord(ItemTable::Plateaus, [&](ItemHeader& h, int) {
            if (live(h)) m.addList(recordAs<PlateauItem>(h).nodes, recordAs<PlateauItem>(h).nodeCount);
        });
        forEachRecord(ItemTable::HousePlots, [&](ItemHeader& h, int) {
            if (live(h)) m.addList(recordAs<HousePlotItem>(h).nodes, recordAs<HousePlotItem>(h).nodeCount);
        });
    }
    if (m.n == 0) sampleDraftingItems(m);
    out = {m.x, m.y};
}

bool shiftDrawing(double dx, double dy) {
    if (std::fabs(dx) < 1e-8 && std::fabs(dy) < 1e-8) return true;
    forEachRecord({ItemTable::Points, ItemTable::Lines, ItemTable::Circles, ItemTable::Texts,
                   ItemTable::VertexLists, ItemTable::Hatches, ItemTable::BlockReferences,
                   ItemTable::BlockModels, ItemTable::Plateaus, ItemTable::HousePlots, ItemTable::Boundaries},
                  [&](ItemHeader& h, int) { translateAnyItem(&h, dx, dy); });
    return true;
}
