#include "database/contour_breaks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "contours/contour_breaking.h"
#include "contours/contour_labels.h"
#include "database/contour_drawing.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/document_view_services.h"
#include "records/feature_records.h"
#include "database/item_deletion.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/point_contour_ops.h"
#include "database/record_copies.h"
#include "database/table_walk.h"
#include "geometry/kernel/point_lists.h"
#include "geometry/kernel/polygon_boolean.h"
#include "database/text_item.h"

namespace {

// Contours the finder did not make (input contours) are left alone.
constexpr std::uint32_t kInputContour = 0x20000;
constexpr int kLabelKind = Kind::Text;
// A live contour the finder made: the only ones whose breaks and labels are
// made again.
bool isLiveComputedContour(const ContourLine* line) {
    return line && line->header.state > 0 && (line->props.flags & kInputContour) == 0;
}

bool isFeatureBreak(std::int32_t kind) {
    return kind == kLabelKind || (kind >= Kind::Road && kind <= Kind::HousePlot);
}

Handle pointsHandle(const Point3D* p, int n) {
    Handle h = newHandle(static_cast<std::int32_t>(n * sizeof(Point3D)));
    std::copy(p, p + n, handleData<Point3D>(h));
    return h;
}

// The number of crossings of a contour with a break polygon, as
// breakContoursAtItems answers it (-1: the contour lies inside).
int countBreakCrossings(const ContourLine* line, Handle polygon, int count) {
    Handle crossings = nullptr;
    const int found = breakContoursAtItems(line, outlineOver(polygon, count), crossings);
    if (crossings) disposeHandle(crossings);
    return found;
}

// Inserts the break vertices of a cutting item at its crossings with the
// contour; a closed polygon hides the contour inside it, the open boundary
// outside it. Without a crossing nothing is inserted unless `always` is set.
void markBreaks(ContourLine* line, Handle polygon, int count, std::int32_t itemId, std::int32_t kind,
                int closed, bool always = false) {
    const LevelPolyline outline = outlineOver(polygon, count);
    Handle crossings = nullptr;
    const int found = breakContoursAtItems(line, outline, crossings);
    if (found || always)
        markContourBreaks(line, crossings, std::max(found, 0), outline, kind, itemId, closed != 0);
    if (crossings) disposeHandle(crossings);
}

// Removes the vertices `drop` selects from every piece and lets `keep`
// set flags of the others.  A vertex whose four hiding bits are all set
// again shows its stretch (bit 1), as every other change of the bits keeps
// it.
template <class Drop, class Keep>
void filterBreaks(ContourLine* line, Drop drop, Keep keep) {
    if (!line) return;
    const int n = std::min(line->pieceCount, line->pieces._limit);
    ContourPiece* pieces = line->pieces.lock();
    for (int i = 0; pieces && i < n; ++i) {
        ContourPiece& piece = pieces[i];
        for (int k = piece.vertexCount - 1; k >= 0; --k) {
            ContourVertex v;
            if (!getContourPieceVertex(&piece, k, v)) continue;
            if (drop(v)) {
                removeContourPieceVertex(&piece, k);
                continue;
            }
            const std::uint8_t before = v.flags;
            keep(v);
            if (v.flags == before) continue;
            const std::uint8_t shown = ContourVertexFlag::withAllSetBit(v.flags);
            if (shown & ContourVertexFlag::AllSet) v.flags = shown;
            setContourPieceVertex(&piece, k, v);
        }
    }
    line->pieces.unlock();
}

// The box of a label as a closed ring of five points.  A box with a size
// and an alignment has its corners placed from its reference point, size,
// angle and alignment, as a saved document places them again on opening (a
// moved or turned box carries corners moved or turned with it, which may
// differ in the last bits): the breaks made now are the breaks made after
// saving and opening.
constexpr int kLabelRingPoints = 5;
constexpr double kPlacedBoxSide = 1e-8;
void labelRing(const DBText& text, Point3D out[kLabelRingPoints]) {
    DBox box = text.box;
    if (std::fabs(box.width) > kPlacedBoxSide && std::fabs(box.height) > kPlacedBoxSide &&
        box.alignment != kKeepAlignment)
        box.calcCorners();
    const Point2D* c = box.corner;
    const int order[kLabelRingPoints] = {0, 1, 3, 2, 0};
    for (int k = 0; k < kLabelRingPoints; ++k) out[k] = {c[order[k]].x, c[order[k]].y, 0.0};
}

bool isLabelOf(const ItemHeader& h, const ContourLine& line) {
    return h.state > 0 && h.ownerKind == Kind::ContourLine && h.linkId == line.header.linkId;
}

// Replaces contour `index` by a copy inserted under the current operation;
// the index of the copy, or -1.
long replaceByCopy(int index) {
    DocumentRecord* doc = currentDocument;
    ContourLine copy;
    copyItemRecord(&copy.header, &doc->contours.storage.elementAt(index)->header);
    deleteItem(Kind::ContourLine, index, false);
    const long at = insertItem(&copy.header);
    releaseItemBuffers(&copy.header);
    return at;
}

// Changes every contour that `picked` chooses with `change`, then draws the
// stretches that differ.  A contour of an older operation is first replaced
// by a copy under the running one, so that Undo restores it.  Walked by
// index: each copy is inserted into the table.
template <class Picked, class Change>
void changeContoursKeepingOld(Picked picked, Change change) {
    DocumentRecord* doc = currentDocument;
    const int contours = doc->contours.count;
    for (int i = 0; i < contours; ++i) {
        ContourLine* line = doc->contours.storage.elementAt(i);
        if (!line || !picked(*line)) continue;
        ContourLine before;
        copyItemRecord(&before.header, &line->header);
        long at = i;
        if (line->header.serial < doc->currentSerial) at = replaceByCopy(i);
        line = at >= 0 ? doc->contours.storage.elementAt(static_cast<int>(at)) : nullptr;
        if (line) {
            change(line);
            drawContourLine(line, 0, 0, kContourToPlan, &before, true);
        }
        releaseItemBuffers(&before.header);
    }
}

}  // namespace

Handle breakPolygon(const ItemHeader* item, int& pointCount, int& closed) {
    pointCount = 0;
    closed = 1;
    if (!item) return nullptr;
    if (item->kind == Kind::Text) {
        Point3D ring[kLabelRingPoints];
        labelRing(*reinterpret_cast<const DBText*>(item), ring);
        pointCount = kLabelRingPoints;
        return pointsHandle(ring, kLabelRingPoints);
    }
    FeatureOutlineRef outline;
    if (!featureOutlineOf(item, outline) || !outline.nodes) return nullptr;
    const int n = std::clamp(outline.count, 0,
                             getHandleSize(outline.nodes) / static_cast<int>(sizeof(Point3D)));
    if (n < 2) return nullptr;
    if (item->kind == Kind::SiteBoundary) closed = 0;
    pointCount = n;
    return pointsHandle(handleData<Point3D>(outline.nodes), n);
}

Handle featureOutline(const ItemHeader* item, int& pointCount) {
    int closed = 0;
    return breakPolygon(item, pointCount, closed);
}

void removeFeatureBreaks(ContourLine* line) {
    filterBreaks(
        line, [](const ContourVertex& v) { return isFeatureBreak(v.kind); },
        [](ContourVertex& v) { v.flags |= ContourVertexFlag::Bit4 | ContourVertexFlag::Bit8; });
}

void clearContourBreakMarks(ContourLine* line) {
    filterBreaks(
        line, [](const ContourVertex& v) { return v.kind == kLabelKind; },
        [](ContourVertex& v) { v.flags |= ContourVertexFlag::Bit4; });
}

void breakContourAtFeature(ContourLine* line, const ItemHeader* item, int kind) {
    if (!line || !item) return;
    int count = 0, closed = 1;
    Handle polygon = breakPolygon(item, count, closed);
    if (!polygon) return;
    const bool savedTextSwitch = drawOnInsert;
    drawOnInsert = false;
    const bool boundary = kind == Kind::BoundaryAlias || kind == Kind::SiteBoundary;
    markBreaks(line, polygon, count, item->itemId, kind, closed, boundary);
    drawOnInsert = savedTextSwitch;
    disposeHandle(polygon);
}

void breakContourAtFeatures(ContourLine* line, bool withBlockModels) {
    if (!line || !currentDocument) return;
    for (ItemTable table : {ItemTable::Roads, ItemTable::Paths, ItemTable::BlockModels, ItemTable::Plateaus,
                            ItemTable::HousePlots}) {
        if (table == ItemTable::BlockModels && !withBlockModels) continue;
        forEachRecord(table, [&](ItemHeader& h, int) {
            if (h.state > 0) breakContourAtFeature(line, &h, h.kind);
        });
    }
    breakContourAtLabels(line);
    DocumentRecord* doc = currentDocument;
    int n = 0;
    if (doc->boundaryIndex >= 0)
        if (ItemHeader* b = kindRecordHeader(Kind::SiteBoundary, doc->boundaryIndex, n))
            breakContourAtFeature(line, b, Kind::BoundaryAlias);
}

void rebreakContour(int index) {
    DocumentRecord* doc = currentDocument;
    ContourLine* line = doc ? doc->contours.storage.elementAt(index) : nullptr;
    if (!line || index >= doc->contours.count) return;
    drawContourLine(line, 1, 0, kContourToPlan, nullptr, false);
    ContourLine fresh, before;
    copyItemRecord(&fresh.header, &line->header);
    copyItemRecord(&before.header, &line->header);
    deleteItem(Kind::ContourLine, index, false);
    removeFeatureBreaks(&fresh);
    breakContourAtFeatures(&fresh);
    const long at = insertItem(&fresh.header);
    if (at >= 0)
        drawContourLine(doc->contours.storage.elementAt(static_cast<int>(at)), 0, 0, kContourToPlan, &before,
                        true);
    releaseItemBuffers(&fresh.header);
    releaseItemBuffers(&before.header);
}

int dropLabelsUnderFeature(ContourLine* line, Handle polygon, int pointCount) {
    if (!line || !polygon || pointCount < 3) return 0;
    PointBuffer feature;
    feature.init();
    const Point3D* p = handleData<Point3D>(polygon);
    for (int i = 0; i < pointCount; ++i) feature.append(p[i]);
    int dropped = 0;
    const int count = currentDocument ? currentDocument->texts.count : 0;
    for (int i = 0; i < count; ++i) {
        int n = 0;
        ItemHeader* h = kindRecordHeader(Kind::Text, i, n);
        if (!h || !isLabelOf(*h, *line)) continue;
        Point3D ring[kLabelRingPoints];
        labelRing(*reinterpret_cast<const DBText*>(h), ring);
        PointBuffer box;
        box.init();
        for (const Point3D& q : ring) box.append(q);
        const bool apart = classifyPolygonPair(box, feature) == PolygonRelation::kDisjoint;
        box.release();
        if (apart) continue;
        deleteItem(h->kind, i, true);
        ++dropped;
    }
    feature.release();
    clearContourBreakMarks(line);
    breakContourAtLabels(line);
    return dropped;
}

void breakContoursAtNewFeature(const ItemHeader* item, int kind) {
    int count = 0, closed = 1;
    Handle polygon = currentDocument ? breakPolygon(item, count, closed) : nullptr;
    if (!polygon) return;
    changeContoursKeepingOld(
        [&](ContourLine& line) {
            return isLiveComputedContour(&line) && countBreakCrossings(&line, polygon, count);
        },
        [&](ContourLine* line) {
            dropLabelsUnderFeature(line, polygon, count);
            // The label breaks changed the pieces: the crossings are found again.
            markBreaks(line, polygon, count, item->itemId, kind, closed, true);
        });
    disposeHandle(polygon);
}

void renewBreaksAtChangedLabels() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    std::vector<std::int32_t> links;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        if (h.serial == doc->currentSerial && h.state != 0 && h.ownerKind == Kind::ContourLine && h.linkId != 0)
            links.push_back(h.linkId);
    });
    if (links.empty()) return;
    changeContoursKeepingOld(
        [&](ContourLine& line) {
            return line.header.state > 0 &&
                   std::find(links.begin(), links.end(), line.header.linkId) != links.end();
        },
        renewContourLabelBreaks);
}

void relabelAllContours() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    double first = 0.0, labelInterval = 0.0;
    const int levels = countLabelLevels(first, labelInterval);
    // By index: every copy is inserted into the table.
    const int count = doc->contours.count;
    for (int i = 0; i < count; ++i) {
        ContourLine* line = doc->contours.storage.elementAt(i);
        if (!isLiveComputedContour(line) || line->header.serial >= doc->currentSerial) continue;
        ContourLine copy;
        copyItemRecord(&copy.header, &line->header);
        deleteLinkedLabels(&line->header, true);
        deleteItem(Kind::ContourLine, i, true);
        removeFeatureBreaks(&copy);
        breakContourAtFeatures(&copy);
        if (isIndexContour(copy.level, first, labelInterval, levels))
            placeContourLabels(&copy, first, labelInterval, levels, nullptr);
        insertItem(&copy.header);
        releaseItemBuffers(&copy.header);
    }
}

void relabelContours() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // Without a contour to relabel no operation starts: an empty one would
    // make Undo take back nothing instead of the edit before it.
    bool any = false;
    for (int i = 0; i < doc->contours.count && !any; ++i)
        any = isLiveComputedContour(doc->contours.storage.elementAt(i));
    if (!any) return;
    // A new operation makes every contour one of an older operation, those
    // the last edit made included, so that all of them are relabelled.
    newOperationSerial();
    relabelAllContours();
}

void deleteAllContours(bool erase, bool all) {
    DocumentRecord* doc = currentDocument;
    const int count = doc ? doc->contours.count : 0;
    for (int i = 0; i < count; ++i) {
        ContourLine* line = doc->contours.storage.elementAt(i);
        if (!line || line->header.state <= 0) continue;
        if ((line->props.flags & kInputContour) && !all) continue;
        deleteLinkedLabels(&line->header, erase);
        // Inside an operation's repair scope the contour's box is drawn
        // again from the paper up once the operation is done: a rebuild that
        // replaces thousands of contours then paints none of them over in
        // the paper colour first. A selected one is erased with its
        // highlight.
        const bool repaired = erase && line->header.state != StateSelected && deferItemRepaint(&line->header);
        deleteItem(Kind::ContourLine, i, erase && !repaired);
    }
}
