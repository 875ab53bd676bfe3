// Lanes into road strips, path strips and end plateaus.
#include "roads/lane_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "geometry/curve_segments.h"
#include "geometry/element_list.h"
#include "geometry/kernel/geometry_utilities.h"
#include "platform/log_stream.h"
#include "platform/units_angle.h"
#include "roads/crossing_records.h"
#include "roads/lane_outline_cuts.h"
#include "roads/lane_records.h"
#include "roads/plateau_edge_links.h"
#include "roads/road_profiles.h"
#include "roads/scratch_records.h"
#include "geometry/curve_helpers.h"

namespace {

// A lane marked so is left alone by the conversion.
constexpr std::uint32_t kNotConverted = 0x100;
// End plateaus carry this bit with the road and path bits of their segment.
constexpr std::uint32_t kRoadEndPlateau = 0x40000;
constexpr std::int32_t kProfileStep = 16;
// A segment shorter than this in plan (a hundred times the geometry
// tolerance) gives no strip of its own: its direction and its side corners
// are not set apart from its neighbours' ends, so its strip would be a sliver
// that opens the site model.  It is merged into the segment that follows.
constexpr double kShortestSegment = 100.0 * kTolerance;

// The kind of objects a lane becomes, from its first segment: 22, 23 or 0.
std::int32_t laneObjectKind(const DBLane& lane) {
    if (lane.segments.usedCount() == 0) return 0;
    const std::uint32_t f = lane.segments.elementAt(0)->props.flags;
    if (f & LaneSegmentFlag::Road) return Kind::Road;
    if (f & LaneSegmentFlag::Path) return Kind::Path;
    return 0;
}

bool kindEnabled(std::int32_t kind, bool withRoads, bool withPaths) {
    return !(kind == Kind::Road && !withRoads) && !(kind == Kind::Path && !withPaths);
}

bool isCurrentFor(const ItemHeader* h, const DBLane& lane, std::int32_t kind) {
    if (!h || h->kind != kind || h->state < 1 || h->serial < lane.header.serial) return false;
    const std::int32_t laneId = kind == Kind::Road ? reinterpret_cast<const RoadItem*>(h)->reservedWord1
                                                   : reinterpret_cast<const PathItem*>(h)->word1;
    return laneId == lane.header.itemId;
}

bool liveLane(const DBLane& lane) { return lane.header.state > 0 && lane.segments.usedCount() > 0; }

// ------------------------------------------------------------------ one segment

// Whether one end of the segment runs into a feature the end plateau can be
// laid against.
bool endConnected(const DBLaneSegment& segment, const SegmentEndPatch& patch, bool atEnd) {
    const std::uint32_t bit = atEnd ? LaneSegmentFlag::CapAtEnd : LaneSegmentFlag::CapAtStart;
    return (segment.props.flags & bit) && patch.pieces.count() > 0 && patch.kind != 0 && patch.index != -1 &&
           patch.id != -1;
}

ProfilePoint sectionPoint(const DBLaneSegment& segment, const EndSection& section, std::int32_t flags) {
    ProfilePoint p;
    p.centre = section.centre;
    p.left = section.side1;
    p.right = section.side2;
    p.crossing = -1;
    p.flags = flags;
    p.parameter = parameterOf(segment.centreLine, Point2D{section.centre.x, section.centre.y});
    return p;
}

ProfilePoint coveredEnd(double parameter, std::int32_t flags) {
    ProfilePoint p;
    p.crossing = -1;
    p.flags = flags;
    p.parameter = parameter;
    return p;
}

// Marks the part of the segment between a connected end and its
// cross-section as covered: a pair of profile points that the profile
// builder then leaves out of the stretches.
void coverEnds(const DBLaneSegment& segment, const SegmentEndPatch ends[2], ProfilePointList& profile) {
    if (endConnected(segment, ends[0], false)) {
        profile.insertSorted(coveredEnd(0.0, 1));
        profile.insertSorted(sectionPoint(segment, ends[0].section, 0));
    }
    if (endConnected(segment, ends[1], true)) {
        profile.insertSorted(sectionPoint(segment, ends[1].section, 1));
        profile.insertSorted(coveredEnd(1.0, 0));
    }
}

// The end plateau of a connected end: the patch's outline, cleaned, at the
// height of its first vertex, linked along the feature's outline.  False
// when it cannot be built (nothing appended) or the list refused it.
bool appendEndPlateau(const DBLaneSegment& segment, const SegmentEndPatch& patch, double sampling,
                      ElementList& endPlateaus, bool& refused) {
    ScratchPolyline chain, cleaned;
    ScratchPlateau plateau;
    plateau.record.props.colour = segment.props.colour;
    if (convertChain2Dinamic(patch.pieces, chain.record, sampling) == 0) return false;
    if (!compactOutlineVertices(chain.record, cleaned.record)) return false;
    const Point3D* v = handleData<Point3D>(cleaned.record.vertices);
    const int n = cleaned.record.vertexCount;
    plateau.record.level = v[0].z;
    setPlateauNode(&plateau.record, v[n - 1], n - 1);
    for (int i = 0; i < n; ++i) setPlateauNode(&plateau.record, v[i], i);
    assignItemId(&plateau.record.header);
    plateau.record.props.flags |= kRoadEndPlateau |
                                  (segment.props.flags & (LaneSegmentFlag::Road | LaneSegmentFlag::Path));

    const ItemHeader* feature = itemRecordPtr(patch.kind, patch.index);
    if (!feature) return false;
    const Point3D* outline = nullptr;
    std::int32_t count = 0;
    if (featureOutline(feature, outline, count) && count >= 1 &&
        !linkPolylineToPlateau(outline, count, patch.kind, patch.id, plateau.record))
        return false;
    if (!endPlateaus.appendRecord(&plateau.record.header, -1)) refused = true;
    return true;
}

// The plan position moved onto the curve, keeping the height.
Point3D onCurve(const CurveSegment& curve, const Point3D& p) {
    Point2D q{p.x, p.y};
    double d = 0.0;
    nearestPoint(curve, Point2D{p.x, p.y}, q, d, false);
    return Point3D{q.x, q.y, p.z};
}

// Centre line, outline and corners of one piece of a segment.
struct StripShape {
    std::vector<Point3D> centre;
    std::vector<Point3D> outline;
    std::int32_t corners[4] = {0, 0, 0, 0};
};

void straightStrip(const ProfilePoint& a, const ProfilePoint& b, StripShape& shape) {
    shape.centre = {a.centre, b.centre};
    shape.outline = {a.left, a.right, b.right, b.left, a.left};
    const std::int32_t corners[4] = {0, 1, 2, 3};
    std::memcpy(shape.corners, corners, sizeof corners);
}

// The centre piece's arc between the two parameters, its heights rising
// vertex by vertex; the edge points across from every centre vertex.
void arcStrip(const DBLaneSegment& segment, const ProfilePoint& a, const ProfilePoint& b, double sampling,
              StripShape& shape) {
    const CurveSegment& c = segment.centreLine;
    const double sweep = c.endAngle - c.startAngle;
    const double from = c.startAngle + a.parameter * sweep;
    const double to = c.startAngle + b.parameter * sweep;
    // Equal angles would give the whole circle: such a piece has no length.
    if (std::fabs(to - from) < kTolerance) return;
    ScratchPolyline line;
    if (!appendChainSegment(line.record, Point2D{c.centre.x, c.centre.y}, c.radius, from * kDegToRad,
                            to * kDegToRad, a.centre.z, b.centre.z, sampling))
        return;
    const Point3D* v = handleData<Point3D>(line.record.vertices);
    const std::int32_t n = line.record.vertexCount;
    shape.centre.assign(v, v + n);
    std::vector<Point3D> e1(static_cast<std::size_t>(n)), e2(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k) {
        e1[static_cast<std::size_t>(k)] = onCurve(segment.leftSide, v[k]);
        e2[static_cast<std::size_t>(k)] = onCurve(segment.rightSide, v[k]);
    }
    shape.outline.push_back(e1[0]);
    shape.outline.insert(shape.outline.end(), e2.begin(), e2.end());
    for (std::int32_t k = n - 1; k >= 0; --k) shape.outline.push_back(e1[static_cast<std::size_t>(k)]);
    const std::int32_t corners[4] = {0, 1, n, n + 1};
    std::memcpy(shape.corners, corners, sizeof corners);
}

void storePoints(Handle& h, std::int32_t& count, const std::vector<Point3D>& points) {
    count = static_cast<std::int32_t>(points.size());
    if (!h) h = newHandle(0);
    setHandleSize(h, count * static_cast<std::int32_t>(sizeof(Point3D)));
    if (count > 0) std::memcpy(handleData<Point3D>(h), points.data(), points.size() * sizeof(Point3D));
}

// Angle and flag lists of one entry per outline point, all zero.
template <class Strip>
void sizeEdgeLists(Strip& strip) {
    const std::int32_t n = strip.nodeCount;
    if (!strip.edgeAngles) strip.edgeAngles = newHandle(0);
    if (!strip.edgeFlags) strip.edgeFlags = newHandle(0);
    setHandleSize(strip.edgeAngles, n * static_cast<std::int32_t>(sizeof(double)));
    setHandleSize(strip.edgeFlags, n);
}

template <class Strip>
void giveShape(Strip& strip, const StripShape& shape) {
    storePoints(strip.centreLine, strip.centreCount, shape.centre);
    storePoints(strip.nodes, strip.nodeCount, shape.outline);
    strip.end1NodeA = shape.corners[0];
    strip.end1NodeB = shape.corners[1];
    strip.end2NodeA = shape.corners[2];
    strip.end2NodeB = shape.corners[3];
    sizeEdgeLists(strip);
}

// The end of the strip last built, where the lane goes on: its centre and
// its left and right corners.
struct StripEnd {
    bool set = false;
    Point3D centre{}, left{}, right{};
};

// The strip's start put onto `from`, so that it meets the strip before
// exactly across a merged short segment.
void startAt(const StripEnd& from, StripShape& shape) {
    shape.centre.front() = from.centre;
    shape.outline[static_cast<std::size_t>(shape.corners[0])] = from.left;
    shape.outline.back() = from.left;
    shape.outline[static_cast<std::size_t>(shape.corners[1])] = from.right;
}

StripEnd endOf(const StripShape& shape) {
    StripEnd e;
    e.set = true;
    e.centre = shape.centre.back();
    e.left = shape.outline[static_cast<std::size_t>(shape.corners[3])];
    e.right = shape.outline[static_cast<std::size_t>(shape.corners[2])];
    return e;
}

// One piece between two profile points as a road or path strip.  With
// `snap` set and the piece starting the segment, its start is put onto it;
// `last` is left at the piece's end when the piece ends the segment.
void appendStrip(const DBLaneSegment& segment, std::int32_t laneId, const ProfilePoint& a,
                 const ProfilePoint& b, double sampling, ElementList& roads, ElementList& paths, bool& refused,
                 const StripEnd& snap, StripEnd& last) {
    const bool road = segment.props.flags & LaneSegmentFlag::Road;
    if (!road && !(segment.props.flags & LaneSegmentFlag::Path)) {
        traceMessage("convertLane2Road_Path: no 3D obj. flag in DBLaneSegment");
        return;
    }
    StripShape shape;
    if (segment.segmentKind == LaneSegmentShape::Straight)
        straightStrip(a, b, shape);
    else if (segment.segmentKind == LaneSegmentShape::Bend)
        arcStrip(segment, a, b, sampling, shape);
    // A piece without an outline is nothing the terrain could use.
    if (shape.outline.empty() || shape.centre.empty()) return;
    if (snap.set && a.parameter <= kTolerance) startAt(snap, shape);
    last = b.parameter >= 1.0 - kTolerance ? endOf(shape) : StripEnd{};

    if (road) {
        ScratchRoad strip;
        strip.record.reservedWord1 = laneId;
        segment.copyToRoad(strip.record);
        giveShape(strip.record, shape);
        segment.setRoadSlopeFaces(strip.record);
        assignItemId(&strip.record.header);
        if (!roads.appendRecord(&strip.record.header, -1)) refused = true;
        return;
    }
    ScratchPath strip;
    strip.record.word1 = laneId;
    segment.copyToPath(strip.record);
    for (Point3D& p : shape.outline) p.z = 0.0;
    giveShape(strip.record, shape);
    assignItemId(&strip.record.header);
    if (!paths.appendRecord(&strip.record.header, -1)) refused = true;
}

// The stretches of one segment and its end plateaus; `refused` is set when
// a list could not take an object.
// `snap` and `last` as for appendStrip.
void convertSegment(const DBLaneSegment& segment, std::int32_t laneId, double sampling, ElementList& roads,
                    ElementList& paths, ElementList& endPlateaus, bool& refused, const StripEnd& snap,
                    StripEnd& last) {
    ProfilePointList profile;
    if (!profile.reserve(kProfileStep, kProfileStep)) return;
    SegmentEndPatch ends[2];
    const bool connections = segmentEndPatches(segment, ends[0], ends[1]);
    if (connections) coverEnds(segment, ends, profile);

    const DocumentRecord* doc = currentDocument;
    const std::int32_t crossingCount = doc ? doc->crossings.count : 0;
    const DBCrossing* crossings = crossingCount > 0 ? keyedTableRecord<DBCrossing>(doc->crossings, 0) : nullptr;
    segment.buildProfile(profile, laneId, crossings, crossingCount);

    if (connections)
        for (int e = 0; e < 2; ++e)
            if (endConnected(segment, ends[e], e == 1))
                appendEndPlateau(segment, ends[e], sampling, endPlateaus, refused);

    last = StripEnd{};
    for (std::int32_t k = 0; k + 1 < listCount(profile); k += 2)
        appendStrip(segment, laneId, *profile.elementAt(k), *profile.elementAt(k + 1), sampling, roads, paths,
                    refused, snap, last);
}

bool shortSegment(const DBLaneSegment& segment) { return length(segment.centreLine) < kShortestSegment; }

}  // namespace

// ------------------------------------------------------------------ current objects

bool DBLane::hasCurrentRoadObject(std::int32_t kindFilter) const {
    const std::int32_t kind = laneObjectKind(*this);
    if (kind == 0 || (kindFilter != 0 && kindFilter != kind) || !currentDocument) return false;
    const RecordTable& table = kind == Kind::Road ? currentDocument->roads : currentDocument->paths;
    for (int i = 0; i < table.count; ++i)
        if (isCurrentFor(itemRecordPtr(kind, i), *this, kind)) return true;
    return false;
}

bool DBLane::listHasCurrentRoadObject(const ElementList& list, std::int32_t kindFilter) const {
    const std::int32_t kind = laneObjectKind(*this);
    if (kind == 0 || (kindFilter != 0 && kindFilter != kind) || !list.hasStorage()) return false;
    for (int i = 0; i < list.count(); ++i)
        if (isCurrentFor(list.at(i)->held(), *this, kind)) return true;
    return false;
}

// ------------------------------------------------------------------ conversion

bool convertLane2Road_Path(const DBLane& lane, ElementList& roads, ElementList& paths, ElementList& endPlateaus,
                           double sampling) {
    bool refused = false;
    const std::int32_t n = lane.segments.usedCount();
    bool anyLong = false;
    for (std::int32_t i = 0; i < n && !anyLong; ++i) anyLong = !shortSegment(*lane.segments.elementAt(i));
    // Short segments are merged into the next: they give no strip, and the
    // next strip starts where the strip before them ends.
    StripEnd last, snap;
    for (std::int32_t i = 0; i < n; ++i) {
        const DBLaneSegment& segment = *lane.segments.elementAt(i);
        if (anyLong && shortSegment(segment)) {
            snap = last;
            continue;
        }
        convertSegment(segment, lane.header.itemId, sampling, roads, paths, endPlateaus, refused, snap, last);
        snap = StripEnd{};
    }
    return !refused;
}

bool convertAllLanes(const DBLane* lanes, std::int32_t count, ElementList& roads, ElementList& paths,
                     ElementList& endPlateaus, bool withRoads, bool withPaths, double sampling,
                     const std::vector<std::int32_t>& skippedLanes) {
    bool complete = true;
    for (std::int32_t i = 0; lanes && i < count; ++i) {
        const DBLane& lane = lanes[i];
        if (!liveLane(lane) || (lane.props.flags & kNotConverted)) continue;
        if (std::find(skippedLanes.begin(), skippedLanes.end(), lane.header.itemId) != skippedLanes.end())
            continue;
        if (!kindEnabled(laneObjectKind(lane), withRoads, withPaths) || lane.hasCurrentRoadObject(0)) continue;
        complete = convertLane2Road_Path(lane, roads, paths, endPlateaus, sampling) && complete;
    }
    return complete;
}

std::int32_t findFirstLaneToConvert(const DBLane* lanes, std::int32_t count, bool withRoads, bool withPaths,
                                    const ElementList& list) {
    for (std::int32_t i = 0; lanes && i < count; ++i) {
        const DBLane& lane = lanes[i];
        if (!liveLane(lane) || !kindEnabled(laneObjectKind(lane), withRoads, withPaths)) continue;
        if (lane.listHasCurrentRoadObject(list, 0) || !lane.hasCurrentRoadObject(0)) return i;
    }
    return -1;
}

// ------------------------------------------------------------------ outline cleaning

bool compactOutlineVertices(VertexListItem& source, VertexListItem& target) {
    const std::int32_t n = source.vertexCount;
    if (n <= 0 || !source.vertices) return false;
    normalizePointPolygon(source.vertices, n);
    const Point3D* v = handleData<Point3D>(source.vertices);
    const auto same = [](const Point3D& a, const Point3D& b) {
        return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance;
    };
    std::vector<Point3D> kept{v[0]};
    for (std::int32_t i = 1; i < n; ++i) {
        if (same(v[i], kept.back())) continue;
        if (kept.size() == 1) {
            kept.push_back(v[i]);
            continue;
        }
        const Point3D& before = kept[kept.size() - 2];
        Point3D meeting;
        const int how = segmentIntersection(Point3D{before.x, before.y, 0.0},
                                            Point3D{kept.back().x, kept.back().y, 0.0},
                                            Point2D{kept.back().x, kept.back().y}, Point2D{v[i].x, v[i].y},
                                            meeting);
        if (how == kSegmentsMeetAtEnds)
            kept.push_back(v[i]);
        else if (how == kSegmentsJoinAtEnd)
            kept.back() = v[i];
    }
    std::int32_t count = 0;
    storePoints(target.vertices, count, kept);
    target.vertexCount = count;
    return count != 0;
}
