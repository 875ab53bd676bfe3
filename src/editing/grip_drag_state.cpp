// The drag state of the grip editor: vertex index steps, the edit look, the
// attached dimensions, and the vertex and edge drags on point lists.
#include <cmath>
#include <algorithm>
#include <utility>

#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/feedback_items.h"
#include "database/item_drawing.h"
#include "records/vertex_lists.h"
#include "editing/grip_editor.h"
#include "geometry/kernel/geometry_utilities.h"
#include "plateaus/outline_tests.h"

namespace {

constexpr double kEps = 1e-8;
constexpr double kCurveStep = 0.05;

Point2D planeOf(const Point3D& p) { return {p.x, p.y}; }

// The tolerance applies to x and y separately, so points up to 1e-8 apart on both axes count as
// one. A coordinate that is not a number makes the test false.
bool samePlanePoint(Point2D a, Point2D b) {
    return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps;
}

Point3D vertexAt(const VertexListItem& list, int i) {
    Point3D v;
    getCurveVertex(&list, &v, i);
    return v;
}

// Sets x and y of vertex i, keeping its z.
void moveVertex(VertexListItem& list, int i, Point2D to) {
    if (i < 0 || i >= list.vertexCount) return;
    Point3D v = vertexAt(list, i);
    v.x = to.x;
    v.y = to.y;
    setCurveVertex(&list, &v, i);
}

// The vector from the foot of the point on the line a-b to the point; zero
// for a line without length, so that a collapsed edge moves nothing.
Point2D perpendicularOffset(Point2D point, Point2D a, Point2D b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= kEps * kEps) return {};
    // t is not clamped, so the foot may lie beyond a or b. For the point (3, 4) and the line from
    // (0, 0) to (10, 0), t is 30 / 100 = 0.3, the foot is (3, 0) and the result is (0, 4).
    const double t = ((point.x - a.x) * dx + (point.y - a.y) * dy) / len2;
    return {point.x - (a.x + t * dx), point.y - (a.y + t * dy)};
}

bool isOutlineKind(ItemKind kind) {
    return kind == Kind::Hatch || kind == Kind::BlockModel || kind == Kind::Plateau ||
           kind == Kind::HousePlot || kind == Kind::SiteBoundary;
}

bool isVertexListKind(ItemKind kind) {
    return kind == Kind::Polyline || kind == Kind::ArcPolyline || kind == Kind::Spline ||
           kind == Kind::Freehand;
}

}  // namespace

GripDragState::GripDragState() {
    outline.header.kind = Kind::Polyline;
    initVertexList(&outline);
    initContourLine(&contour);
}

GripDragState::~GripDragState() {
    freeVertexList(&outline);
    freeContourLine(&contour);
}

std::vector<Point3D> GripDragState::pointsOf(const VertexListItem& list) {
    // The max keeps a negative count from turning into a huge unsigned size; such a list gives an
    // empty vector.
    std::vector<Point3D> out(static_cast<std::size_t>(std::max(list.vertexCount, 0)));
    for (int i = 0; i < list.vertexCount; ++i) getCurveVertex(&list, &out[static_cast<std::size_t>(i)], i);
    return out;
}

// A null record means copy A. For a text the index comes from the outline copy, whatever record
// was passed, because the dragged ring is held there. An empty list gives -1, while kinds without
// a vertex list, or a failed outline lookup, give 0.
int GripDragState::lastVertexIndex(const ItemHeader* record) const {
    if (!record) record = copyA.held();
    if (!record) return 0;
    switch (record->kind) {
    case Kind::Text:
        return outline.vertexCount - 1;
    case Kind::Polyline:
    case Kind::Spline:
    case Kind::Freehand:
        return reinterpret_cast<const VertexListItem*>(record)->vertexCount - 1;
    case Kind::Hatch:
        return reinterpret_cast<const HatchItem*>(record)->outlineCount - 1;
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary: {
        FeatureOutlineRef ref;
        return featureOutlineOf(record, ref) ? ref.count - 1 : 0;
    }
    default:
        return 0;
    }
}

// Stepping depends on the member `closed`, not on a test of the record, so `closed` must be set
// for this list beforehand. Callers treat a negative result as "no such vertex".
int GripDragState::nextVertexIndex(int index, const ItemHeader* record, int step) const {
    const ItemHeader* r = record ? record : copyA.held();
    return nextGripVertexIndex(index, step, lastVertexIndex(r), closed, r ? r->kind : 0);
}

int GripDragState::previousVertexIndex(int index, const ItemHeader* record, int step) const {
    const ItemHeader* r = record ? record : copyA.held();
    return previousGripVertexIndex(index, step, lastVertexIndex(r), closed, r ? r->kind : 0);
}

// The colour is left alone on purpose: restoreStoredLook later reads the original colour from copy
// A.
void GripDragState::applyEditLook(ItemHeader* record) {
    PropertyBlock* props = getItemPropPtr(record);
    if (!props) return;
    props->flags = (props->flags & ~ItemFlag::FeedbackBold) | ItemFlag::BlockMemberNoPick;
    if (isVertexListKind(record->kind) || isOutlineKind(record->kind)) props->flags |= ItemFlag::FeedbackDashed;
    const bool keepsPen = record->kind == Kind::Line || record->kind == Kind::Spline ||
                          record->kind == Kind::Freehand;
    if (!keepsPen) props->penWidth = kEditPenWidth;
}

// This changes the colour in the record that copy B holds, not in a duplicate. The erase comes
// before the colour change so that it runs with the look the item was drawn in. restoreStoredLook
// puts the colour back.
void GripDragState::showStoredAsEdited() {
    ItemHeader* b = copyB.held();
    PropertyBlock* props = getItemPropPtr(b);
    if (!props) return;
    drawItemHighlight(b);
    redrawItem(b, kDrawErase, kCurveStep);
    props->colour = kEditedColour;
    redrawItem(b, kDrawNormal, kCurveStep);
    drawItemHighlight(b);
}

// Copy A supplies the original colour, so both copies must still be held: call this before
// clear(), which releases them. If either has no property block, nothing is redrawn.
void GripDragState::restoreStoredLook() {
    ItemHeader* b = copyB.held();
    PropertyBlock* props = getItemPropPtr(b);
    const PropertyBlock* own = getItemPropPtr(copyA.held());
    if (!props || !own) return;
    redrawItem(b, kDrawErase, kCurveStep);
    props->colour = own->colour;
    redrawItem(b, kDrawNormal, kCurveStep);
}

void GripDragState::collectAttachedDimensions(const Point3D* points, int count) {
    const ItemHeader* b = copyB.held();
    if (!b) return;
    // The highlight is a toggle, so a repeated call must not run it again on a list that is
    // already filled. Such a call just binds the dimensions to the new points.
    if (dimensions.count() == 0) {
        // A full list (9999 entries) keeps the entries it took.
        dimensions.collectDimensions(b->kind, b->linkId);
        dimensions.redraw(EditItemRedraw::ToggleHighlight, 0);
    }
    if (points && count > 0) dimensions.bindToVertices(points, count);
}

// Prepares the drag of the edge from vertexIndex to the vertex after it. The two neighbouring
// edges are stored in the rubber lines as the rails along which trackEdgeMove slides the edge's
// ends. `closed` is set first because the index steps below read it. A false return can leave the
// indices, gripPoint and rubber lines already changed.
bool GripDragState::setupEdgeMove(VertexListItem& list) {
    const int n = list.vertexCount;
    if (vertexIndex < 0 || vertexIndex >= n) return false;
    closed = isItemClosed(&list);
    previousVertex = previousVertexIndex(vertexIndex, &list.header);
    nextVertex = nextVertexIndex(vertexIndex, &list.header);
    if (nextVertex < 0) return false;
    const int afterNext = nextVertexIndex(nextVertex, &list.header);
    const Point2D grip = planeOf(vertexAt(list, vertexIndex));
    const Point2D next = planeOf(vertexAt(list, nextVertex));
    const Point2D edge{next.x - grip.x, next.y - grip.y};
    // A collapsed edge has no direction to drag along.
    if (std::hypot(edge.x, edge.y) <= kEps) return false;
    Point2D previous, further;
    if (previousVertex >= 0) previous = planeOf(vertexAt(list, previousVertex));
    if (afterNext >= 0) further = planeOf(vertexAt(list, afterNext));
    if (afterNext < 0 && previousVertex < 0) return false;
    // At an open end the missing rail is made parallel to the existing one. With previous (0, 5),
    // grip (0, 0) and next (10, 0), further becomes (10, 5). A lone edge with no neighbour on
    // either side was refused above.
    if (afterNext < 0) further = {previous.x + edge.x, previous.y + edge.y};
    if (previousVertex < 0) previous = {further.x - edge.x, further.y - edge.y};
    // For an edge drag gripPoint holds the edge's direction vector, not a position; trackEdgeMove
    // reads it that way.
    gripPoint = edge;
    rubber[0].start = toPoint3D(previous);
    rubber[0].end = toPoint3D(grip);
    rubber[1].start = toPoint3D(next);
    rubber[1].end = toPoint3D(further);
    // The neighbouring edges must have a direction that meets the dragged one.
    if (samePlanePoint(previous, grip) || samePlanePoint(next, further)) return false;
    const Point2D along{grip.x + edge.x, grip.y + edge.y};
    Point2D meet;
    // The intersection points are discarded; this just tests that neither rail is parallel to the
    // edge. A move keeps the edge's direction, so the answer holds for later cursors too.
    return lineIntersection(previous, grip, grip, along, meet) &&
           lineIntersection(next, further, grip, along, meet);
}

// Puts the edge through the cursor with its direction kept and cuts it with both rails. With rails
// x = 0 and x = 10, edge vector (10, 0) and cursor (4, 3), the ends go to (0, 3) and (10, 3). The
// rails come from the set-up, not from the moved list, so errors do not build up. Both cuts are
// checked before either vertex is written, so a failed move leaves the list whole.
void GripDragState::trackEdgeMove(VertexListItem& list, Point2D cursor) {
    const Point2D edge = gripPoint;
    if (std::hypot(edge.x, edge.y) <= kEps) return;
    const Point2D along{cursor.x + edge.x, cursor.y + edge.y};
    Point2D a, b;
    if (!lineIntersection(planeOf(rubber[0].start), planeOf(rubber[0].end), cursor, along, a)) return;
    if (!lineIntersection(planeOf(rubber[1].start), planeOf(rubber[1].end), cursor, along, b)) return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    placeVertex(list, vertexIndex, a);
    placeVertex(list, nextVertex, b);
}

// A closed list stores its first point again as its last, so a write to either end goes to both or
// the ring would come apart. An index outside the list, such as -1, changes nothing.
void GripDragState::placeVertex(VertexListItem& list, int index, Point2D to) const {
    moveVertex(list, index, to);
    if (!closed) return;
    const int last = list.vertexCount - 1;
    if (index == 0) moveVertex(list, last, to);
    if (index == last) moveVertex(list, 0, to);
}

void GripDragState::trackVertex(VertexListItem& list, Point2D cursor, bool ctrl) {
    if (gripCode == GripCode::Edge) {
        trackEdgeMove(list, cursor);
        return;
    }
    if (savedFlags & kOrthogonalOutline) {
        if (gripCode == GripCode::Insert && ctrl != ctrlAtInsert) {
            placeVertex(list, previousVertex, planeOf(rubber[0].start));
            placeVertex(list, nextVertex, planeOf(rubber[1].start));
            vertexIndex += ctrl ? 1 : -1;
            std::swap(rubber[0], rubber[2]);
            std::swap(rubber[1], rubber[3]);
            previousVertex = previousVertexIndex(vertexIndex, &list.header);
            nextVertex = nextVertexIndex(vertexIndex, &list.header);
            ctrlAtInsert = ctrl;
        }
        // Both edges at the grip keep their directions: each neighbour moves
        // across its edge by the cursor's offset from that edge.
        const Point2D toPrevious = perpendicularOffset(cursor, planeOf(rubber[0].start),
                                                       planeOf(rubber[0].end));
        // Example: with previous (0, 0), grip (10, 0), next (10, 8) and cursor (12, 3), the
        // offsets are (0, 3) and (2, 0). Previous goes to (0, 3) and next to (12, 8), so the
        // corner at the cursor stays square.
        const Point2D toNext = perpendicularOffset(cursor, planeOf(rubber[1].end), planeOf(rubber[1].start));
        if (previousVertex >= 0)
            placeVertex(list, previousVertex,
                        {rubber[0].start.x + toPrevious.x, rubber[0].start.y + toPrevious.y});
        if (nextVertex >= 0)
            placeVertex(list, nextVertex, {rubber[1].start.x + toNext.x, rubber[1].start.y + toNext.y});
    }
    placeVertex(list, vertexIndex, cursor);
}

// Inserts before `index`; an index equal to the count appends. Returns how many vertices were
// added, 0 when the index is refused, so that callers can adjust their own indices.
int GripDragState::insertVertex(VertexListItem& list, Point2D point, int index) {
    const int n = list.vertexCount;
    if (index < 1 || index > n) return 0;
    const int inserted = (savedFlags & kOrthogonalOutline) ? 2 : 1;
    const Point3D before = vertexAt(list, index - 1);
    const Point3D at = index < n ? vertexAt(list, index) : before;
    // Runs from the end down so that no vertex is overwritten before it has been moved. With four
    // vertices and one inserted at 2, vertex 3 goes to 4, then 2 goes to 3.
    for (int i = n - 1; i >= index; --i) {
        const Point3D v = vertexAt(list, i);
        setCurveVertex(&list, &v, i + inserted);
    }
    const Point3D fresh{point.x, point.y, at.z};
    for (int k = 0; k < inserted; ++k) setCurveVertex(&list, &fresh, index + k);
    // The split edge turned a quarter counter-clockwise: from (0, 0) to (10, 0) it gives (0, 10).
    // setupOrthoNeighbours needs it as a direction, because the two new vertices coincide and have
    // none of their own.
    if (inserted == 2) insertionOffset = {-(at.y - before.y), at.x - before.x};
    return inserted;
}

// Records the starting edges that trackVertex measures against on each move. `closed` must already
// be set, and for an insertion insertVertex must have run first to supply the offset.
void GripDragState::setupOrthoNeighbours(VertexListItem& list) {
    previousVertex = previousVertexIndex(vertexIndex, &list.header);
    nextVertex = nextVertexIndex(vertexIndex, &list.header);
    const Point3D grip = vertexAt(list, vertexIndex);
    // A missing neighbour is replaced by the grip itself. The resulting line has no length, so
    // perpendicularOffset returns zero for it.
    rubber[0].start = previousVertex >= 0 ? vertexAt(list, previousVertex) : grip;
    rubber[0].end = grip;
    rubber[1].start = nextVertex >= 0 ? vertexAt(list, nextVertex) : grip;
    rubber[1].end = grip;
    if (gripCode != GripCode::Insert) return;
    // The two inserted vertices lie on one point: the edge from the first of
    // them to the second runs across the split edge (the insertion offset),
    // from the second to the vertex after it along the split edge.
    const Point3D shifted{grip.x + insertionOffset.x, grip.y + insertionOffset.y, grip.z};
    rubber[1].end = shifted;
    const int afterNext = nextVertexIndex(nextVertex, &list.header);
    rubber[2].start = grip;
    rubber[2].end = shifted;
    rubber[3].start = afterNext >= 0 ? vertexAt(list, afterNext) : grip;
    rubber[3].end = grip;
}

// The node range is handed over through the document, so it is set just before the drawing call
// and put back to 0 and -1 straight after, or later feedback would inherit it.
void GripDragState::showFeedback(const ItemHeader* first, const ItemHeader* second, const ItemHeader* third) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    doc->feedbackDrawFirst = firstHighlightedNode;
    doc->feedbackDrawLast = lastHighlightedNode;
    setFeedbackItems(3, first, second, third);
    doc->feedbackDrawFirst = 0;
    doc->feedbackDrawLast = -1;
}

// Returns the state to its idle values for the next drag. The copies are released here, so
// whatever needs them, such as restoring the stored item's colour, has to be done before.
void GripDragState::clear() {
    copyA.release();
    copyB.release();
    clearVertexList(&outline);
    outline.header = ItemHeader{};
    // Blanking the header also wipes the kind, which must be set again because the vertex index
    // steps depend on it.
    outline.header.kind = Kind::Polyline;
    outline.props = PropertyBlock{};
    // Freeing is followed by a new initialisation so that the contour can be used again and the
    // destructor can free it.
    if (contour.pieceCount > 0) {
        freeContourLine(&contour);
        initContourLine(&contour);
    }
    dimensions.release();
    dimensions.setSize(5, 5);
    for (LineItem& l : rubber) l = LineItem{};
    ownerArc = CircleItem{};
    itemKind = sourceKind = -1;
    itemIndex = vertexIndex = gripCode = -1;
    previousVertex = nextVertex = lastHighlightedNode = -1;
    savedFlags = 0;
    firstHighlightedNode = 0;
    prepared = closed = secondStepPending = ctrlAtInsert = automaticTangents = corner = committing = false;
    gripPoint = pressPoint = insertionOffset = Point2D{};
}
