/*
 * Works out the height that plateaus, roads and their slope faces give the surface at a point, in
 * two families of queries. The first carries a Running state through the features, side 0 before
 * side 1, so lowering starts from the already raised height. The second, behind designedHeightAt,
 * changes the caller's point in place and takes at most one face per feature and side. In both, an
 * outline hit overrides what earlier faces gave and ends the search. FeatureHeightBoxes only
 * spares work; its entries match records by table index, so they must be built again once the
 * features change.
 */
#include "database/feature_heights.h"

#include <algorithm>
#include <cmath>

#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "records/handle_arrays.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/geometry_utilities.h"
#include "roads/crossing_plateaus.h"

namespace {

// Plateaus with this bit are passed over by the queries that take boxes; inPlateauClass does not
// test it.
constexpr std::uint32_t PlateauExcludedFlag = 0x100;    // bit 8
constexpr std::uint32_t PlateauRoadLinkFlag = 0x40000;  // bit 18

// Wider by far than the tolerance of the point-in-polygon test.
constexpr double kBoxMargin = 1e-6;

// Takes in the faces of both sides whether active or not, so the box can be too large but not too
// small. A null record keeps the inverted start box (1e300 to -1e300), which no ordinary point or
// plan box meets.
template <class R>
FeatureHeightBoxes::Box featureBox(const R* r) {
    FeatureHeightBoxes::Box box;
    if (!r) return box;
    const auto addPoints = [&box](Handle points, int count) {
        for (int k = 0; k < count; ++k)
            if (const Point3D* p = handleElement<Point3D>(points, k, count)) box.add(p->x, p->y);
    };
    addPoints(r->nodes, r->nodeCount);
    for (Handle faces : {r->faces0, r->faces1})
        for (int k = 0; k < r->facesPerSide; ++k) {
            const SlopeFace* f = slopeFaceAt(faces, r->facesPerSide, k);
            if (!f) break;
            addPoints(f->points, f->pointCount);
        }
    return box;
}

// Whether feature i of the list may reach the point (true without boxes).
bool mayReach(const std::vector<FeatureHeightBoxes::Box>* boxes, int i, double x, double y) {
    // An index past the end of the box list counts as reachable, so a short list costs time and
    // not a missed feature.
    return !boxes || i >= static_cast<int>(boxes->size()) ||
           (*boxes)[static_cast<std::size_t>(i)].mayHold(x, y);
}

// What a search has found so far: the height that the next face is compared with, and the source
// of its last change.
struct Running {
    double z;
    FeatureHeightHit hit;
    Point3D normal{0.0, 0.0, 1.0};
    bool haveNormal = false;
};

// Applies the active faces of one side that contain (x, y) to the running
// height, as heightFromFeaturesAt does.
void applyFaces(Handle faces, int count, int side, double x, double y, int kind, std::int32_t id,
                Running& run) {
    // Each accepted face changes run.z before the next is compared, so side 0 ends at the highest
    // plane and side 1 at the lowest. From z = 100, side 0 planes at 102, 101 and 105 give 102,
    // skip 101, then give 105.
    for (int k = 0; k < count; ++k) {
        const SlopeFace* f = slopeFaceAt(faces, count, k);
        if (!f) break;
        if (!f->active || pointInPolygonXY(x, y, f->points, f->pointCount) <= 0) continue;
        double zf;
        // A face without a usable plane is skipped, and the faces after it still count.
        if (!faceHeight(*f, x, y, zf)) continue;
        if (!faceTakesHeight(side, run.z, zf)) continue;
        run.z = zf;
        run.hit = FeatureHeightHit{1, kind, id, k, side};
        // faceHeight solves a*x + b*y + c*z + d = 0 for z; the normal is that plane's coefficients
        // negated, not scaled to unit length here.
        run.normal = Point3D{-f->a, -f->b, -f->c};
        run.haveNormal = true;
    }
}

// Result 1 counts in both modes; 2, the strict inside, is refused with outlineOnly, and the caller
// then goes on to the feature's faces.
bool outlineHit(double x, double y, Handle nodes, int nodeCount, bool outlineOnly) {
    const int where = pointInPolygon(Point2D{x, y}, nodes, nodeCount);
    if (where == 1) return true;
    return where == 2 && !outlineOnly;
}

// One pass over the plateaus; true when an outline ended the search.
bool plateauPass(double x, double y, int side, bool onlySloped, bool outlineOnly,
                 const FeatureHeightBoxes* boxes, Running& run) {
    for (int i = 0; i < plateauCount(); ++i) {
        if (!mayReach(boxes ? &boxes->plateaus : nullptr, i, x, y)) continue;
        const PlateauItem* p = plateauRecordAt(i);
        if (!p || p->header.state <= 0) continue;
        if (p->props.flags & PlateauExcludedFlag) continue;
        if (onlySloped && !p->makeSlopes) continue;
        if (outlineHit(x, y, p->nodes, p->nodeCount, outlineOnly)) {
            // The level replaces the running height outright, even where faces of earlier plateaus
            // had raised it further.
            run.z = p->level;
            // The face number is carried over from an earlier face hit and means nothing here;
            // heightFromFeaturesAt hands it out only when where is 1.
            run.hit = FeatureHeightHit{2, Kind::Plateau, p->header.itemId, run.hit.face, side};
            run.normal = Point3D{0.0, 0.0, 1.0};
            run.haveNormal = true;
            return true;
        }
        if (p->makeSlopes)
            applyFaces(side == 0 ? p->faces0 : p->faces1, p->facesPerSide, side, x, y, Kind::Plateau,
                       p->header.itemId, run);
    }
    return false;
}

bool roadPass(double x, double y, int side, bool onlySloped, bool outlineOnly, const FeatureHeightBoxes* boxes,
              Running& run) {
    for (int i = 0; i < roadCount(); ++i) {
        if (!mayReach(boxes ? &boxes->roads : nullptr, i, x, y)) continue;
        const RoadItem* r = roadRecordAt(i);
        if (!r || r->header.state <= 0) continue;
        if (onlySloped && !r->makeSlopes) continue;
        if (outlineHit(x, y, r->nodes, r->nodeCount, outlineOnly)) {
            // The height comes from roadElevationAt, which takes the table index and not the item
            // id, while the normal below comes from the first three nodes alone.
            run.z = roadElevationAt(x, y, i);
            run.hit = FeatureHeightHit{2, Kind::Road, r->header.itemId, run.hit.face, side};
            Point3D a, b, c;
            getRoadNode(r, a, 0);
            getRoadNode(r, b, 1);
            getRoadNode(r, c, 2);
            planeNormal(run.normal, a, b, c);
            run.haveNormal = true;
            return true;
        }
        if (r->makeSlopes)
            applyFaces(side == 0 ? r->faces0 : r->faces1, r->facesPerSide, side, x, y, Kind::Road,
                       r->header.itemId, run);
    }
    return false;
}

}  // namespace

void FeatureHeightBoxes::Box::add(double x, double y) {
    // The stored bound goes first on purpose: std::min and std::max return their first argument
    // when the comparison fails, so a NaN coordinate leaves the box as it was.
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
}

bool FeatureHeightBoxes::Box::mayHold(double x, double y) const {
    // Written as a negated "outside" test because comparisons with NaN are false, which keeps such
    // a point in. With x1 = 10, x = 10.0000005 is still held and x = 10.00001 is not.
    return !(x < x0 - kBoxMargin || x > x1 + kBoxMargin || y < y0 - kBoxMargin || y > y1 + kBoxMargin);
}

FeatureHeightBoxes featureHeightBoxes() {
    FeatureHeightBoxes boxes;
    // One box is added for each index, null records included; skipping one would shift the later
    // boxes onto the wrong plateaus.
    for (int i = 0; i < plateauCount(); ++i) boxes.plateaus.push_back(featureBox(plateauRecordAt(i)));
    for (int i = 0; i < roadCount(); ++i) boxes.roads.push_back(featureBox(roadRecordAt(i)));
    return boxes;
}

double heightFromFeaturesAt(double x, double y, double z, int* outWhere, int* outKind, std::int32_t* outId,
                            int* outFace, int* outSide, bool onlySloped, bool outlineOnly, Point3D* outNormal,
                            const FeatureHeightBoxes* boxes) {
    Running run{z, FeatureHeightHit{}, Point3D{0.0, 0.0, 1.0}, false};
    const DocumentRecord* doc = currentDocument;
    if (doc) {
        // In the plan view both feature kinds count whatever the 3D model switches say.
        const bool planView = doc->viewKind == 2;
        // Both sides test the same outlines, so side 1 is reached only when no outline took the
        // point, and an outline hit reports side 0. If a side 0 plateau face gives 102 and a road
        // outline then gives 101, the result is 101.
        for (int side = 0; side < 2; ++side) {
            if ((planView || doc->plateausIn3DModel) &&
                plateauPass(x, y, side, onlySloped, outlineOnly, boxes, run))
                break;
            if ((planView || doc->roadsIn3DModel) && roadPass(x, y, side, onlySloped, outlineOnly, boxes, run))
                break;
        }
    }
    // Without a hit no output is written, so callers must set their own starting values; outFace
    // also stays untouched on an outline hit.
    if (run.hit.where != 0) {
        if (outWhere) *outWhere = run.hit.where;
        if (outKind) *outKind = run.hit.kind;
        if (outId) *outId = run.hit.itemId;
        if (outFace && run.hit.where == 1) *outFace = run.hit.face;
        if (outSide) *outSide = run.hit.side;
        if (outNormal && run.haveNormal) *outNormal = run.normal;
    }
    return run.z;
}

double sideSlopeHeightAt(double x, double y, double z, const FeatureHeightBoxes* boxes) {
    Running run{z, FeatureHeightHit{}, Point3D{0.0, 0.0, 1.0}, false};
    const DocumentRecord* doc = currentDocument;
    if (!doc) return z;
    const bool planView = doc->viewKind == 2;
    // All raising faces of plateaus and roads come before any lowering face. From z = 100, a side
    // 0 face at 103 and then a side 1 face at 101 give 101; in the other order the result would be
    // 103.
    for (int side = 0; side < 2; ++side) {
        if (planView || doc->plateausIn3DModel)
            for (int i = 0; i < plateauCount(); ++i) {
                if (!mayReach(boxes ? &boxes->plateaus : nullptr, i, x, y)) continue;
                const PlateauItem* p = plateauRecordAt(i);
                if (p && p->header.state > 0 && !(p->props.flags & PlateauExcludedFlag) && p->makeSlopes)
                    applyFaces(side == 0 ? p->faces0 : p->faces1, p->facesPerSide, side, x, y, Kind::Plateau,
                               p->header.itemId, run);
            }
        if (planView || doc->roadsIn3DModel)
            for (int i = 0; i < roadCount(); ++i) {
                if (!mayReach(boxes ? &boxes->roads : nullptr, i, x, y)) continue;
                const RoadItem* r = roadRecordAt(i);
                if (r && r->header.state > 0 && r->makeSlopes)
                    applyFaces(side == 0 ? r->faces0 : r->faces1, r->facesPerSide, side, x, y, Kind::Road,
                               r->header.itemId, run);
            }
    }
    return run.z;
}

namespace {

bool boxMeets(const std::vector<FeatureHeightBoxes::Box>* boxes, int i, double x0, double y0, double x1,
              double y1) {
    if (!boxes || i >= static_cast<int>(boxes->size())) return true;
    const FeatureHeightBoxes::Box& b = (*boxes)[static_cast<std::size_t>(i)];
    // Two boxes meet unless one lies wholly beyond the other on some axis; touching edges count,
    // and the inverted box of a null record meets nothing.
    return !(x1 < b.x0 - kBoxMargin || x0 > b.x1 + kBoxMargin || y1 < b.y0 - kBoxMargin ||
             y0 > b.y1 + kBoxMargin);
}

// Only the active flag is tested here. Whether a point lies in the face, and whether its height is
// taken, is left to the visitor.
void visitFaces(Handle faces, int count, int side, const std::function<void(const SlopeFace&, int)>& visit) {
    for (int k = 0; k < count; ++k) {
        const SlopeFace* f = slopeFaceAt(faces, count, k);
        if (!f) break;
        if (f->active) visit(*f, side);
    }
}

}  // namespace

// The record filters and the order must stay equal to those of sideSlopeHeightAt: a visitor that
// applies faceTakesHeight face by face gets the same height only if all of side 0 comes first.
void forEachSideSlopeFace(double x0, double y0, double x1, double y1, const FeatureHeightBoxes* boxes,
                          const std::function<void(const SlopeFace&, int)>& visit) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return;
    const bool planView = doc->viewKind == 2;
    for (int side = 0; side < 2; ++side) {
        if (planView || doc->plateausIn3DModel)
            for (int i = 0; i < plateauCount(); ++i) {
                if (!boxMeets(boxes ? &boxes->plateaus : nullptr, i, x0, y0, x1, y1)) continue;
                const PlateauItem* p = plateauRecordAt(i);
                if (p && p->header.state > 0 && !(p->props.flags & PlateauExcludedFlag) && p->makeSlopes)
                    visitFaces(side == 0 ? p->faces0 : p->faces1, p->facesPerSide, side, visit);
            }
        if (planView || doc->roadsIn3DModel)
            for (int i = 0; i < roadCount(); ++i) {
                if (!boxMeets(boxes ? &boxes->roads : nullptr, i, x0, y0, x1, y1)) continue;
                const RoadItem* r = roadRecordAt(i);
                if (r && r->header.state > 0 && r->makeSlopes)
                    visitFaces(side == 0 ? r->faces0 : r->faces1, r->facesPerSide, side, visit);
            }
    }
}

int plateauRoadLinkKind(const PlateauItem* plateau) {
    if (!plateau || !(plateau->props.flags & PlateauRoadLinkFlag)) return 0;
    // Edge i starts at node i, so 5 nodes give edges 0 to 3 and fewer than 2 nodes give none. The
    // first road or path link decides, even if a later edge names the other kind.
    for (int i = 0; i < plateau->nodeCount - 1; ++i) {
        EdgeLink l;
        getPlateauEdgeLink(plateau, l, i);
        if (l.kind == Kind::Road || l.kind == Kind::Path) return l.kind;
    }
    return 0;
}

namespace {

// Classes 2 and 3 overlap, since a crossing plateau is in both. A plateau with the road link bit
// but neither a crossing nor a road or path link is in no class.
bool inPlateauClass(const PlateauItem& p, int plateauClass) {
    CrossingLink link;
    const bool crossing = getPlateauCrossing(&p, link);
    switch (plateauClass) {
    case 1:
        return !crossing && !(p.props.flags & PlateauRoadLinkFlag);
    case 2:
        return crossing || plateauRoadLinkKind(&p) == Kind::Road;
    case 3:
        return crossing || plateauRoadLinkKind(&p) == Kind::Path;
    default:
        return false;
    }
}

// The first active face of the side that contains the point moves z towards
// its plane: side 0 raises, side 1 lowers.
void adjustByFirstFace(Handle faces, int count, int side, Point3D& point) {
    for (int k = 0; k < count; ++k) {
        const SlopeFace* f = slopeFaceAt(faces, count, k);
        if (!f) break;
        if (!f->active || pointInPolygonXY(point.x, point.y, f->points, f->pointCount) <= 0) continue;
        double zf;
        if (faceHeight(*f, point.x, point.y, zf)) {
            if (side == 0 && point.z < zf) point.z = zf;
            if (side == 1 && point.z > zf) point.z = zf;
        }
        // The search ends at the first containing face even if it left z alone. With z = 100 on
        // side 0 and overlapping faces at 101 and 105, the result is 101, where applyFaces would
        // reach 105.
        return;
    }
}

}  // namespace

// A false result does not mean the point is unchanged: faces may have moved z, and later plateaus
// and the caller's next query go on from there.
bool plateauClassHeightAt(Point3D& point, int plateauClass, int side) {
    for (int i = 0; i < plateauCount(); ++i) {
        const PlateauItem* p = plateauRecordAt(i);
        if (!p || p->header.state <= 0 || !inPlateauClass(*p, plateauClass)) continue;
        if (pointInPolygonXY(point.x, point.y, p->nodes, p->nodeCount) > 0) {
            point.z = p->level;
            return true;
        }
        if (p->makeSlopes) adjustByFirstFace(side == 0 ? p->faces0 : p->faces1, p->facesPerSide, side, point);
    }
    return false;
}

bool roadHeightFromFeaturesAt(Point3D& point, int side) {
    for (int i = 0; i < roadCount(); ++i) {
        const RoadItem* r = roadRecordAt(i);
        if (!r || r->header.state <= 0) continue;
        if (pointInPolygonXY(point.x, point.y, r->nodes, r->nodeCount) > 0) {
            // The road height replaces whatever z the faces of earlier roads left.
            point.z = roadElevationAt(point.x, point.y, i);
            return true;
        }
        adjustByFirstFace(side == 0 ? r->faces0 : r->faces1, r->facesPerSide, side, point);
    }
    return false;
}

void designedHeightAt(Point3D& point) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // The three consecutive switches of the 3D site model: roads (with the
    // crossing and road plateaus), paths (with the path plateaus) and plain
    // plateaus.
    const bool roadsAndClass2 = doc->roadsIn3DModel != 0;
    const bool class3 = doc->settings.view3DPaths != 0;
    const bool class1 = doc->plateausIn3DModel != 0;
    // The order settles overlaps: a plain plateau's outline wins over a crossing or linked
    // plateau's, and those win over the road's own. Crossing plateaus count when either the road
    // or the path switch is on. The view kind plays no part here.
    for (int side = 0; side < 2; ++side) {
        if (class1 && plateauClassHeightAt(point, 1, side)) return;
        if (roadsAndClass2 && plateauClassHeightAt(point, 2, side)) return;
        if (class3 && plateauClassHeightAt(point, 3, side)) return;
        if (roadsAndClass2 && roadHeightFromFeaturesAt(point, side)) return;
    }
}
