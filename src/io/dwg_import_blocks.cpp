// The drawing import's block insertion (every INSERT of model space is
// exploded into copies of its block's members) and its dimensions.
#include <cmath>
#include <cstring>
#include <vector>

#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/contour_line_ops.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/text_records.h"
#include "database/dimension_records.h"
#include "geometry/kernel/geometry_utilities.h"
#include "io/dwg_import_internal.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "platform/memory.h"
#include "platform/units_angle.h"
#include "terrain/direction_angle.h"

namespace {

constexpr double kCadTolerance = 1e-8;
constexpr double kDegreesToRadians = 0.017453292519944444;
constexpr double kMarkerSizeFactor = 0.5714285714285714;
constexpr std::int64_t kCopiesPerPoll = 16384;
// "INSERT of an undefined block", as the import's message counts them.
constexpr int kTextUndefinedBlockInsert = 8125;

// Blocks being placed, outermost first: a block met again inside itself is
// not placed a second time.
std::vector<const BlockItem*> placing;

const BlockItem* findBlock(const char* name) {
    for (const BlockItem* b : dwgImport.blocks)
        if (std::strncmp(b->name, name, BlockReferenceNameBytes - 1) == 0) return b;
    return nullptr;
}

template <class T>
T* members(const BlockItem* block, ItemKind kind, int& count) {
    const BlockMemberList& list = block->lists[blockListOfKind(kind)];
    count = list.count;
    return count > 0 && list.members ? handleData<T>(list.members) : nullptr;
}

double component(const Point3D& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

// The placement of one copy: the block's base point b goes to the origin o
// through the map m (scales, turns and mirrors, composed through every level
// of nested inserts). While the map keeps the plan and heights apart (plan
// true: inserts standing on the world's plan, or on it seen from below) it
// is a plan map with heights scaled by m[2][2]; an insert on a tilted plane
// makes it a map of space.
struct Placement {
    Point3D b{}, o{};
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    bool plan = true;

    // The insert's own placement: scaled by (sx, sy, sz), then turned by
    // the rotation (degrees) in the plane of its extrusion, with the base
    // point at o (set per copy).
    static Placement of(const Point3D& base, double sx, double sy, double sz, double degrees,
                        const ObjectFrame& frame) {
        Placement pl;
        const double theta = degrees * kDegreesToRadians, c = std::cos(theta), s = std::sin(theta);
        pl.b = base;
        pl.m[0][0] = c * sx, pl.m[0][1] = -s * sy;
        pl.m[1][0] = s * sx, pl.m[1][1] = c * sy;
        pl.m[2][2] = sz;
        if (!frame.world) {
            const Point3D axes[3] = {frame.ax, frame.ay, frame.az};
            double placed[3][3] = {};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    for (int j = 0; j < 3; ++j) placed[r][k] += component(axes[j], r) * pl.m[j][k];
            std::memcpy(pl.m, placed, sizeof placed);
            pl.plan = pl.m[0][2] == 0.0 && pl.m[1][2] == 0.0 && pl.m[2][0] == 0.0 && pl.m[2][1] == 0.0;
        }
        return pl;
    }
    // This placement after the inner one: a member of a block inserted in
    // this one's block.
    Placement after(const Placement& inner) const {
        Placement pl;
        pl.b = inner.b;
        pl.o = apply(inner.o);
        pl.plan = plan && inner.plan;
        if (pl.plan) {
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 2; ++k) pl.m[r][k] = m[r][0] * inner.m[0][k] + m[r][1] * inner.m[1][k];
            pl.m[2][2] = m[2][2] * inner.m[2][2];
            return pl;
        }
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                pl.m[r][k] = m[r][0] * inner.m[0][k] + m[r][1] * inner.m[1][k] + m[r][2] * inner.m[2][k];
        return pl;
    }

    Point3D apply(const Point3D& p) const {
        const Point3D d = direction({p.x - b.x, p.y - b.y, p.z - b.z});
        return {o.x + d.x, o.y + d.y, o.z + d.z};
    }
    Point3D direction(const Point3D& t) const {
        if (plan) return {m[0][0] * t.x + m[0][1] * t.y, m[1][0] * t.x + m[1][1] * t.y, m[2][2] * t.z};
        return {m[0][0] * t.x + m[0][1] * t.y + m[0][2] * t.z, m[1][0] * t.x + m[1][1] * t.y + m[1][2] * t.z,
                m[2][0] * t.x + m[2][1] * t.y + m[2][2] * t.z};
    }
    bool mirrors() const { return m[0][0] * m[1][1] - m[0][1] * m[1][0] < 0.0; }
    // The factor of radii: what the block's x unit becomes (exact for a
    // uniform scale; an arc under another keeps its x-scaled radius).
    double lengthFactor() const {
        return plan ? std::hypot(m[0][0], m[1][0]) : std::hypot(m[0][0], m[1][0], m[2][0]);
    }
    // The direction (degrees) that a direction of the block takes.
    double angleOf(double degrees) const {
        const double a = degrees * kDegreesToRadians;
        const Point3D d = direction({std::cos(a), std::sin(a), 0.0});
        return safeAtan2(d.y, d.x) * kRadiansToDegrees;
    }
    // Start and end angle (degrees) of an arc: a mirror turns the arc round,
    // so its end becomes the start; the sweep stays.
    void angles(double& start, double& end) const {
        const double sweep = end - start;
        start = angleOf(mirrors() ? end : start);
        end = start + sweep;
    }
};

void placePoints(const BlockItem* block, const Placement& pl) {
    int n = 0;
    const PointItem* items = members<PointItem>(block, Kind::Point, n);
    for (int i = 0; i < n; ++i) {
        PointItem copy = items[i];
        copy.position = pl.apply(copy.position);
        emitItem(&copy.header, nullptr);
    }
}

void placeLines(const BlockItem* block, const Placement& pl) {
    int n = 0;
    const LineItem* items = members<LineItem>(block, Kind::Line, n);
    for (int i = 0; i < n; ++i) {
        LineItem copy = items[i];
        copy.start = pl.apply(copy.start);
        copy.end = pl.apply(copy.end);
        emitItem(&copy.header, nullptr);
    }
}

void placeArcs(const BlockItem* block, const Placement& pl) {
    int n = 0;
    const CircleItem* items = members<CircleItem>(block, Kind::Arc, n);
    for (int i = 0; i < n; ++i) {
        CircleItem copy = items[i];
        copy.radius = copy.radius * pl.lengthFactor();
        pl.angles(copy.startAngle, copy.endAngle);
        if (copy.header.kind == Kind::Circle) copy.startAngle = copy.endAngle = 0.0;
        copy.centre = pl.apply(copy.centre);
        emitItem(&copy.header, nullptr);
    }
}

void placeTexts(const BlockItem* block, const Placement& pl) {
    int n = 0;
    const DBText* items = members<DBText>(block, Kind::Text, n);
    for (int i = 0; i < n; ++i) {
        DBText copy;
        if (!copyItemInto(&copy.header, &items[i].header)) continue;
        const Point3D ref = pl.apply({copy.box.x, copy.box.y, 0.0});
        copy.box.setReference(ref.x, ref.y, copy.box.width, copy.box.height, kKeepAlignment);
        // The text reads along its mapped base line, as high as its mapped
        // upright is long.
        const double degrees = items[i].box.angle * kRadiansToDegrees;
        const double up = (degrees + 90.0) * kDegreesToRadians;
        const Point3D upright = pl.direction({std::cos(up), std::sin(up), 0.0});
        copy.box.setAngleDegrees(pl.angleOf(degrees));
        copy.font.height *= std::hypot(upright.x, upright.y);
        copy.layout(false);
        emitItem(&copy.header, nullptr);
    }
}

void placeVertexLists(const BlockItem* block, const Placement& pl) {
    int n = 0;
    const VertexListItem* items = members<VertexListItem>(block, Kind::Polyline, n);
    for (int i = 0; i < n; ++i) {
        if (items[i].vertexCount < 1) continue;
        VertexListItem copy;
        if (!copyItemInto(&copy.header, &items[i].header)) continue;
        if (copy.header.kind == Kind::Spline) {
            CurveNode* nodes = handleData<CurveNode>(copy.vertices);
            for (int k = 0; k < copy.vertexCount; ++k) {
                nodes[k].start = pl.apply(nodes[k].start);
                nodes[k].end = pl.apply(nodes[k].end);
                nodes[k].startTangent = pl.direction(nodes[k].startTangent);
                nodes[k].endTangent = pl.direction(nodes[k].endTangent);
            }
        } else if (copy.header.kind == Kind::Polyline) {
            Point3D* points = handleData<Point3D>(copy.vertices);
            for (int k = 0; k < copy.vertexCount; ++k) points[k] = pl.apply(points[k]);
        } else {
            // The import puts only polylines and splines into blocks.
            disposeHandle(copy.vertices);
            continue;
        }
        emitItem(&copy.header, nullptr);
        disposeHandle(copy.vertices);
    }
}

// A contour line's pieces in place: ends by the transform, the tangents of a
// curved line by its direction part (plan only); its elevation moves with z.
void placeContours(const BlockItem* block, const Placement& pl) {
    int n = 0;
    const ContourLine* items = members<ContourLine>(block, Kind::ContourLine, n);
    for (int i = 0; i < n; ++i) {
        const ContourLine& member = items[i];
        if (member.pieceCount < 1) continue;
        ContourLine copy;
        initItemFromDefaults(Kind::ContourLine, &copy.header, false);
        copyContourScalars(&copy, member);
        copy.pieceCount = 0;
        copy.level = pl.apply({pl.b.x, pl.b.y, member.level}).z;
        auto plan = [](const Point3D& p) { return Point2D{p.x, p.y}; };
        for (int k = 0; k < member.pieceCount; ++k) {
            ContourPiece piece;
            getContourPiece(&member, k, piece);
            piece.start = plan(pl.apply({piece.start.x, piece.start.y, member.level}));
            piece.end = plan(pl.apply({piece.end.x, piece.end.y, member.level}));
            if (member.smooth) {
                piece.startTangent = plan(pl.direction({piece.startTangent.x, piece.startTangent.y, 0.0}));
                piece.endTangent = plan(pl.direction({piece.endTangent.x, piece.endTangent.y, 0.0}));
            }
            const bool stored = setContourPiece(&copy, k, piece);
            freeContourPieceVertices(&piece);
            if (!stored) break;
        }
        contourBoundingBox(&copy);
        emitItem(&copy.header, nullptr);
        freeContourLine(&copy);
    }
}

void placeDimensions(const BlockItem* block, const Placement& pl) {
    int n = 0;
    const DimensionRecord* items = members<DimensionRecord>(block, Kind::Dimension, n);
    for (int i = 0; i < n; ++i) {
        DimensionRecord copy;
        if (!copyItemInto(&copy.header, &items[i].header)) continue;
        for (Point3D* p : dimensionPoints(copy)) *p = pl.apply(*p);
        // The radius scales like an arc's.
        copy.radius = items[i].radius * pl.lengthFactor();
        pl.angles(copy.startAngle, copy.endAngle);
        updateDimension(&copy, false, 0, 0, true);
        emitItem(&copy.header, nullptr);
    }
}

bool placeBlock(const BlockReferenceItem& reference, const cad::Vec3& extrusion, const Placement& outer,
                int depth);

// Inserts inside the block are placed through this copy's placement, each
// on the plane of its own extrusion.
void placeNestedReferences(const BlockItem* block, const Placement& pl, int depth) {
    int n = 0;
    const BlockReferenceItem* items = members<BlockReferenceItem>(block, Kind::BlockReference, n);
    const auto found = dwgImport.referenceExtrusions.find(block);
    for (int i = 0; i < n; ++i) {
        cad::Vec3 extrusion{0, 0, 1};
        if (found != dwgImport.referenceExtrusions.end() && static_cast<std::size_t>(i) < found->second.size())
            extrusion = found->second[static_cast<std::size_t>(i)];
        placeBlock(items[i], extrusion, pl, depth + 1);
    }
}

void placeCopy(const BlockItem* block, const Placement& pl, int depth) {
    placePoints(block, pl);
    placeLines(block, pl);
    placeArcs(block, pl);
    placeTexts(block, pl);
    placeVertexLists(block, pl);
    placeContours(block, pl);
    placeDimensions(block, pl);
    placeNestedReferences(block, pl, depth);
}

void initReference(BlockReferenceItem& ref, const std::string& name) {
    initItemFromDefaults(Kind::BlockReference, &ref.header, false);
    std::memset(ref.blockName, 0, sizeof ref.blockName);
    std::strncpy(ref.blockName, name.c_str(), sizeof ref.blockName - 1);
}

// ------------------------------------------------------------------ dimensions

Point3D planPoint(const cad::Vec3& p) { return {toMetres(p.x), toMetres(p.y), 0.0}; }

double length2D(const Point3D& a, const Point3D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double fold360(double degrees) { return degrees < 0 ? degrees + 360.0 : degrees; }

// A linear dimension measures between the extension lines' origins 13 and
// 14; its line passes through 10, which may lie anywhere on it, and runs at
// the angle of group 50 (rotated, horizontal and vertical dimensions) or
// along 13-14 (aligned ones). The line's ends p1 and p2 are the feet of 13
// and 14 on it.
void linearPoints(DimensionRecord& r, const cad::EntityData& d, bool aligned) {
    const Point3D p10 = planPoint(d.point[0]), p13 = planPoint(d.point[3]), p14 = planPoint(d.point[4]);
    r.p3 = p13;
    r.p4 = p14;
    double ex = std::cos(d.angle[0]), ey = std::sin(d.angle[0]);
    const double span = length2D(p13, p14);
    if (aligned && span >= kCadTolerance) ex = (p14.x - p13.x) / span, ey = (p14.y - p13.y) / span;
    auto foot = [&](const Point3D& p) {
        const double t = (p.x - p10.x) * ex + (p.y - p10.y) * ey;
        return Point3D{p10.x + ex * t, p10.y + ey * t, 0.0};
    };
    r.p1 = foot(p13);
    r.p2 = foot(p14);
}

void setSubKind(DimensionRecord& r, std::uint32_t subKind) {
    r.props.flags = (r.props.flags & 0xFFFFu) + subKind;
}

Point3D unitTowards(const Point3D& from, const Point3D& to) {
    const double len = std::sqrt((to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y) +
                                 (to.z - from.z) * (to.z - from.z));
    if (len <= kCadTolerance) return {0, 0, 0};
    return {(to.x - from.x) / len, (to.y - from.y) / len, (to.z - from.z) / len};
}

double distance3D(const Point3D& a, const Point3D& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

Point3D along(const Point3D& c, double radius, const Point3D& e) {
    return {c.x + radius * e.x, c.y + radius * e.y, c.z + radius * e.z};
}

// Angular between two lines (13-14 and 15-10); false for parallel lines,
// whose vertex does not exist.
bool angularTwoLines(DimensionRecord& r, const cad::EntityData& d) {
    const Point3D p13 = planPoint(d.point[3]), p14 = planPoint(d.point[4]), p15 = planPoint(d.point[5]),
                  p10 = planPoint(d.point[0]), p16 = planPoint(d.point[6]);
    Point2D cross;
    if (!lineIntersection({p13.x, p13.y}, {p14.x, p14.y}, {p15.x, p15.y}, {p10.x, p10.y}, cross)) return false;
    const Point3D c{cross.x, cross.y, 0.0};
    const bool firstFar13 = length2D(p13, c) > length2D(p14, c);
    const Point3D f1 = firstFar13 ? p13 : p14, n1 = firstFar13 ? p14 : p13;
    const bool secondFar15 = length2D(p15, c) > length2D(p10, c);
    const Point3D f2 = secondFar15 ? p15 : p10, n2 = secondFar15 ? p10 : p15;
    r.header.kind = Kind::DimensionVariant;
    r.startAngle = fold360(std::atan2(f1.y - n1.y, f1.x - n1.x) * kRadiansToDegrees);
    r.endAngle = fold360(std::atan2(f2.y - n2.y, f2.x - n2.x) * kRadiansToDegrees);
    r.radius = length2D(p16, c);
    r.p3 = c;
    auto end = [&](const Point3D& f, const Point3D& nearPoint) {
        Point3D e = unitTowards(nearPoint, f);
        const Point3D minus = along(c, -1.0, e), plus = along(c, 1.0, e);
        if (distance3D(f, minus) < distance3D(f, plus)) e = {-e.x, -e.y, -e.z};
        return along(c, r.radius, e);
    };
    r.p1 = end(f1, n1);
    r.p2 = end(f2, n2);
    setSubKind(r, DimensionSubKind::Angular);
    return true;
}

void angularThreePoints(DimensionRecord& r, const cad::EntityData& d) {
    const Point3D c = planPoint(d.point[5]);
    Point3D p13 = planPoint(d.point[3]), p14 = planPoint(d.point[4]);
    const Point3D p10 = planPoint(d.point[0]);
    double a1 = 0, a2 = 0, a3 = 0;
    normalizedVectorAngle(a1, p14.x - c.x, p14.y - c.y);
    normalizedVectorAngle(a2, p13.x - c.x, p13.y - c.y);
    normalizedVectorAngle(a3, p10.x - c.x, p10.y - c.y);
    const bool swap = a3 <= a1 ? (a1 <= a2 || a3 > a2) : (a1 < a2 && a3 >= a2);
    if (swap) std::swap(p13, p14);
    r.header.kind = Kind::DimensionVariant;
    r.startAngle = fold360(std::atan2(p14.y - c.y, p14.x - c.x) * kRadiansToDegrees);
    r.endAngle = fold360(std::atan2(p13.y - c.y, p13.x - c.x) * kRadiansToDegrees);
    while (r.endAngle > r.startAngle) r.endAngle -= 360.0;
    while (r.endAngle < r.startAngle) r.endAngle += 360.0;
    r.radius = length2D(p10, c);
    r.p3 = c;
    r.p1 = along(c, r.radius, unitTowards(c, p14));
    r.p2 = along(c, r.radius, unitTowards(c, p13));
    setSubKind(r, DimensionSubKind::Angular);
}

// The dimension's style settings: its own style, or the drawing's current
// settings when it names none.
void applyDimensionStyle(DimensionRecord& r, const cad::EntityData& d) {
    double dimasz = 0.18, dimtxt = 0.18, v = 0.0;
    cad::DimStyleRecord style;
    if (d.dimStyle != 0 && cad::dimStyles(dwgImport.drawing).byHandle(d.dimStyle, style)) {
        dimasz = style.dimasz;
        dimtxt = style.dimtxt;
    } else {
        if (cad::headerNumber(dwgImport.drawing, "$DIMASZ", v)) dimasz = v;
        if (cad::headerNumber(dwgImport.drawing, "$DIMTXT", v)) dimtxt = v;
    }
    r.witnessGap = toMetres(dwgImport.dimGap);
    r.markerSize = toMetres(dimasz) * kMarkerSizeFactor;
    r.text.font.height = toMetres(dimtxt);
    r.text.layout(false);
}

// Fills the record by the dimension's type; false for the types that arrive
// as their block (ordinate, and angular between parallel lines).
bool readDimensionEntity(DimensionRecord& r, const cad::EntityData& d) {
    applyDimensionStyle(r, d);
    const Point3D p10 = planPoint(d.point[0]), p15 = planPoint(d.point[5]);
    switch (d.flag[0] & 7) {
    case 0:
    case 1:
        linearPoints(r, d, (d.flag[0] & 7) == 1);
        setSubKind(r, DimensionSubKind::PointToPoint);
        break;
    case 2:
        if (!angularTwoLines(r, d)) return false;
        break;
    case 3:
    case 4: {
        // A radius runs from the centre (10) to the curve (15); a diameter
        // from the far side of the curve (10) through the centre to 15. As
        // the radius tool makes it: p3 the centre, p4 and p2 on the curve,
        // the line from p1.
        // A leader length (40) starts the line that far from 15, outwards
        // (away from the centre) positive.
        const bool diameter = (d.flag[0] & 7) == 3;
        r.p1 = p10;
        r.p2 = p15;
        r.p3 = diameter ? Point3D{(p10.x + p15.x) / 2.0, (p10.y + p15.y) / 2.0, 0.0} : p10;
        r.p4 = p15;
        r.radius = length2D(p10, p15) / (diameter ? 2.0 : 1.0);
        if (d.real[0] != 0.0) {
            const Point3D out = unitTowards(r.p3, p15);
            r.p1 = along(p15, toMetres(d.real[0]), out);
        }
        setSubKind(r, DimensionSubKind::Radius);
        break;
    }
    case 5:
        angularThreePoints(r, d);
        break;
    default:
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Places every copy of the insert's array through the outer placement (that
// of the block the insert stands in, the identity in model space). The
// insertion point, the rotation and the array's rows and columns lie in the
// plane of the insert's extrusion.
bool placeBlock(const BlockReferenceItem& reference, const cad::Vec3& extrusion, const Placement& outer,
                int depth) {
    const BlockItem* block = findBlock(reference.blockName);
    if (!block || blockMemberCount(block) == 0) return true;
    if (dwgImport.copyLimitReached) {
        skipEntity(cad::EntityType::Insert);
        return true;
    }
    for (const BlockItem* b : placing)
        if (b == block) {
            skipEntity(cad::EntityType::Insert);  // a block inside itself is placed once
            return true;
        }
    placing.push_back(block);
    const ObjectFrame frame(extrusion);
    Placement own = Placement::of(block->base, reference.scaleX, reference.scaleY, reference.scaleZ,
                                  reference.rotation, frame);
    const Point3D p = reference.insertion;
    const double theta = reference.rotation * kDegreesToRadians, c = std::cos(theta), s = std::sin(theta);
    // Once the document refuses an item, further copies would only be refused
    // too; past the copy limit of the import the rest of the array is skipped.
    auto goOn = [] { return !importStopped() && !dwgImport.copyLimitReached; };
    for (int i = 0; i < reference.copiesX && goOn(); ++i)
        for (int j = 0; j < reference.copiesY && goOn(); ++j) {
            if (++dwgImport.placedCopies > kMaxPlacedCopies) {
                dwgImport.copyLimitReached = true;
                skipEntity(cad::EntityType::Insert);
                break;
            }
            // A large array is one entity: it shows its own progress and
            // polls for Esc every so many copies.
            if (dwgImport.placedCopies % kCopiesPerPoll == 0 &&
                checkCancel(static_cast<int>(kMaxPlacedCopies), static_cast<int>(dwgImport.placedCopies)) ==
                    kPollCancel) {
                dwgImport.cancelled = true;
                break;
            }
            const double u = i * reference.spacingX, v = j * reference.spacingY;
            own.o = frame.toWorld({p.x + c * u - s * v, p.y + s * u + c * v, p.z});
            placeCopy(block, outer.after(own), depth);
        }
    placing.pop_back();
    return true;
}

}  // namespace

bool placeImportedBlock(const BlockReferenceItem& reference, const cad::Vec3& extrusion, int depth) {
    return placeBlock(reference, extrusion, Placement{}, depth);
}

void importInsert(const cad::EntityData& data, TargetBlock block) {
    // The drawing defines no block of the name (or names none): nothing to place.
    if (data.block == 0) {
        skipEntityAs(editionString(kTextUndefinedBlockInsert));
        return;
    }
    BlockReferenceItem ref;
    const std::string* mapped = importedBlockNameByHandle(data.block);
    initReference(ref, mapped ? *mapped : data.name);
    ref.insertion = toMetres(data.point[0]);
    ref.scaleX = data.real[1], ref.scaleY = data.real[2], ref.scaleZ = data.real[3];
    ref.rotation = data.angle[0] * kRadiansToDegrees;
    ref.spacingX = toMetres(data.real[4]), ref.spacingY = toMetres(data.real[5]);
    ref.copiesX = std::max(1, data.flag[0]);
    ref.copiesY = std::max(1, data.flag[1]);
    if (!block)
        placeImportedBlock(ref, data.extrusion, 0);
    else if (addItemToBlock(block, &ref.header))
        dwgImport.readingExtrusions.push_back(data.extrusion);
}

void importDimension(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block) {
    DimensionRecord record;
    initDimensionRecord(&record);
    initItemFromDefaults(Kind::Dimension, &record.header, false);
    const bool converted = readDimensionEntity(record, data);
    applyEntityProperties(record.props, header);
    record.witnessColour = record.markerColour = record.lineColour = record.props.colour;
    record.text.props.colour = record.props.colour;
    if (converted) {
        updateDimension(&record, false, 0, 0, true);
        emitItem(&record.header, block);
        return;
    }
    // Not converted: the dimension arrives as the members of its block.
    cad::BlockHeader blockHeader;
    if (data.block == 0 || !cad::blockHeaders(dwgImport.drawing).byHandle(data.block, blockHeader)) {
        skipEntity(cad::EntityType::Dimension);  // neither converted nor drawn by a block
        return;
    }
    const std::string* name = importedBlockNameByHandle(data.block);
    BlockReferenceItem ref;
    initReference(ref, name ? *name : blockHeader.name);
    ref.scaleX = ref.scaleY = ref.scaleZ = 1.0;
    ref.copiesX = ref.copiesY = 1;
    const cad::Vec3 up{0, 0, 1};
    if (!block)
        placeImportedBlock(ref, up, 0);
    else if (addItemToBlock(block, &ref.header))
        dwgImport.readingExtrusions.push_back(up);
}
