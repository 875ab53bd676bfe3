#include "contours/section_computation.h"

#include <algorithm>
#include <cmath>

#include "contours/contour_math.h"
#include "contours/pond_results.h"
#include "contours/section_pond_water.h"
#include "contours/polygon_profile.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "records/vertex_lists.h"
#include "geometry/spline_items.h"
#include "database/view_mapping.h"
#include "terrain/region_grids.h"
#include "plateaus/outline_level.h"

namespace {

constexpr double kSiteMarkerLevel = 20.0;
constexpr double kProbeMargin = 1000.0;  // the vertical probes reach this far past the elevation range
constexpr double kLiftPixels = 20.0;     // lowest point of a lifted drawing above its base line
constexpr std::int32_t kBaseLinePen = 1;
constexpr std::int32_t kSolidStyle = 0;
constexpr std::int32_t kLiftedBaseStyle = 3;

// The section line in plan: start, unit direction and plan length.
struct SectionLine {
    Point2D start;
    Point2D end;
    Point2D unit;
    double length = 0.0;

    Point2D at(double t) const { return Point2D{start.x + t * unit.x, start.y + t * unit.y}; }
};

// ------------------------------------------------------------------ terrain curve

CurveNode nodeAt(const SectionTerrain& terrain, int k) {
    CurveNode node{};
    getCurveVertex(&terrain.curve, &node, k);
    return node;
}

// The node as a cubic piece of the contour intersection code.
void toPiece(const CurveNode& node, ContourPiece& piece) {
    piece.start = Point2D{node.start.x, node.start.y};
    piece.startTangent = Point2D{node.startTangent.x, node.startTangent.y};
    piece.end = Point2D{node.end.x, node.end.y};
    piece.endTangent = Point2D{node.endTangent.x, node.endTangent.y};
}

int nodeIndexAt(const SectionTerrain& terrain, double t) {
    return static_cast<int>(std::floor((t - terrain.start) / terrain.step));
}
int nearestSample(const SectionTerrain& terrain, double t) {
    return static_cast<int>(std::floor((t - terrain.start) / terrain.step + 0.5));
}
// The distance of sample k.
double sampleAt(const SectionTerrain& terrain, int k) { return terrain.start + k * terrain.step; }

// Where the vertical through t meets the node's cubic.
bool verticalHit(const SectionTerrain& terrain, const CurveNode& node, double t, SegmentHit& hit) {
    SegmentHit hits[3];
    ContourPiece piece;
    toPiece(node, piece);
    const int n = curveLineIntersections(Point2D{t, terrain.zMin - kProbeMargin},
                                         Point2D{t, terrain.zMax + kProbeMargin}, piece, hits);
    if (n < 1) return false;
    hit = hits[0];
    return true;
}

// The two halves of a node cut by the vertical through t.
bool cutNode(const SectionTerrain& terrain, const CurveNode& node, double t, CurveNode& before,
             CurveNode& after) {
    SegmentHit hit;
    if (!verticalHit(terrain, node, t, hit)) return false;
    const Point3D direction = cubicDirectionAt(Point2D{node.start.x, node.start.y},
                                               Point2D{node.startTangent.x, node.startTangent.y},
                                               Point2D{node.end.x, node.end.y},
                                               Point2D{node.endTangent.x, node.endTangent.y},
                                               hit.pieceParameter);
    const Point3D cut{hit.point.x, hit.point.y, 0.0};
    before = node;
    before.end = cut;
    before.endTangent = direction;
    after = node;
    after.start = cut;
    after.startTangent = direction;
    return true;
}

void addPiece(SectionDiagram& diagram, const std::vector<CurveNode>& nodes, std::int32_t lineStyle) {
    VertexListItem spline;
    initItemFromDefaults(Kind::Spline, &spline.header, false);
    // The defaults give the spline its vertex list; without a document to
    // take them from it gets its kind and an empty list here.
    spline.header.kind = Kind::Spline;
    if (!spline.vertices) initVertexList(&spline);
    spline.props.lineStyle = lineStyle;
    for (std::size_t i = 0; i < nodes.size(); ++i) setCurveVertex(&spline, &nodes[i], static_cast<int>(i));
    updateSplineTangents(spline, false);
    diagram.addCurve(spline);
    freeVertexList(&spline);
}

// The part of the line that is sampled, as distances from its start.
struct SampledSpan {
    double from = 0.0;
    double to = 0.0;
};

// The part of the line within the site's extent grown by the margin on
// every side: outside it there is no terrain to sample. A line that passes
// the site by keeps one margin's length at its start.
SampledSpan spanNearTheSite(const SectionLine& line, double minX, double minY, double maxX, double maxY,
                            double margin) {
    double from = 0.0, to = line.length;
    const double low[2] = {minX - margin, minY - margin}, high[2] = {maxX + margin, maxY + margin};
    const double origin[2] = {line.start.x, line.start.y}, direction[2] = {line.unit.x, line.unit.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (direction[axis] == 0.0) {
            if (origin[axis] < low[axis] || origin[axis] > high[axis]) from = to + 1.0;
            continue;
        }
        double a = (low[axis] - origin[axis]) / direction[axis];
        double b = (high[axis] - origin[axis]) / direction[axis];
        if (a > b) std::swap(a, b);
        from = std::max(from, a);
        to = std::min(to, b);
    }
    if (!(from < to)) return SampledSpan{0.0, std::min(line.length, margin)};
    return SampledSpan{from, to};
}

SectionTerrain sampleTerrain(const SectionLine& line, const SampledSpan& span, int samples, double zMin,
                             double zMax) {
    SectionTerrain terrain;
    terrain.start = span.from;
    terrain.step = (span.to - span.from) / samples;
    terrain.zMin = zMin;
    terrain.zMax = zMax;
    initItemFromDefaults(Kind::Spline, &terrain.curve.header, false);
    terrain.curve.header.kind = Kind::Spline;
    if (!terrain.curve.vertices) initVertexList(&terrain.curve);
    const int region = getBoundaryItemIndex();
    double tPrevious = span.from;
    const Point2D first = line.at(span.from);
    double zPrevious = heightInSurfaceRegion(first.x, first.y, region);
    for (int i = 1; i <= samples; ++i) {
        const double t = sampleAt(terrain, i);
        const Point2D p = line.at(t);
        const double z = heightInSurfaceRegion(p.x, p.y, region);
        CurveNode node{};
        node.start = Point3D{tPrevious, zPrevious, 0.0};
        node.end = Point3D{t, z, 0.0};
        setCurveVertex(&terrain.curve, &node, i - 1);
        tPrevious = t;
        zPrevious = z;
    }
    updateSplineTangents(terrain.curve, false);
    return terrain;
}

// ------------------------------------------------------------------ profiles of the site features

PlanPolygon closedBoundary() {
    std::int32_t count = 0;
    boundaryNodes(count);
    PlanPolygon polygon = polygonFromNodes(getBoundaryItemIndex(), count, getBoundaryNodeAt);
    if (polygon.size() > 1 && (polygon.front().x != polygon.back().x || polygon.front().y != polygon.back().y))
        polygon.push_back(polygon.front());
    return polygon;
}

StationProfile outlineProfile(const SectionLine& line, const PlanPolygon& polygon) {
    return profileFromPolygon(line.start, line.end, polygon);
}

template <class Record, class Visit>
void forEachLive(const RecordTable& table, Visit visit) {
    for (int i = 0; i < table.count; ++i) {
        const Record* r = tableRecord<Record>(table, i);
        if (!r) break;
        if (r->header.state > 0) visit(*r, i);
    }
}

// Intervals where house plots overlap keep one segment at the level of the
// outline that holds the interval's middle.
void settleOverlappingHousePlots(StationProfile& features, const SectionLine& line) {
    for (int j = 0; j < features.intervalCount(); ++j) {
        StationProfile::SegmentList& list = features.mutableSegments(j);
        if (list.size() < 2) continue;
        const Point2D middle = line.at(0.5 * (features.station(j) + features.station(j + 1)));
        Point3D probe{middle.x, middle.y, 0.0};
        if (outlineLevelAtPoint(probe, 0) <= 0) probe.z = 0.0;
        list.resize(1);
        list[0].zStart = list[0].zEnd = probe.z;
    }
}

void addHousePlotsAndPlateaus(StationProfile& features, const SectionLine& line, const DocumentRecord& doc) {
    forEachLive<HousePlotItem>(doc.housePlots, [&](const HousePlotItem& h, int i) {
        StationProfile p = outlineProfile(line, polygonFromNodes(i, h.nodeCount, getHousePlotNodeAt));
        p.setLevel(h.baseLevel);
        features.mergeFrom(p);
    });
    settleOverlappingHousePlots(features, line);
    forEachLive<PlateauItem>(doc.plateaus, [&](const PlateauItem& pl, int i) {
        StationProfile p = outlineProfile(line, polygonFromNodes(i, pl.nodeCount, getPlateauNodeAt));
        p.setLevel(pl.level);
        features.mergeFrom(p);
    });
}

void addPathsAndRoads(StationProfile& features, StationProfile& paths, const SectionLine& line,
                      const DocumentRecord& doc) {
    forEachLive<PathItem>(doc.paths, [&](const PathItem& path, int i) {
        StationProfile p = outlineProfile(line, polygonFromNodes(i, path.nodeCount, getPathNodeAt));
        p.setSourceIndex(i);
        paths.mergeFrom(p);
    });
    forEachLive<RoadItem>(doc.roads, [&](const RoadItem& road, int i) {
        features.mergeFrom(outlineProfile(line, polygonFromNodes(i, road.nodeCount, getRoadNodeAt)));
    });
}

using SlopeFaceReader = bool (*)(int N, SlopeFace& out, int i, int side);

// Side 0 faces go to the fill profile, side 1 faces to the cut profile.
void addSlopeFaces(int N, int faceCount, SlopeFaceReader read, const SectionLine& line, StationProfile& fill,
                   StationProfile& cut) {
    for (int i = 0; i < faceCount; ++i) {
        for (int side = 0; side < 2; ++side) {
            SlopeFace face;
            initSlopeFace(&face);
            if (read(N, face, i, side))
                (side == 0 ? fill : cut).mergeFrom(outlineProfile(line, polygonFromSlopeFace(face)));
            freeSlopeFace(&face);
        }
    }
}

void addSlopes(StationProfile& fill, StationProfile& cut, const SectionLine& line, const DocumentRecord& doc) {
    forEachLive<PlateauItem>(doc.plateaus, [&](const PlateauItem& p, int i) {
        if (p.makeSlopes && p.facesPerSide > 0)
            addSlopeFaces(i, p.facesPerSide, plateauSlopeFaceAt, line, fill, cut);
    });
    forEachLive<RoadItem>(doc.roads, [&](const RoadItem& r, int i) {
        if (r.makeSlopes && r.facesPerSide > 0)
            addSlopeFaces(i, r.facesPerSide, roadSlopeFaceAt, line, fill, cut);
    });
}

StationProfile rectangleProfile(const SectionLine& line, double minX, double minY, double maxX, double maxY,
                                double level) {
    const PlanPolygon rect{{minX, minY, level},
                           {maxX, minY, level},
                           {maxX, maxY, level},
                           {minX, maxY, level},
                           {minX, minY, level}};
    StationProfile p = outlineProfile(line, rect);
    p.setLevel(level);
    return p;
}

// The cut and fill slopes: one cut segment (the lower of the cut faces and
// the top of the feature range) and one fill segment (the higher of the fill
// faces and the bottom of the range) in every interval of the site's box.
StationProfile slopeProfile(const SectionLine& line, const DocumentRecord& doc) {
    StationProfile fill(line.length), cut(line.length);
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0, lowest = 0.0, highest = 0.0;
    siteExtentWithGrid(minX, minY, lowest, maxX, maxY, highest);
    fill.mergeFrom(rectangleProfile(line, minX, minY, maxX, maxY, lowest));
    cut.mergeFrom(rectangleProfile(line, minX, minY, maxX, maxY, highest));
    addSlopes(fill, cut, line, doc);
    cut.keepLowerEnvelope();
    cut.setSource(ProfileSource::cutSlope);
    fill.keepUpperEnvelope();
    fill.setSource(ProfileSource::fillSlope);
    cut.mergeFrom(fill);
    cut.splitAtTopCrossing();
    return cut;
}

// ------------------------------------------------------------------ drawing

void drawPathSurface(SectionDiagram& diagram, const SectionLine& line, double t0, double t1, double cellWidth,
                     int pathIndex) {
    const int m = std::max(1, static_cast<int>((t1 - t0) / cellWidth));
    const double g = (t1 - t0) / m;
    auto elevation = [&](double t) {
        const Point2D p = line.at(t);
        return pathElevationAt(p.x, p.y, pathIndex);
    };
    std::vector<CurveNode> nodes;
    Point3D previous{t0, elevation(t0 + kProfileTolerance), 0.0};
    for (int j = 1; j <= m; ++j) {
        const double t = t0 + j * g;
        CurveNode node{};
        node.start = previous;
        node.end = Point3D{t, elevation(t), 0.0};
        nodes.push_back(node);
        previous = node.end;
    }
    addPiece(diagram, nodes, kSolidStyle);
}

// The cut segment where the terrain rises above it, the fill segment where
// the terrain falls below it, the terrain in between.
void drawSlopeInterval(SectionDiagram& diagram, const SectionTerrain& terrain, const StationProfile& profile,
                       int j) {
    const StationProfile::SegmentList& s = profile.segments(j);
    const double t0 = profile.station(j), t1 = profile.station(j + 1);
    if (s.size() < 3) {
        drawTerrainPiece(diagram, terrain, t0, t1, kSolidStyle);
        return;
    }
    const double hCut = 0.5 * (s[1].zStart + s[1].zEnd);
    const double hFill = 0.5 * (s[2].zStart + s[2].zEnd);
    if (hFill > hCut) {
        diagram.addSegmentLine(profile, j, 1);
        return;
    }
    const double g = terrainHeightOnProfile(terrain, 0.5 * (t0 + t1));
    if (g > hCut)
        diagram.addSegmentLine(profile, j, 1);
    else if (g > hFill)
        drawTerrainPiece(diagram, terrain, t0, t1, kSolidStyle);
    else
        diagram.addSegmentLine(profile, j, 2);
}

struct Transition {
    double t = 0.0;
    double z = 0.0;
};

// The ends of what was drawn and where the line enters or leaves the site.
struct DrawnExtent {
    bool any = false;
    double firstT = 0.0, firstZ = kSectionNothingDrawn;
    double lastT = 0.0, lastZ = 0.0;
    std::vector<Transition> transitions;
};

// Draws interval j; true when it lies inside the site.
bool drawInterval(SectionDiagram& diagram, const SectionTerrain& terrain, const StationProfile& profile, int j,
                  const SectionLine& line, double cellWidth) {
    const StationProfile::SegmentList& s = profile.segments(j);
    const double t0 = profile.station(j), t1 = profile.station(j + 1);
    if (s.empty()) return false;
    if (s[0].source != ProfileSource::insideSite) return true;
    if (s.size() == 1)
        drawTerrainPiece(diagram, terrain, t0, t1, kSolidStyle);
    else if (s[1].source == ProfileSource::featureLevel)
        diagram.addSegmentLine(profile, j, 1);
    else if (s[1].source == ProfileSource::pathSurface)
        drawPathSurface(diagram, line, t0, t1, cellWidth, s[1].sourceIndex);
    else
        drawSlopeInterval(diagram, terrain, profile, j);
    return true;
}

DrawnExtent drawProfile(SectionDiagram& diagram, const SectionTerrain& terrain, const StationProfile& profile,
                        const SectionLine& line, double cellWidth) {
    DrawnExtent extent;
    bool wasInside = false;
    double previousEnd = 0.0;
    for (int j = 0; j < profile.intervalCount(); ++j) {
        const bool inside = drawInterval(diagram, terrain, profile, j, line, cellWidth);
        const double t0 = profile.station(j), t1 = profile.station(j + 1);
        const double zs = diagram.lastStartElevation(), ze = diagram.lastEndElevation();
        if (inside) {
            if (!extent.any) extent.firstT = t0, extent.firstZ = zs;
            extent.any = true;
            extent.lastT = t1, extent.lastZ = ze;
        }
        if (inside != wasInside)
            extent.transitions.push_back(Transition{t0, inside ? zs : previousEnd});
        else if (inside && std::fabs(zs - previousEnd) > kProfileTolerance)
            diagram.addLine(t0, previousEnd, t0, zs);  // a step between two pieces
        wasInside = inside;
        previousEnd = ze;
    }
    if (wasInside) extent.transitions.push_back(Transition{line.length, previousEnd});
    return extent;
}

// The vertical shift of the drawing: the elevation zMin sits on the anchor's
// y unless the lowest point would not lie within 0 (exclusive) to 20 pixels
// above it; then the lowest point is put 20 pixels above.  lift is the part
// of the shift that moves the drawing off that elevation.
struct VerticalPlacement {
    double shift = 0.0;
    double lift = 0.0;
};

VerticalPlacement placeVertically(const SectionDiagram& diagram, const SectionDrawingItem& S, double zMin) {
    VerticalPlacement v;
    if (diagram.boxMin().y == 1e101) return v;
    const double d = deviceToWorldLengthView(kLiftPixels);
    const double reference = zMin * S.verticalDistortion * S.horizontalScale + S.anchorPoint.y;
    const double gap = diagram.boxMin().y - reference;
    v.lift = (gap > d || gap <= 0.0) ? d - gap : 0.0;
    v.shift = S.anchorPoint.y - reference + v.lift;
    return v;
}

// Base line and labels only: for a document without a site boundary and for
// a line along which nothing can be sampled.
void drawBaseLineOnly(SectionDrawingItem& S, double length, std::int32_t labelRepeat, char labelLetter) {
    addSectionLabels(0.0, kSectionNothingDrawn, length, 0.0, labelRepeat, labelLetter, length, S, 0.0);
    SectionDiagram diagram(S.anchorPoint.x, S.anchorPoint.y, S.horizontalScale, S.verticalDistortion,
                           S.props.colour);
    diagram.addStyledLine(0.0, 0.0, length, 0.0, kLiftedBaseStyle, kBaseLinePen);
    diagram.transferTo(S);
}

// Cell width of the site's height grid; false when the grid has no columns
// or the site has no width, so that no sample step can be derived.
bool gridCellWidth(double minX, double maxX, double& width) {
    std::int32_t columns = 0, rows = 0;
    boundaryDerivedOutlineA(columns, rows);
    if (columns < 1) return false;
    width = (maxX - minX) / columns;
    return std::isfinite(width) && width > 0.0;
}

}  // namespace

std::vector<double> terrainCrossings(const SectionTerrain& terrain, const StationProfile& profile) {
    std::vector<double> out;
    if (profile.stationCount() < 2) return out;
    for (int j = 0; j < profile.intervalCount(); ++j) {
        const double ta = profile.station(j), tb = profile.station(j + 1);
        if (profile.segments(j).empty()) continue;
        const int last = std::min(nodeIndexAt(terrain, tb), terrain.curve.vertexCount - 1);
        for (int k = std::max(nodeIndexAt(terrain, ta), 0); k <= last; ++k) {
            ContourPiece piece;
            toPiece(nodeAt(terrain, k), piece);
            for (const ProfileSegment& s : profile.segments(j)) {
                SegmentHit hits[3];
                const int n = curveLineIntersections(Point2D{ta, s.zStart}, Point2D{tb, s.zEnd}, piece, hits);
                for (int h = 0; h < n; ++h) out.push_back(hits[h].point.x);
            }
        }
    }
    return out;
}

double terrainHeightOnProfile(const SectionTerrain& terrain, double t) {
    // The line's end point lies on the last node, not past it.
    const int k = std::clamp(nodeIndexAt(terrain, t), 0, std::max(terrain.curve.vertexCount - 1, 0));
    const CurveNode node = nodeAt(terrain, k);
    if (std::fabs(t - node.start.x) < kProfileTolerance) return node.start.y;
    if (std::fabs(t - node.end.x) < kProfileTolerance) return node.end.y;
    SegmentHit hit;
    return verticalHit(terrain, node, t, hit) ? hit.point.y : 0.0;
}

void drawTerrainPiece(SectionDiagram& diagram, const SectionTerrain& terrain, double t0, double t1,
                      std::int32_t lineStyle) {
    std::vector<CurveNode> nodes;
    int first = nearestSample(terrain, t0);
    if (std::fabs(t0 - sampleAt(terrain, first)) > kProfileTolerance) {
        const int k = nodeIndexAt(terrain, t0);
        const CurveNode node = nodeAt(terrain, k);
        CurveNode before, after;
        const bool cut = cutNode(terrain, node, t0, before, after);
        if (nodeIndexAt(terrain, t1) == k) {
            // Both cuts are made on the whole node; the part between them runs
            // from the first cut to the second.
            CurveNode upTo, rest;
            if (cut && cutNode(terrain, node, t1, upTo, rest)) {
                CurveNode middle = after;
                middle.end = upTo.end;
                middle.endTangent = upTo.endTangent;
                addPiece(diagram, {middle}, lineStyle);
            }
            return;
        }
        nodes.push_back(cut ? after : node);
        first = k + 1;
    }
    int last = nearestSample(terrain, t1);
    CurveNode tail{};
    bool hasTail = false;
    if (std::fabs(t1 - sampleAt(terrain, last)) > kProfileTolerance) {
        last = nodeIndexAt(terrain, t1);
        CurveNode rest;
        hasTail = cutNode(terrain, nodeAt(terrain, last), t1, tail, rest);
    }
    for (int k = first; k < last; ++k) nodes.push_back(nodeAt(terrain, k));
    if (hasTail) nodes.push_back(tail);
    addPiece(diagram, nodes, lineStyle);
}

std::vector<Point2D> SectionProfile(Point3D p1, Point3D p2, std::int32_t labelRepeat, char labelLetter,
                                    Point3D anchor, SectionDrawingItem& S) {
    SectionLine line;
    line.start = Point2D{p1.x, p1.y};
    line.end = Point2D{p2.x, p2.y};
    line.length = std::hypot(p2.x - p1.x, p2.y - p1.y);
    S.anchorPoint = anchor;

    const DocumentRecord* doc = currentDocument;
    const PlanPolygon boundary = doc ? closedBoundary() : PlanPolygon{};
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0, zMin = 0.0, zMax = 0.0, cellWidth = 0.0;
    // A line of zero length has no direction and a grid without columns no
    // sample step: both would divide by zero below.
    if (boundary.empty() || !(line.length > 0.0) ||
        !siteExtentWithElevations(minX, minY, maxX, maxY, zMin, zMax) ||
        !gridCellWidth(minX, maxX, cellWidth)) {
        drawBaseLineOnly(S, line.length, labelRepeat, labelLetter);
        return {};
    }
    line.unit = Point2D{(p2.x - p1.x) / line.length, (p2.y - p1.y) / line.length};

    StationProfile site = outlineProfile(line, boundary);
    site.setLevel(kSiteMarkerLevel);
    StationProfile features(line.length), paths(line.length);
    addHousePlotsAndPlateaus(features, line, *doc);
    addPathsAndRoads(features, paths, line, *doc);
    paths.setSource(ProfileSource::pathSurface);
    features.setSource(ProfileSource::featureLevel);
    features.fillGapsFrom(paths);
    StationProfile slopes = slopeProfile(line, *doc);

    // The samples follow the terrain the line crosses, a cell apart, not
    // the line's length.
    // The site is drawn inside its outline: the box holds the outline too,
    // should the stored extent lag behind it.
    double boxMinX = minX, boxMinY = minY, boxMaxX = maxX, boxMaxY = maxY;
    for (const Point3D& p : boundary) {
        boxMinX = std::min(boxMinX, p.x), boxMinY = std::min(boxMinY, p.y);
        boxMaxX = std::max(boxMaxX, p.x), boxMaxY = std::max(boxMaxY, p.y);
    }
    const SampledSpan span = spanNearTheSite(line, boxMinX, boxMinY, boxMaxX, boxMaxY, cellWidth);
    const int samples = std::max(1, static_cast<int>((span.to - span.from) / cellWidth));
    SectionTerrain terrain = sampleTerrain(line, span, samples, zMin, zMax);
    for (double t : terrainCrossings(terrain, slopes)) slopes.splitAt(t);

    features.fillGapsFrom(slopes);
    features.clipTo(site);
    features.mergeFrom(site);
    features.sortBySource();

    SectionDiagram diagram(anchor.x, anchor.y, S.horizontalScale, S.verticalDistortion, S.props.colour);
    const DrawnExtent drawn = drawProfile(diagram, terrain, features, line, cellWidth);

    std::vector<Point2D> seeds;
    S.props.flags &= ~kPondWaterShown;
    if (pondsShown()) {
        S.props.flags |= kPondWaterShown;
        seeds = addPondWater(diagram, line.start, line.end, zMin, samples, span.from, span.to);
    }

    const VerticalPlacement v = placeVertically(diagram, S, zMin);
    diagram.translate(0.0, v.shift);
    for (Point2D& seed : seeds) seed.y += v.shift;
    // The shift in elevation units; a record without scale maps every
    // elevation to the anchor's y, so there is nothing to shift.
    const double vs = S.verticalDistortion * S.horizontalScale;
    const double shiftElevation = vs != 0.0 ? v.shift / vs : 0.0;
    for (const Transition& tr : drawn.transitions) diagram.addLine(tr.t, 0.0, tr.t, tr.z + shiftElevation);
    diagram.addStyledLine(0.0, 0.0, line.length, 0.0, v.lift != 0.0 ? kLiftedBaseStyle : kSolidStyle,
                          kBaseLinePen);
    diagram.transferTo(S);
    freeVertexList(&terrain.curve);

    addSectionLabels(drawn.firstT, drawn.any ? drawn.firstZ : kSectionNothingDrawn, drawn.lastT, drawn.lastZ,
                     labelRepeat, labelLetter, line.length, S, v.shift);
    return seeds;
}
