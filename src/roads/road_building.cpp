// "Creating road...": staleness of the derived road objects and the command
// that deletes and rebuilds them.
#include "roads/road_building.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/document_record.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "geometry/element_list.h"
#include "platform/alerts.h"
#include "plateaus/plateau_rebuild.h"
#include "plateaus/plateau_table.h"
#include "roads/crossing_plateaus.h"
#include "roads/crossing_records.h"
#include "roads/element_sets.h"
#include "roads/lane_conversion.h"
#include "roads/lane_records.h"
#include "roads/plateau_edge_links.h"
#include "roads/road_slopes.h"
#include "database/engine_services.h"
#include "geometry/curve_segments.h"

namespace {

constexpr int kCreatingRoadText = 6012;
constexpr int kLanesLeftOut = 8158;  // "%d road(s) were not built: ..."
constexpr std::uint32_t kRoadPlateau = 0x40000;
constexpr int kListCapacity = 20;
constexpr int kListStep = 10;
constexpr int kBatchCapacity = 3;
constexpr double kEndWallAngle = 90.0;
// How far inside a strip, in metres, a crossing's side must lie for the
// strip to count as running through the crossing.
constexpr double kThroughGap = 1e-3;

// ------------------------------------------------------------------ the document's tables

template <class T>
T* recordAt(const RecordTable& table, int i) {
    return tableRecord<T>(table, i);
}

const DBLane* laneTable(int& count) {
    count = currentDocument ? currentDocument->lanes.count : 0;
    return count > 0 ? keyedTableRecord<DBLane>(currentDocument->lanes, 0) : nullptr;
}

const DBCrossing* crossingTable(int& count) {
    count = currentDocument ? currentDocument->crossings.count : 0;
    return count > 0 ? keyedTableRecord<DBCrossing>(currentDocument->crossings, 0) : nullptr;
}

// ------------------------------------------------------------------ staleness

// Whether the centre line of a strip of the segment runs through one of the
// crossings on the segment: a crossing's side point lies between the strip's
// ends, more than kThroughGap from both.  The conversion ends every strip at
// the crossing's sides, so such a strip was built before the crossing cut
// its lane.
bool runsThroughCrossing(const Point3D* centre, std::int32_t count, const DBLaneSegment& segment,
                         std::int32_t laneId) {
    if (!centre || count < 2 || !currentDocument) return false;
    const double along = length(segment.centreLine);
    if (!(along > 0.0)) return false;
    const double gap = kThroughGap / along;
    const double a = parameterOf(segment.centreLine, Point2D{centre[0].x, centre[0].y});
    const double b = parameterOf(segment.centreLine, Point2D{centre[count - 1].x, centre[count - 1].y});
    const double from = std::min(a, b) + gap, to = std::max(a, b) - gap;
    int crossings = 0;
    const DBCrossing* c = crossingTable(crossings);
    for (int j = 0; j < crossings; ++j) {
        if (c[j].header.state <= 0) continue;
        for (std::int32_t i = 0; i < listCount(c[j].segmentList); ++i) {
            const CrossingSide& side = *c[j].segmentList.elementAt(i);
            if (side.laneId != laneId || side.segmentId != segment.header.itemId) continue;
            const double t = parameterOf(segment.centreLine, Point2D{side.laneEnds[0].x, side.laneEnds[0].y});
            if (t > from && t < to) return true;
        }
    }
    return false;
}

// The segment of the lane that a strip was built from, or null.
const DBLaneSegment* stripSegment(std::int32_t laneId, std::int32_t segmentId) {
    const std::int32_t index = findLaneById(laneId);
    const DBLane* lane = index >= 0 ? keyedTableRecord<DBLane>(currentDocument->lanes, index) : nullptr;
    const std::int32_t at = lane ? lane->findSegment(segmentId) : -1;
    return at >= 0 ? lane->segments.elementAt(at) : nullptr;
}

// The lanes one of whose live strips runs through a crossing on its
// segment.  Operation serials are not stored in the document file: in an
// opened document a lane built before a crossing was made on it is known
// only so.  A lane is converted whole, so all its strips are then stale.
template <class Strip>
void addLanesCutSinceBuilt(const RecordTable& table, std::int32_t Strip::*laneWord,
                           std::int32_t Strip::*segmentWord, std::vector<std::int32_t>& lanes) {
    for (int i = 0; i < table.count; ++i) {
        const Strip* r = recordAt<Strip>(table, i);
        if (!r || r->header.state <= 0) continue;
        const std::int32_t laneId = r->*laneWord;
        if (std::find(lanes.begin(), lanes.end(), laneId) != lanes.end()) continue;
        const DBLaneSegment* segment = stripSegment(laneId, r->*segmentWord);
        if (segment &&
            runsThroughCrossing(handleData<Point3D>(r->centreLine), r->centreCount, *segment, laneId))
            lanes.push_back(laneId);
    }
}

std::vector<std::int32_t> lanesCutSinceBuilt() {
    std::vector<std::int32_t> lanes;
    addLanesCutSinceBuilt<RoadItem>(currentDocument->roads, &RoadItem::reservedWord1, &RoadItem::reservedWord2,
                                    lanes);
    addLanesCutSinceBuilt<PathItem>(currentDocument->paths, &PathItem::word1, &PathItem::word2, lanes);
    return lanes;
}

// A strip whose lane is gone, whose lane lost its segment, that is older
// than its lane, or whose lane is among `cut`.
bool stripStale(const ItemHeader& strip, std::int32_t laneId, std::int32_t segmentId,
                const std::vector<std::int32_t>& cut) {
    const std::int32_t index = findLaneById(laneId);
    if (index < 0) return true;
    const DBLane* lane = keyedTableRecord<DBLane>(currentDocument->lanes, index);
    return !lane || lane->findSegment(segmentId) < 0 || strip.serial < lane->header.serial ||
           std::find(cut.begin(), cut.end(), laneId) != cut.end();
}

bool stripStale(const RoadItem& r, const std::vector<std::int32_t>& cut) {
    return stripStale(r.header, r.reservedWord1, r.reservedWord2, cut);
}
bool stripStale(const PathItem& p, const std::vector<std::int32_t>& cut) {
    return stripStale(p.header, p.word1, p.word2, cut);
}

// A plateau made from a crossing that is gone or newer than it, or (with
// compareLevel) at another height.
bool crossingPlateauStale(const PlateauItem& p, bool compareLevel) {
    const std::int32_t index = findCrossingIndexById(p.crossingKey);
    if (index < 0) return true;
    const DBCrossing* c = keyedTableRecord<DBCrossing>(currentDocument->crossings, index);
    if (!c || p.header.serial < c->header.serial) return true;
    return compareLevel && std::fabs(p.level - c->level) >= kTolerance;
}

// A plateau made from roads one of whose strips is gone or newer than it.
bool roadPlateauStale(const PlateauItem& p) {
    for (int i = 0; i + 1 < p.nodeCount; ++i) {
        EdgeLink link;
        getPlateauEdgeLink(&p, link, i);
        if (link.kind != Kind::Road && link.kind != Kind::Path) continue;
        const int index = findItemByKey(link.kind, link.itemId, false);
        if (index < 0) return true;
        ItemHeader h;
        if (getItemHeader(h, link.kind, index)->serial > p.header.serial) return true;
    }
    return false;
}

bool plateauStale(const PlateauItem& p, bool compareLevel) {
    if (p.header.state <= 0) return false;
    if ((p.props.flags & CrossingPlateauFlag::FromCrossing) && crossingPlateauStale(p, compareLevel))
        return true;
    return (p.props.flags & kRoadPlateau) && roadPlateauStale(p);
}

// Calls visit(kind, index, record) for every stale road, path and plateau
// until it answers false; false then.
template <class Visit>
bool forEachStaleObject(bool compareLevel, Visit&& visit) {
    const DocumentRecord* doc = currentDocument;
    const std::vector<std::int32_t> cut = lanesCutSinceBuilt();
    for (int i = 0; i < doc->roads.count; ++i) {
        const RoadItem* r = recordAt<RoadItem>(doc->roads, i);
        if (r && r->header.state > 0 && stripStale(*r, cut) && !visit(i, &r->header)) return false;
    }
    for (int i = 0; i < doc->paths.count; ++i) {
        const PathItem* p = recordAt<PathItem>(doc->paths, i);
        if (p && p->header.state > 0 && stripStale(*p, cut) && !visit(i, &p->header)) return false;
    }
    for (int i = 0; i < doc->plateaus.count; ++i) {
        const PlateauItem* p = recordAt<PlateauItem>(doc->plateaus, i);
        if (p && plateauStale(*p, compareLevel) && !visit(i, &p->header)) return false;
    }
    return true;
}

// ------------------------------------------------------------------ dependents

bool addLive(ElementList& list, std::int32_t kind, std::int32_t itemId) {
    if (list.contains(kind, itemId)) return true;
    const int index = findItemByKey(kind, itemId, false);
    if (index < 0) return true;
    const ItemHeader* h = itemRecordPtr(kind, index);
    return !h || list.appendRecord(h, index);
}

bool derivedPlateau(std::int32_t itemId) {
    const int index = findItemByKey(Kind::Plateau, itemId, false);
    const PlateauItem* p = index >= 0 ? recordAt<PlateauItem>(currentDocument->plateaus, index) : nullptr;
    return p && (p->props.flags & (CrossingPlateauFlag::FromCrossing | kRoadPlateau));
}

template <class Strip>
bool addAbuttedPlateaus(ElementList& list, const Strip& strip) {
    for (const EdgeLink* link : {&strip.endLink1, &strip.endLink2})
        if (link->kind == Kind::Plateau && !addLive(list, Kind::Plateau, link->itemId)) return false;
    return true;
}

bool addEdgeNeighbours(ElementList& list, const PlateauItem& p) {
    for (int i = 0; i + 1 < p.nodeCount; ++i) {
        EdgeLink link;
        getPlateauEdgeLink(&p, link, i);
        const bool wanted = link.kind == Kind::Road || link.kind == Kind::Path ||
                            (link.kind == Kind::Plateau && derivedPlateau(link.itemId));
        if (wanted && !addLive(list, link.kind, link.itemId)) return false;
    }
    return true;
}

// ------------------------------------------------------------------ the command's state

// The insertion switches off while the command works, back on every way out.
class InsertionSwitches {
public:
    InsertionSwitches() : draw_(drawOnInsert), refresh_(autoRefreshFeatures) {
        drawOnInsert = false;
        autoRefreshFeatures = false;
    }
    ~InsertionSwitches() {
        drawOnInsert = draw_;
        autoRefreshFeatures = refresh_;
    }
    InsertionSwitches(const InsertionSwitches&) = delete;
    InsertionSwitches& operator=(const InsertionSwitches&) = delete;

private:
    bool draw_;
    bool refresh_;
};

// The progress display of "Creating road...", ended once.
class Progress {
public:
    Progress() {
        inputBarClearPrompt();
        inputBarShowProgressText(kCreatingRoadText);
        inputBarBeginProgress();
    }
    ~Progress() { end(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void end() {
        if (!shown_) return;
        shown_ = false;
        inputBarEndProgress();
        inputBarClearPrompt();
    }

private:
    bool shown_ = true;
};

// The command's operation: begun once, rolled back when the command fails
// after it began.
class Operation {
public:
    void begin() {
        if (begun_) return;
        newOperationSerial();
        begun_ = true;
    }
    bool fail() {
        if (begun_) rollbackOperation();
        return false;
    }

private:
    bool begun_ = false;
};

template <class T>
std::vector<T*> heldRecords(ElementList& list) {
    std::vector<T*> records;
    for (int i = 0; i < list.count(); ++i)
        if (ItemHeader* h = list.at(i)->held()) records.push_back(reinterpret_cast<T*>(h));
    return records;
}

// The last insertion of the command turns the refresh on first, so that
// the refresh runs once, after it.
void lastInsertionNext(Progress& progress) {
    autoRefreshFeatures = true;
    progress.end();
}

// Inserts the strips of one list one by one; false at a refused insertion.
bool insertStrips(ElementList& strips, bool lastKind, Progress& progress, Operation& operation,
                  bool& inserted) {
    const int n = strips.count();
    for (int i = 0; i < n; ++i) {
        ItemHeader* h = strips.at(i)->held();
        if (!h) continue;
        operation.begin();
        if (h->kind == Kind::Road) setRoadEndWalls(*reinterpret_cast<RoadItem*>(h));
        if (lastKind && i == n - 1) lastInsertionNext(progress);
        long flag = 1;
        if (DBaseInsert(h, flag) < 0 || flag == 2) return false;
        inserted = true;
    }
    return true;
}

// Inserts the plateaus: all but the last as one set, the last alone after
// the refresh was turned on.  False at a refused insertion.
bool insertPlateaus(ElementList& plateaus, Progress& progress, Operation& operation, bool& inserted) {
    const int n = plateaus.count();
    if (n == 0) return true;
    operation.begin();
    ElementList batch(kBatchCapacity, kBatchCapacity);
    for (int i = 0; i + 1 < n; ++i) {
        ItemHeader* h = plateaus.at(i)->held();
        if (!h) continue;
        MakePlateauSlopes(*reinterpret_cast<PlateauItem*>(h));
        if (!batch.appendRecord(h, -1)) return false;
    }
    if (batch.count() > 0) {
        int status = 0;
        insertElementsResolved(batch, status);
        if (status == 2) return false;
        inserted = true;
    }
    lastInsertionNext(progress);
    ItemHeader* last = plateaus.at(n - 1)->held();
    if (!last) return true;
    MakePlateauSlopes(*reinterpret_cast<PlateauItem*>(last));
    int status = 0;
    insertItemChecked(last, -1, status);
    if (status == 2) return false;
    inserted = true;
    return true;
}

// Removes the stale objects; the refresh after the deletion only when
// nothing new will be inserted to run it.  False when the refresh was
// cancelled.
bool deleteStale(ElementList& stale, Operation& operation, bool& deleted) {
    if (stale.count() == 0) return true;
    int lanes = 0, crossings = 0;
    const DBLane* laneRecords = laneTable(lanes);
    const DBCrossing* crossingRecords = crossingTable(crossings);
    const bool nothingToBuild = findFirstLaneToConvert(laneRecords, lanes, true, true, stale) < 0 &&
                                findCrossingNeedingPlateau(crossingRecords, crossings, stale) < 0;
    operation.begin();
    int code = 0;
    if (!stale.deleteAll(code, nothingToBuild) && code == 2) return false;
    deleted = true;
    return true;
}

}  // namespace

// ------------------------------------------------------------------ interface

std::vector<std::int32_t> lanesWithOverlaps() {
    int lanes = 0;
    const DBLane* l = laneTable(lanes);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < lanes; ++i) {
        if (l[i].header.state <= 0) continue;
        for (std::int32_t s = 0; s < l[i].segments.usedCount(); ++s)
            if (l[i].segments.elementAt(s)->props.flags & LaneSegmentFlag::Overlaps) {
                ids.push_back(l[i].header.itemId);
                break;
            }
    }
    return ids;
}

bool roadObjectsHaveErrors() {
    int crossings = 0;
    const DBCrossing* c = crossingTable(crossings);
    bool errors = false;
    for (int i = 0; i < crossings && !errors; ++i)
        errors = c[i].header.state > 0 && (c[i].props.flags & CrossingFlag::BuildFailedMask);
    if (errors) beepTimes(2);
    return errors;
}

bool collectStaleRoadObjects(ElementList& list) {
    if (!currentDocument) return true;
    return forEachStaleObject(true,
                              [&list](int index, const ItemHeader* h) { return list.appendRecord(h, index); });
}

bool addDependentRoadObjects(ElementList& list) {
    for (int i = 0; i < list.count(); ++i) {
        const ItemHeader* h = list.at(i)->held();
        if (!h) continue;
        bool ok = true;
        if (h->kind == Kind::Road)
            ok = addAbuttedPlateaus(list, *reinterpret_cast<const RoadItem*>(h));
        else if (h->kind == Kind::Path)
            ok = addAbuttedPlateaus(list, *reinterpret_cast<const PathItem*>(h));
        else if (h->kind == Kind::Plateau)
            ok = addEdgeNeighbours(list, *reinterpret_cast<const PlateauItem*>(h));
        if (!ok) return false;
    }
    return true;
}

bool needsRoadRebuild() {
    if (!currentDocument) return false;
    if (!forEachStaleObject(false, [](int, const ItemHeader*) { return false; })) return true;
    int crossings = 0, lanes = 0;
    const DBCrossing* c = crossingTable(crossings);
    for (int i = 0; i < crossings; ++i)
        if (c[i].header.state > 0 && !c[i].hasCurrentPlateau()) return true;
    const DBLane* l = laneTable(lanes);
    for (int i = 0; i < lanes; ++i)
        if (l[i].header.state > 0 && l[i].segments.usedCount() > 0 && !l[i].hasCurrentRoadObject(0))
            return true;
    return false;
}

void setRoadEndWalls(RoadItem& road) {
    const int edges = road.nodeCount - 1;
    if (edges < 1) return;
    SlopeFace walls[2];
    for (int side = 0; side < 2; ++side) {
        initSlopeFace(&walls[side]);
        setSlopeFaceAngle(&walls[side], kEndWallAngle, side);
    }
    const struct {
        const EdgeLink& link;
        int first, last;
    } ends[2] = {{road.endLink1, road.end1NodeA, road.end1NodeB},
                 {road.endLink2, road.end2NodeA, road.end2NodeB}};
    for (const auto& end : ends) {
        if (end.link.kind != Kind::Plateau || end.first < 0 || end.last < 0) continue;
        for (int k = end.first; k < end.last; ++k)
            for (int side = 0; side < 2; ++side) setRoadSlopeFace(&road, walls[side], k % edges, side);
    }
    for (SlopeFace& w : walls) freeSlopeFace(&w);
}

bool createRoads(bool* deletedOut, bool* insertedOut) {
    bool deleted = false, inserted = false;
    const auto report = [&](bool result) {
        if (deletedOut) *deletedOut = deleted;
        if (insertedOut) *insertedOut = inserted;
        return result;
    };
    if (!currentDocument) return report(false);
    ElementList roads(kListCapacity, kListStep), paths(kListCapacity, kListStep);
    ElementList plateaus(kListCapacity, kListStep), stale(kListCapacity, kListStep);
    if (roadObjectsHaveErrors()) return report(false);
    // A lane whose strips run over each other, or over another lane's, away
    // from a crossing cannot be built; it is left out with its crossings,
    // and the others are built.
    const std::vector<std::int32_t> skipped = lanesWithOverlaps();
    if (!skipped.empty()) {
        alertFormatted(2, kLanesLeftOut, static_cast<int>(skipped.size()));
    }

    Progress progress;
    InsertionSwitches switches;
    Operation operation;
    if (!collectStaleRoadObjects(stale) || !addDependentRoadObjects(stale)) return report(false);
    if (!deleteStale(stale, operation, deleted)) return report(operation.fail());

    int laneCount = 0, crossingCount = 0;
    const DBLane* lanes = laneTable(laneCount);
    const DBCrossing* crossings = crossingTable(crossingCount);
    if (!convertAllLanes(lanes, laneCount, roads, paths, plateaus, true, true, 0.0, skipped) ||
        !makeCrossingPlateaus(crossings, crossingCount, plateaus, true, true, true, 0.0, skipped))
        return report(operation.fail());

    linkRoadObjects(heldRecords<RoadItem>(roads), heldRecords<PathItem>(paths),
                    heldRecords<PlateauItem>(plateaus));

    const bool noPlateaus = plateaus.count() == 0;
    if (!insertStrips(paths, roads.count() == 0 && noPlateaus, progress, operation, inserted) ||
        !insertStrips(roads, noPlateaus, progress, operation, inserted) ||
        !insertPlateaus(plateaus, progress, operation, inserted))
        return report(operation.fail());

    if (autoRefreshFeatures) {
        rebuildPlateauTable();
        refreshPlateauRecords(1);
    }
    return report(true);
}
