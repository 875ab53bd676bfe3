/*
 * Raises or lowers the heights in the current document by one amount and brings what depends on
 * them up to date. The stored ranges and item records move first, then the terrain and pond
 * results if the mode asks for it, then the change lists and contour levels. After that the
 * contour or pond finder runs again, and elevation dimensions read the terrain anew. Two small
 * queries on features follow: how many kinds there are to convert, and the state of one record.
 */
#include "database/elevation_shift.h"
#include "database/operation_serials.h"

#include <cmath>
#include <utility>

#include "contours/contour_drivers.h"
#include "contours/contour_finder.h"
#include "contours/pond_results.h"
#include "database/document_record.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "terrain/earth_balance.h"
#include "terrain/terrain_model.h"
#include "terrain/terrain_elevation.h"
#include "database/view_projection.h"

namespace {

constexpr std::uint32_t ElevationDimension = 0x800000;

void raise(Point3D& p, double dz) { p.z += dz; }

// The z of `count` points in a Handle (clipped to what it holds).
void raisePoints(Handle points, int count, double dz) {
    if (!points || count <= 0) return;
    // The size of the handle limits the loop: with room for 3 points and a count of 5, three are
    // raised and nothing beyond is touched.
    const int held = static_cast<int>(getHandleSize(points) / static_cast<std::int32_t>(sizeof(Point3D)));
    Point3D* p = handleData<Point3D>(points);
    for (int i = 0; i < count && i < held; ++i) raise(p[i], dz);
}

// Both lists of slope faces of a feature, facesPerSide each.
void raiseFaces(Handle faces0, Handle faces1, int facesPerSide, double dz) {
    for (Handle h : {faces0, faces1}) {
        // One side may have no faces; the other is still raised.
        if (!h) continue;
        const int held = static_cast<int>(getHandleSize(h) / static_cast<std::int32_t>(sizeof(SlopeFace)));
        SlopeFace* f = handleData<SlopeFace>(h);
        for (int i = 0; i < facesPerSide && i < held; ++i) translateSlopeFace(&f[i], 0.0, 0.0, dz);
    }
}

// Every point of every list of a list of point lists.
void raisePointLists(const PointListList& lists, double dz) {
    if (!lists.entries) return;
    const int held = static_cast<int>(getHandleSize(lists.entries) /
                                      static_cast<std::int32_t>(sizeof(PointListEntry)));
    PointListEntry* e = handleData<PointListEntry>(lists.entries);
    for (int i = 0; i < lists.count && i < held; ++i) raisePoints(e[i].points, e[i].count, dz);
}

void raiseGrid(Handle grid, int columns, int rows, double dz) {
    if (!grid || columns < 0 || rows < 0) return;
    // The grid stores two more values than its count in both directions: 10 columns and 5 rows
    // make 12 * 7 = 84 values. The product is taken in 64 bits so that large grids do not
    // overflow.
    const std::int64_t n = static_cast<std::int64_t>(columns + 2) * (rows + 2);
    const std::int64_t held = getHandleSize(grid) / static_cast<std::int32_t>(sizeof(double));
    double* v = handleData<double>(grid);
    for (std::int64_t i = 0; i < n && i < held; ++i) v[i] += dz;
}

// The kind of curve decides which points are raised. A circle has its centre moved and its start
// and end left alone; an arc needs all three, or its ends would leave the plane of its centre.
void raiseCurve(CurveSegment& s, double dz) {
    if (s.isLine()) {
        raise(s.start, dz);
        raise(s.end, dz);
    } else if (s.isCircle()) {
        raise(s.centre, dz);
    } else if (s.isArc()) {
        raise(s.centre, dz);
        raise(s.start, dz);
        raise(s.end, dz);
    }
}

// Raises the points of the sides, the curves of the corners and the crossing's own level. Empty
// slots in either list are skipped.
void raiseCrossing(DBCrossing& c, double dz) {
    for (int i = 0; i < c.segmentList.size(); ++i) {
        CrossingSide* side = c.segmentList.elementAt(i);
        if (!side) continue;
        for (Point3D& p : side->laneEnds) raise(p, dz);
        for (Point3D& p : side->cutPoints) raise(p, dz);
    }
    for (int i = 0; i < c.corners.size(); ++i) {
        NumberedChain* corner = c.corners.elementAt(i);
        if (!corner) continue;
        for (int k = 0; k < corner->chain.count(); ++k)
            if (CurveSegment* s = corner->chain.at(k)) raiseCurve(*s, dz);
    }
    c.level += dz;
}

// Features that keep a level beside their points need both raised, or the two would disagree. No
// state is tested here, so deleted records that the walk hands over are raised too. Lines,
// circles, texts, vertex lists and hatches are not walked and keep their heights.
void shiftRecords(double dz) {
    forEachRecord(ItemTable::Points, [dz](ItemHeader& h, int) { raise(recordAs<PointItem>(h).position, dz); });
    forEachRecord(ItemTable::BlockModels, [dz](ItemHeader& h, int) {
        BlockModelItem& m = recordAs<BlockModelItem>(h);
        m.elevation += dz;
        raisePoints(m.nodes, m.nodeCount, dz);
        // Lines are stored as pairs of end points, so 4 lines mean 8 points.
        raisePoints(m.lines, m.lineCount * 2, dz);
        raiseFaces(m.faces0, m.faces1, m.facesPerSide, dz);
    });
    forEachRecord(ItemTable::Plateaus, [dz](ItemHeader& h, int) {
        PlateauItem& p = recordAs<PlateauItem>(h);
        p.level += dz;
        raisePoints(p.nodes, p.nodeCount, dz);
        raiseFaces(p.faces0, p.faces1, p.facesPerSide, dz);
        raisePointLists(p.lists1, dz);
        raisePointLists(p.lists2, dz);
    });
    forEachRecord(ItemTable::HousePlots, [dz](ItemHeader& h, int) {
        HousePlotItem& p = recordAs<HousePlotItem>(h);
        raisePoints(p.nodes, p.nodeCount, dz);
        p.baseLevel += dz;
    });
    forEachRecord(ItemTable::Lanes, [dz](ItemHeader& h, int) {
        DBLane& lane = recordAs<DBLane>(h);
        for (int i = 0; i < lane.segments.usedCount(); ++i)
            if (DBLaneSegment* s = lane.segments.elementAt(i)) s->translate(0.0, 0.0, dz);
    });
    forEachRecord(ItemTable::Crossings,
                  [dz](ItemHeader& h, int) { raiseCrossing(recordAs<DBCrossing>(h), dz); });
    forEachRecord(ItemTable::Roads, [dz](ItemHeader& h, int) {
        RoadItem& r = recordAs<RoadItem>(h);
        raisePoints(r.nodes, r.nodeCount, dz);
        raisePoints(r.centreLine, r.centreCount, dz);
        raiseFaces(r.faces0, r.faces1, r.facesPerSide, dz);
        raisePointLists(r.sideLists1, dz);
        raisePointLists(r.sideLists2, dz);
    });
    forEachRecord(ItemTable::Paths, [dz](ItemHeader& h, int) {
        PathItem& p = recordAs<PathItem>(h);
        raisePoints(p.nodes, p.nodeCount, dz);
        raisePoints(p.centreLine, p.centreCount, dz);
    });
    // A contour has one height for its whole length, so its pieces need no change.
    forEachRecord(ItemTable::Contours, [dz](ItemHeader& h, int) { recordAs<ContourLine>(h).level += dz; });
    forEachRecord(ItemTable::Boundaries, [dz](ItemHeader& h, int) {
        BoundaryItem& b = recordAs<BoundaryItem>(h);
        raisePoints(b.nodes, b.nodeCount, dz);
        raiseGrid(b.gridAData, b.gridAColumns, b.gridARows, dz);
        raiseGrid(b.gridBData, b.gridBColumns, b.gridBRows, dz);
        raiseGrid(b.gridCData, b.gridCColumns, b.gridCRows, dz);
        b.extentMin.z += dz;
        b.extentMax.z += dz;
    });
}

// The changed contours and points are records separate from the tables, so shiftRecords does not
// reach them.
void shiftChangedLists(DocumentRecord* doc, double dz) {
    for (int i = 0; i < doc->changedContours.count(); ++i)
        if (ContourLine* c = doc->changedContours.elementAt(i)) c->level += dz;
    for (int i = 0; i < doc->changedPoints.count(); ++i)
        if (PointItem* p = doc->changedPoints.elementAt(i)) raise(p->position, dz);
}

// Elevation dimensions read the terrain at their first point again.
void rereadElevationDimensions() {
    forEachRecord(ItemTable::Dimensions, [](ItemHeader& h, int) {
        DimensionRecord& d = recordAs<DimensionRecord>(h);
        if ((d.props.flags & ElevationDimension) == 0) return;
        // Starts from the present height, so a dimension keeps it where the terrain gives no
        // elevation. The dimension is updated in both cases.
        double z = d.p1.z;
        if (getElevationAt(d.p1.x, d.p1.y, z)) d.p1.z = z;
        updateDimension(&d, false, 0.0, 0.0, true);
    });
}

}  // namespace

// Does nothing without a document or for a shift below 1e-8. Mode 1 also moves the terrain, the
// pond results and the model elevation; with other modes these keep their heights.
void shiftElevations(double dz, int mode) {
    DocumentRecord* doc = currentDocument;
    if (!doc || std::fabs(dz) < 1e-8) return;
    doc->minElevation += dz;
    doc->maxElevation += dz;
    doc->modelMinElevation += dz;
    doc->modelMaxElevation += dz;
    shiftRecords(dz);
    // A shift made while a file is read moves the items only: the file's
    // terrain model and what was found on it carry their own heights.
    if (mode == 1) {
        if (doc->terrain) doc->terrain->shiftHeights(dz);
        shiftPondElevations(dz);
    }
    shiftChangedLists(doc, dz);
    // The finder's levels must be moved before it runs below, or it would search at the old
    // heights.
    shiftContourFinderLevels(dz);

    // Both flags are 0 while the finder runs and 1 afterwards, whatever they held before, so a
    // caller cannot keep another value in them across this call.
    doc->surfaceCancel = 0;
    doc->contourFindCancelAllowed = 0;
    if (runContourOrPondFinder(1)) drawContours();
    forgetKeptContourLevels(*doc);
    doc->surfaceCancel = 1;
    doc->contourFindCancelAllowed = 1;

    // Comes after the terrain has been shifted, because the dimensions take their heights from it.
    rereadElevationDimensions();
    if (mode == 1) {
        shiftModelElevation(dz);
        computeViewExtents(false);
    }
}

// Counts kinds, not records, so the result lies between 0 and 4. With live roads and plateaus and
// only the roads option set, it is 1 when the options are used and 2 when they are not. The option
// is tested first, which saves walking a table that is switched off.
int countFeatureKindsToConvert(bool useOptions) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    auto hasLive = [](ItemTable table) {
        bool live = false;
        forEachRecord(table, [&live](ItemHeader& h, int) { live = live || h.state > 0; });
        return live;
    };
    const std::pair<ItemTable, std::uint8_t> kinds[] = {{ItemTable::Roads, doc->convertRoads},
                                                        {ItemTable::Paths, doc->convertPaths},
                                                        {ItemTable::HousePlots, doc->convertHousePlots},
                                                        {ItemTable::Plateaus, doc->convertPlateaus}};
    int n = 0;
    for (const auto& [table, option] : kinds)
        if ((!useOptions || option != 0) && hasLive(table)) ++n;
    return n;
}

// Answers for plateaus and house plots; other kinds give 0. A record that is not found gives 0 as
// well, so the caller cannot tell it from a record whose state is 0.
int getFeatureState(int kind, int index) {
    if (kind != Kind::Plateau && kind != Kind::HousePlot) return 0;
    int count = 0;
    const ItemHeader* h = kindRecordHeader(kind, index, count);
    return h ? h->state : 0;
}
