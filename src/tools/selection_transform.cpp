/*
 * Gathers the selection into a working set, previews its transform under the cursor and inserts
 * the result as one operation. buildTransformSet fills the set and its bounds and chooses the
 * preview: a likeness of the single selected item, or the bounding rectangle. On each cursor move
 * updateTransformPreview restores the untransformed shape, and the tool then transforms that.
 * commitTransformSet inserts the elements the tool has transformed, recordMovedPoints reads the
 * records that operation replaced, and resetTransformWork empties the shared TransformWork for the
 * next use.
 */
#include "tools/selection_transform.h"

#include <unordered_map>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_index.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "records/vertex_lists.h"
#include "database/text_item.h"
#include "roads/element_sets.h"
#include "database/change_records.h"
#include "plateaus/outline_tests.h"
#include "tools/tool_steps.h"

namespace {

// The set starts with room for five elements and grows five at a time.
constexpr int kSetRoom = 5;
constexpr int kRectangleVertices = 5;
constexpr int kInsertionFailed = 2;
constexpr int kInsertionDone = 1;

// The cast is valid only while the element holds a polyline, so callers create one or check the
// kind first.
VertexListItem& asPolyline(ElementRef& element) { return *reinterpret_cast<VertexListItem*>(element.held()); }

void setVertex(VertexListItem& polyline, int i, Point2D p) {
    const Point3D v{p.x, p.y, 0.0};
    setCurveVertex(&polyline, &v, i);
}

// A preview record is drawn as feedback and never counts as selected.
void markPreview(ElementRef& preview) {
    ItemHeader* h = preview.held();
    if (!h) return;
    h->state = 1;
    if (PropertyBlock* props = getItemPropPtr(h)) markAsFeedback(*props);
}

// The preview becomes a polyline through the points; closed when the last
// repeats the first.
bool polylinePreview(ElementRef& preview, const Point3D* points, int count) {
    // Fewer than two points are refused before the preview is touched.
    if (!points || count < 2 || !preview.createOfKind(Kind::Polyline)) return false;
    VertexListItem& polyline = asPolyline(preview);
    for (int i = 0; i < count; ++i) setCurveVertex(&polyline, &points[i], i);
    return true;
}

bool textBoxPreview(ElementRef& preview, const DBText& text) {
    // Corners: top-left, top-right, bottom-left, bottom-right.
    const Point2D* c = text.box.corner;
    // Corners 2 and 3 swap places so that the outline runs round the box; in stored order it would
    // cross itself. The first corner is repeated to close it.
    const Point3D outline[] = {{c[0].x, c[0].y, 0},
                               {c[1].x, c[1].y, 0},
                               {c[3].x, c[3].y, 0},
                               {c[2].x, c[2].y, 0},
                               {c[0].x, c[0].y, 0}};
    return polylinePreview(preview, outline, kRectangleVertices);
}

bool fillPreview(ElementRef& preview, const HatchItem& fill) {
    const Point3D* points = handleData<Point3D>(fill.outline);
    const int room = getHandleSize(fill.outline) / static_cast<int>(sizeof(Point3D));
    // The smaller count wins, so the read stays inside the buffer: an outlineCount of 6 with room
    // for 4 points gives 4 vertices. A count below two gives no preview.
    return polylinePreview(preview, points, fill.outlineCount < room ? fill.outlineCount : room);
}

bool featurePreview(ElementRef& preview, const ItemHeader& feature) {
    const Point3D* points = nullptr;
    std::int32_t count = 0;
    return featureOutline(&feature, points, count) && polylinePreview(preview, points, count);
}

// The records the running operation replaced in the points table (state
// negative, the operation's serial), by item id.
std::unordered_map<std::int32_t, int> replacedPoints(std::int32_t serial) {
    std::unordered_map<std::int32_t, int> byId;
    forEachRecordOfOperation(ItemTable::Points, serial, [&](ItemHeader& h, int index) {
        // emplace keeps the first index found for an id and ignores later ones.
        if (h.state < 0) byId.emplace(h.itemId, index);
    });
    return byId;
}

// Switches the insertion to draw what it inserts and to refresh the site
// features that depend on it, and puts both back on the way out.
class CommitSwitches {
public:
    // The old values are saved in the initialiser list, before the body overwrites them.
    CommitSwitches() : draw_(drawOnInsert), refresh_(autoRefreshFeatures) {
        drawOnInsert = true;
        autoRefreshFeatures = true;
    }
    ~CommitSwitches() {
        drawOnInsert = draw_;
        autoRefreshFeatures = refresh_;
    }
    CommitSwitches(const CommitSwitches&) = delete;
    CommitSwitches& operator=(const CommitSwitches&) = delete;

private:
    bool draw_;
    bool refresh_;
};

void resetSet(ElementList& set) {
    // Shrinking to zero first keeps old elements from surviving in the slots of the fresh set.
    set.setSize(0);
    set.setSize(kSetRoom, kSetRoom);
}

void completeSet(TransformMode mode, bool copy, ElementList& set) {
    set.collectSelection();
    switch (mode) {
    case TransformMode::Move:
        set.addLinkedItems();
        break;
    case TransformMode::Rotate:
        set.completeForRotate();
        break;
    case TransformMode::Mirror:
        set.completeForMirror();
        break;
    }
    if (copy) set.prepareCopy();
}

bool hasElements(const ElementList& set) {
    // The count alone doesn't tell, because a slot may exist without holding an element.
    for (int i = 0; i < set.count(); ++i)
        if (!set.at(i)->isEmpty()) return true;
    return false;
}

}  // namespace

TransformWork::TransformWork() : set(kSetRoom, kSetRoom) {
    initItemFromDefaults(Kind::Line, &rubberBand.header, false);
}

TransformWork::~TransformWork() = default;

// Every kind accepted here needs a case in makePreviewOf, or a single item of that kind would have
// no preview. Other kinds fall back to the bounding rectangle.
bool isPreviewableKind(ItemKind kind) {
    switch (kind) {
    case Kind::Point:
    case Kind::Line:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Text:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Hatch:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::Freehand:
    case Kind::SiteBoundary:
    case Kind::Hotspot:
        return true;
    default:
        return false;
    }
}

bool makePreviewOf(ElementRef& preview, const ItemHeader& element) {
    preview.release();
    bool made = false;
    switch (element.kind) {
    case Kind::Point:
    case Kind::Line:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
    case Kind::Hotspot:
        preview.assign(&element, -1);
        made = !preview.isEmpty();
        break;
    case Kind::Text:
    case Kind::TextVariant:
        made = textBoxPreview(preview, reinterpret_cast<const DBText&>(element));
        break;
    case Kind::Hatch:
        made = fillPreview(preview, reinterpret_cast<const HatchItem&>(element));
        break;
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary:
        made = featurePreview(preview, element);
        break;
    default:
        break;
    }
    // A failed attempt may leave a half-built record, so it is released and the caller finds the
    // preview empty.
    if (!made) {
        preview.release();
        return false;
    }
    markPreview(preview);
    return true;
}

void translatePreview(ElementRef& preview, double dx, double dy) { preview.translate(dx, dy); }

bool buildTransformSet(TransformMode mode, bool copy, TransformWork& work) {
    ElementList& set = work.set;
    resetSet(set);
    completeSet(mode, copy, set);
    Point3D lo, hi;
    // On false the set may already be filled; the caller empties it with resetTransformWork, as
    // the rotate and mirror tools do when they end.
    if (!hasElements(set) || !set.bounds(lo, hi, false)) return false;
    work.boundsMin = {lo.x, lo.y};
    work.boundsMax = {hi.x, hi.y};
    deselectItemsNotInList(set);
    work.preview.release();
    const int single = set.singleSelectedIndex();
    if (single >= 0 && isPreviewableKind(set.at(single)->kind())) {
        // Only the index is kept here; the preview stays empty until the first
        // updateTransformPreview copies the element.
        work.previewIndex = single;
        return true;
    }
    work.previewIndex = -1;
    if (work.preview.createOfKind(Kind::Polyline)) {
        VertexListItem& rectangle = asPolyline(work.preview);
        // The rectangle has no extent until the first update spreads its vertices over the bounds.
        for (int i = 0; i < kRectangleVertices; ++i) setVertex(rectangle, i, work.boundsMin);
        markPreview(work.preview);
    }
    return true;
}

// Starting again from the set or the bounds keeps turns from adding up: after moves to 10 and then
// 15 degrees the preview stands at 15, not 25.
void updateTransformPreview(TransformWork& work) {
    if (work.previewIndex >= 0) {
        const ElementRef* element = work.set.at(work.previewIndex);
        if (element && element->held())
            makePreviewOf(work.preview, *element->held());
        else
            work.preview.release();
        return;
    }
    // Creating the rectangle may have failed, and the cast below needs a polyline.
    if (work.preview.kind() != Kind::Polyline) return;
    const Point2D lo = work.boundsMin, hi = work.boundsMax;
    // Bounds (2,1) to (6,4) give (2,1), (6,1), (6,4), (2,4) and (2,1) again.
    const Point2D corners[kRectangleVertices] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}, lo};
    VertexListItem& rectangle = asPolyline(work.preview);
    for (int i = 0; i < kRectangleVertices; ++i) setVertex(rectangle, i, corners[i]);
}

bool commitTransformSet(ElementList& set, bool copy) {
    // The new serial comes before the insertions, so that they form one operation that can be
    // rolled back together.
    newOperationSerial();
    const CommitSwitches switches;
    if (copy) {
        // Copies take new links and ids before insertion, so they stand beside the originals
        // instead of replacing them.
        for (int i = 0; i < set.count(); ++i) set.at(i)->setSelected(false);
        set.renumberLinks();
        set.assignNewIds();
    }
    int status = 0;
    {
        // Every moved point looks for a marked point at its new place.
        const PointPlaceIndexScope places;
        insertElementsResolved(set, status);
    }
    // Only status 2 rolls back, while every status but 1 gives false, including an untouched 0.
    if (status == kInsertionFailed) rollbackOperation();
    return status == kInsertionDone;
}

// Must run after the commit and before another serial is taken, since the replaced records are
// looked up by the document's current serial. Points without the PointSubKind3 flag or without a
// replaced record are skipped.
void recordMovedPoints(const ElementList& set) {
    DocumentRecord* doc = currentDocument;
    if (!doc || !(set.kindMask() & elementKindMask(Kind::Point))) return;
    const std::unordered_map<std::int32_t, int> replaced = replacedPoints(doc->currentSerial);
    PointChangeBatch batch;
    for (int i = 0; i < set.count(); ++i) {
        const ItemHeader* h = set.at(i)->held();
        if (!h || h->kind != Kind::Point) continue;
        if (!(reinterpret_cast<const PointItem*>(h)->props.flags & ItemFlag::PointSubKind3)) continue;
        const auto found = replaced.find(h->itemId);
        if (found == replaced.end()) continue;
        const ItemHeader* old = tableRecordHeader(ItemTable::Points, found->second);
        if (!old || old->state >= 0) continue;
        // The old version is handed over as the live point it was.
        PointItem version = *reinterpret_cast<const PointItem*>(old);
        // A state of -1 becomes 1, in the local copy only; the table record keeps its negative
        // state.
        version.header.state = -version.header.state;
        batch.record(version);
    }
}

void resetTransformWork(TransformWork& work) {
    resetSet(work.set);
    work.preview.release();
    // The old index would refer to an element of the emptied set.
    work.previewIndex = -1;
    // The tools set busy while applying and ignore cursor moves until it is cleared.
    work.busy = false;
}

void startRubberBand(LineItem& line, Point2D at) {
    initItemFromDefaults(Kind::Line, &line.header, false);
    markAsFeedback(line.props);
    line.start = {at.x, at.y, 0.0};
    line.end = line.start;
}

// The record belongs to the preview, which updateTransformPreview may rebuild, so fetch the
// pointer again after each update.
const ItemHeader* previewRecord(const TransformWork& work) {
    return work.preview.isEmpty() ? nullptr : work.preview.held();
}
