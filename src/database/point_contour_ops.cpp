/*
 * Walks the point and contour tables of the current document to count, read, replace, delete or
 * mark records. A changed elevation never overwrites the stored record: the record is copied,
 * deleted and the altered copy inserted, so a search finishes before its hit is replaced. The kind
 * of a point or contour sits in the upper bits of its flags word, and a state above 0 marks a live
 * record. The single-item edits take a new operation serial before they touch the table.
 */
#include "database/point_contour_ops.h"
#include "database/item_index.h"

#include <cmath>

#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/layers.h"
#include "database/record_copies.h"
#include "database/document_tables.h"
#include "database/tile_index.h"
#include "geometry/item_snap_points.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/contour_breaks.h"
#include "database/item_drawing.h"
#include "database/selection.h"
#include "database/table_walk.h"
#include "platform/alerts.h"
#include "terrain/surface_height.h"
#include "database/change_records.h"
#include "database/engine_services.h"

namespace {

constexpr std::uint32_t GeneratedPoint = 0x10000 | 0x20000;
constexpr std::uint32_t PlacedPoint = 0x40000;
// Covers the bits 0x10000 to 0x80000, so generated and placed points both match, while the origin
// and zero-level markers lie above it and do not.
constexpr std::uint32_t MarkedPoint = 0xf0000;
constexpr std::uint32_t OriginMarker = 0x100000;
constexpr std::uint32_t ZeroLevelMarker = 0x200000;
constexpr std::uint32_t SmoothContourKinds = 0x10000 | 0x40000;
constexpr std::uint32_t InputContour = 0x20000;
constexpr double Tolerance = 1e-8;
constexpr double StrayTolerance = 0.25;
constexpr int LabelBreakCode = 6;

bool isLiveGenerated(const PointItem& p) { return p.header.state > 0 && (p.props.flags & GeneratedPoint) != 0; }

int countWhere(ItemTable table, bool (*test)(const ItemHeader&)) {
    int n = 0;
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (test(h)) ++n;
    });
    return n;
}

// Replaces point `index` by a copy whose sub-kind becomes placed, with the
// document's default point colour; the copy gets elevation z when given.
void replaceByPlacedPoint(int index, const double* z) {
    DocumentRecord* doc = currentDocument;
    PointItem copy = *doc->points.storage.elementAt(index);
    deleteItem(Kind::Point, index, true);
    // Clears the whole 0xf0000 group before setting the placed bit, so that a point never carries
    // two of these sub-kinds; 0x20003 becomes 0x40003. Bits outside the group survive.
    copy.props.flags = (copy.props.flags & ~GeneratedPoint & ~0xf0000u) | PlacedPoint;
    copy.props.colour = doc->defaultPoint.props.colour;
    if (z) copy.position.z = *z;
    insertItem(&copy.header);
}

}  // namespace

int countGeneratedPoints() {
    return countWhere(ItemTable::Points,
                      [](const ItemHeader& h) { return isLiveGenerated(recordAs<PointItem>(h)); });
}

int countSmoothContours() {
    return countWhere(ItemTable::Contours, [](const ItemHeader& h) {
        const ContourLine& c = recordAs<ContourLine>(h);
        return h.state > 0 && (c.props.flags & SmoothContourKinds) != 0 && c.smooth != 0;
    });
}

int countInputContours() {
    return countWhere(ItemTable::Contours, [](const ItemHeader& h) {
        return h.state > 0 && (recordAs<ContourLine>(h).props.flags & InputContour) != 0;
    });
}

// The array is written only when the result is 1; with 0 or -1 it keeps what the caller had in it.
int getGeneratedPoint(int index, double out[3]) {
    DocumentRecord* doc = currentDocument;
    if (!doc || index < 0 || index >= doc->points.count) return -1;
    const PointItem* p = doc->points.storage.elementAt(index);
    if (!p || !isLiveGenerated(*p)) return 0;
    out[0] = p->position.x;
    out[1] = p->position.y;
    out[2] = p->position.z;
    return 1;
}

void collectGeneratedPointsAtLevel(double z, Handle list, int& count) {
    if (!list) return;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        const PointItem& p = recordAs<PointItem>(h);
        if (!isLiveGenerated(p) || std::fabs(p.position.z - z) > Tolerance) return;
        // Makes room for this entry when the list arrives full or empty; an entry is two doubles,
        // 16 bytes. Because of the spare room added below, the handle's size does not tell how
        // many entries are valid, only the count does.
        if (static_cast<std::int64_t>(count + 1) * 16 > getHandleSize(list))
            setHandleSize(list, (count + 1) * 16);
        // The data address is fetched for each append, since resizing a handle can move its block.
        handleData<Point2D>(list)[count] = Point2D{p.position.x, p.position.y};
        ++count;
        // With room for 10 entries, the tenth append fills the list and the handle is resized to
        // 20 entries.
        if (getHandleSize(list) / 16 == count) setHandleSize(list, (count + 10) * 16);
    });
}

bool getZeroLevelMarker(double out[3]) {
    bool found = false;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        const PointItem& p = recordAs<PointItem>(h);
        // The walk visits the remaining records too; the flag keeps a later marker from
        // overwriting the first.
        if (found || h.state <= 0 || (p.props.flags & ZeroLevelMarker) == 0) return;
        out[0] = p.position.x;
        out[1] = p.position.y;
        out[2] = p.position.z;
        found = true;
    });
    return found;
}

bool setPointElevationAt(double x, double y, double z) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    int hit = -1;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int i) {
        const PointItem& p = recordAs<PointItem>(h);
        if (hit >= 0 || h.state <= 0 || (p.props.flags & MarkedPoint) == 0) return;
        if (std::fabs(p.position.x - x) <= Tolerance && std::fabs(p.position.y - y) <= Tolerance) hit = i;
    });
    if (hit < 0) return false;
    const PointItem* p = doc->points.storage.elementAt(hit);
    // An elevation that already fits counts as success without a new operation, so there is
    // nothing extra to undo.
    if (std::fabs(p->position.z - z) < Tolerance) return true;
    // The serial comes first so that the change belongs to the new operation, and the change is
    // recorded while the old point is still in its slot. The pointer is not used after the
    // replacement, which deletes that point and inserts into the same table.
    newOperationSerial();
    recordPointChange(p);
    replaceByPlacedPoint(hit, &z);
    return true;
}

namespace {

// The contour's pieces keep two break vertices, at their start and end,
// each with every flag bit set.
void resetToEndVertices(ContourLine& contour) {
    for (int i = 0; i < contour.pieceCount; ++i) {
        ContourPiece* piece = contour.pieces.elementAt(i);
        if (!piece) continue;
        // A piece whose vertex list cannot grow to two entries is skipped and keeps its old
        // vertices and count.
        if (piece->vertices._limit < 2 && !piece->vertices.resize(2)) continue;
        piece->vertices.setCount(2);
        for (int k = 0; k < 2; ++k) {
            ContourVertex v;
            // The parameter is 0 for the start vertex and 1 for the end vertex.
            v.t = k;
            v.flags = 255;
            *piece->vertices.elementAt(k) = v;
        }
        piece->vertexCount = 2;
    }
}

// The first live, visible contour in the tile of (x, y) that passes through
// the point; -1 when none.
int contourThrough(double x, double y) {
    const TileBit tile = tileBitOfPoint(x, y);
    int hit = -1;
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int i) {
        if (hit >= 0 || h.state <= 0 || !isItemVisible(getItemPropPtr(&h))) return;
        // The tile bit lies in one of two mask words. Testing it first spares the distance
        // computation for contours that do not touch the point's tile.
        const std::uint32_t mask = tile.word == 0 ? h.tileMaskLow : h.tileMaskHigh;
        if ((mask & tile.bit) == 0) return;
        Point2D p{x, y};
        ItemHit itemHit;
        if (nearestPointOnItemDefault(&h, p, itemHit) <= Tolerance) hit = i;
    });
    return hit;
}

}  // namespace

bool setContourElevationAt(double x, double y, double z) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    const int hit = contourThrough(x, y);
    if (hit < 0) return false;
    ContourLine* stored = doc->contours.storage.elementAt(hit);
    if (std::fabs(stored->level - z) < Tolerance) return true;
    newOperationSerial();
    ContourLine copy;
    // The copy must be taken before the deletion below, because it supplies everything the new
    // contour keeps. The labels also go first, as they are found through the stored header.
    copyItemRecord(&copy.header, &stored->header);
    recordContourChange(stored);
    deleteLinkedLabels(&stored->header, true);
    deleteItem(Kind::ContourLine, hit, true);
    resetToEndVertices(copy);
    copy.level = z;
    // Drops every bit above the low 16, not just the contour kinds, then marks the input contour:
    // 0x50003 becomes 0x20003.
    copy.props.flags = (copy.props.flags & 0xFFFFu) | InputContour;
    copy.props.penWidth = 2.0;
    insertItem(&copy.header);
    // The early returns all lie before the copy is filled, so this one release is enough for its
    // buffers.
    releaseItemBuffers(&copy.header);
    return true;
}

void deleteStrayGeneratedPoints(const BoundaryItem* boundary) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !boundary || doc->points.count == 0) return;
    inputBarBeginProgress();
    const int count = doc->points.count;
    // Progress is reported about every 5 percent: 200 points give a step of 10 and polls at index
    // 10, 20 and so on up to 190. Below 20 points the step is under 1, and there is at most one
    // poll per point.
    const double step = count * 0.05;
    double nextPoll = step;
    int polls = 0;
    for (int i = 0; i < count; ++i) {
        if (i >= nextPoll) {
            checkCancel(20, ++polls);
            nextPoll += step;
        }
        const PointItem* p = doc->points.storage.elementAt(i);
        if (!p || !isLiveGenerated(*p)) continue;
        const Point3D& at = p->position;
        // Only the boundary's extent box is compared, edges included, not its outline.
        if (at.x < boundary->extentMin.x || at.x > boundary->extentMax.x || at.y < boundary->extentMin.y ||
            at.y > boundary->extentMax.y)
            continue;
        double height = 0.0;
        // Where the terrain yields no height there is nothing to compare with, so the point stays.
        if (!terrainHeightAt(at.x, at.y, height)) continue;
        // Over a terrain height of 12.0, a point at 12.25 stays and one at 12.3 is deleted.
        if (std::fabs(at.z - height) > StrayTolerance) deleteItem(Kind::Point, i, true);
    }
    inputBarEndProgress();
}

int convertGeneratedPoints() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    int converted = 0;
    // By index, the table unlocked: every copy is inserted into it.
    const int count = doc->points.count;
    // The count is fixed before the loop, so copies added at the end of the table are not visited.
    // No operation serial is taken here; the caller decides which operation the conversion belongs
    // to.
    for (int i = 0; i < count; ++i) {
        const PointItem* p = doc->points.storage.elementAt(i);
        if (!p || !isLiveGenerated(*p)) continue;
        replaceByPlacedPoint(i, nullptr);
        ++converted;
    }
    return converted;
}

void breakContourAtLabels(ContourLine* contour) {
    // A contour without a link id has no labels: labels are found by the
    // link id they share with their contour, and every label has one. This
    // spares the walk over the texts for the many unlabelled contours a
    // contour run breaks.
    if (!contour || contour->header.linkId < 1) return;
    const std::int32_t linkId = contour->header.linkId;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        // Link id and owner kind must both match, since a text with the same number may belong to
        // an item of another kind.
        if (h.state <= 0 || h.ownerKind != Kind::ContourLine || h.linkId != linkId) return;
        // Hidden labels leave their gap in the contour as well.
        breakContourAtFeature(contour, &h, LabelBreakCode);
    });
}

void renewContourLabelBreaks(ContourLine* contour) {
    // The old breaks have to go first; clearing afterwards would remove the new ones as well.
    clearContourBreakMarks(contour);
    breakContourAtLabels(contour);
}

// Despite the name, true hides the labels and false shows them.
void setContourLabelsShown(bool hide) {
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int i) {
        if (setLinkedLabelsHidden(&h, hide) == 0) return;
        ContourLine& contour = recordAs<ContourLine>(h);
        // The contour is erased in its old shape before the breaks change and drawn after they
        // have. A contour that is not live gets its breaks updated too, but is not drawn.
        if (h.state > 0) redrawItem(Kind::ContourLine, i, 0, 0.05);
        if (hide)
            clearContourBreakMarks(&contour);
        else
            breakContourAtLabels(&contour);
        if (h.state > 0) redrawItem(Kind::ContourLine, i, 1, 0.05);
    });
}

int insertOriginMarker() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return -1;
    PointItem marker;
    initItemFromDefaults(Kind::Point, &marker.header, false);
    // Only x and y are set; the elevation stays as the point defaults gave it.
    marker.position.x = 0.0;
    marker.position.y = 0.0;
    marker.props.penWidth = 1.0;
    marker.props.layerId = 111;
    marker.props.colour = 1;
    marker.props.flags = (marker.props.flags & 0xFFFFu) | OriginMarker;
    newOperationSerial();
    return insertItem(Kind::Point, &marker.header);
}

int deleteZeroLevelMarkers() {
    // The final deletion takes the whole selection, so whatever was selected before must be
    // released or it would be deleted along with the markers.
    deselectAll();
    int markers = 0;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int i) {
        if (h.state <= 0 || (recordAs<PointItem>(h).props.flags & ZeroLevelMarker) == 0) return;
        h.state = StateSelected;
        noteItemTablesChanged();
        drawItemHighlight(Kind::Point, i);
        ++markers;
    });
    // Without a marker there is nothing to clear; the empty clear would take
    // back a serial this call never took.
    if (markers == 0) return 1;
    return deleteSelectedItems(0);
}
