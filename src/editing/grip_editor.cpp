// The grip editor's hit test, preparation, drag set-up and tracking of the
// point-list kinds (lines, polylines, texts and the outline kinds), cancel
// and reset. The commit is in grip_commit.cpp.
#include "editing/grip_editor.h"

#include <cmath>

#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/item_drawing.h"
#include "database/record_access.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "editing/grip_curve_drags.h"
#include "plateaus/outline_tests.h"
#include "tools/tool_input.h"
#include "database/tool_input_state.h"

namespace {

// Tolerance per axis: trackLine treats two points as the same only when both x and y differ by no
// more than this.
constexpr double kEps = 1e-8;
constexpr double kCurveStep = 0.05;
// The drag takes the tool out of its idle state and shows the cursor's
// values in the input fields.
void startToolDrag() {
    // There may be no input state, hence the null test. cancel sets idle back to 1.
    if (ToolInputState* s = currentToolInputState()) s->idle = 0;
    applyInputConstraints();
}

// Circles, arcs, arc polylines, splines and dimensions: their set-up, then
// what it asks of the editor.
int beginCurve(GripEditor& editor) {
    // A refused set-up returns 0 before anything is asked of the editor and before the tool leaves
    // its idle state.
    const CurveBeginResult begun = beginCurveDrag(editor);
    if (!begun.started) return 0;
    applyCurveBeginRequests(editor, begun);
    startToolDrag();
    return 1;
}

// The points of a fill's outline or of a site feature's node list.
bool outlinePoints(const ItemHeader* record, const Point3D*& points, int& count) {
    // The pointer handed back borrows the record's own storage, so it is good only while that
    // record is held and unchanged. False means the kind has no outline; a fill without one still
    // returns true, with count 0.
    if (record->kind == Kind::Hatch) {
        const auto* fill = reinterpret_cast<const HatchItem*>(record);
        points = handleData<Point3D>(fill->outline);
        // The stored count is capped by what the block can hold: a count of 6 over a block with
        // room for 5 points gives 5, so no reader runs past its end.
        count = fill->outline
                    ? std::min<int>(fill->outlineCount, getHandleSize(fill->outline) / sizeof(Point3D))
                    : 0;
        return true;
    }
    std::int32_t n = 0;
    if (!featureOutline(record, points, n)) return false;
    count = n;
    return true;
}

const Point3D* listPoints(const VertexListItem& list) { return handleData<Point3D>(list.vertices); }

}  // namespace

GripEditor& gripEditor() {
    // Constructed on the first call and kept until the program ends, so the returned reference
    // stays valid throughout.
    static GripEditor editor;
    return editor;
}

// The target must already be an initialised vertex list, because its old vertices are freed first.
// Defaults go in before the line's own values, which would otherwise be overwritten by them.
void GripEditor::lineToPolyline(const LineItem& line, VertexListItem& polyline) {
    freeVertexList(&polyline);
    initItemFromDefaults(Kind::Polyline, &polyline.header, false);
    polyline.header.state = line.header.state;
    polyline.header.ownerKind = line.header.ownerKind;
    polyline.header.linkId = line.header.linkId;
    polyline.props = line.props;
    clearVertexList(&polyline);
    setCurveVertex(&polyline, &line.start, 0);
    setCurveVertex(&polyline, &line.end, 1);
}

// ------------------------------------------------------------------ hit test and preparation

bool GripEditor::hitTest(Point2D point) {
    // A miss overwrites hit_ but leaves the identity fields at their former values; prepare
    // therefore tests hit_.found before it uses them.
    hit_ = findGripAt(point);
    if (!hit_.found) return false;
    itemKind = hit_.itemKind;
    itemIndex = hit_.itemIndex;
    gripCode = hit_.gripCode;
    vertexIndex = hit_.vertexIndex;
    gripPoint = hit_.gripPoint;
    sourceKind = hit_.sourceKind;
    return true;
}

void GripEditor::prepare() {
    // Cleared first so that every early return below leaves the editor unprepared; it is set again
    // only once both copies hold an item.
    prepared = false;
    if (!hit_.found || !currentDocument || !gripTargetUnchanged(hit_)) return;
    if (sourceKind == Kind::ContourLine) {
        // This call returns no result; the isEmpty test further down stands in for one.
        loadContourProxies();
    } else if (!copyA.loadFromDatabase(itemKind, itemIndex) || !copyB.loadFromDatabase(itemKind, itemIndex)) {
        copyA.release();
        copyB.release();
        return;
    }
    if (copyA.isEmpty() || copyB.isEmpty()) return;
    prepared = true;
    document_ = currentDocument;
}

// A contour line is dragged through a line, polyline or spline made from its
// pieces.
void GripEditor::loadContourProxies() {
    if (getItemRecord(&contour.header, Kind::ContourLine, itemIndex) <= 0) return;
    // Both copies get the same geometry: A is then changed by the drag, while B stays as the
    // undragged shape.
    if (!copyA.createOfKind(itemKind) || !copyB.createOfKind(itemKind)) return;
    const int pieces = contour.pieceCount;
    for (ElementRef* copy : {&copyA, &copyB}) {
        ItemHeader* h = copy->held();
        h->state = contour.header.state;
        h->linkId = contour.header.linkId;
        PropertyBlock* props = getItemPropPtr(h);
        props->lineStyle = contour.props.lineStyle;
        if (itemKind == Kind::Line) {
            auto* line = reinterpret_cast<LineItem*>(h);
            // A proxy line has room for one segment, so only the first piece is read.
            if (const ContourPiece* p = contour.pieces.elementAt(0)) {
                line->start = toPoint3D(p->start);
                line->end = toPoint3D(p->end);
            }
        } else if (itemKind == Kind::Polyline) {
            auto* poly = reinterpret_cast<VertexListItem*>(h);
            for (int i = 0; i < pieces; ++i) {
                const ContourPiece* p = contour.pieces.elementAt(i);
                if (!p) break;
                // Only the first piece gives its start; after that piece i gives its end as vertex
                // i + 1. Three pieces make four vertices, which relies on each piece starting
                // where the one before it ended.
                if (i == 0) {
                    const Point3D first = toPoint3D(p->start);
                    setCurveVertex(poly, &first, 0);
                }
                const Point3D end = toPoint3D(p->end);
                setCurveVertex(poly, &end, i + 1);
            }
        } else if (itemKind == Kind::Spline) {
            auto* spline = reinterpret_cast<VertexListItem*>(h);
            // Keeps the low 16 bits only, so the orthogonal bit 0x10000 does not reach the spline:
            // 0x10001 becomes 0x0001.
            props->flags = contour.props.flags & 0xffffu;
            for (int i = 0; i < pieces; ++i) {
                const ContourPiece* p = contour.pieces.elementAt(i);
                if (!p) break;
                // Each piece becomes one whole node with both ends and both tangents, so three
                // pieces give three nodes, not four.
                const CurveNode node{toPoint3D(p->start), toPoint3D(p->startTangent), toPoint3D(p->end),
                                     toPoint3D(p->endTangent)};
                setCurveVertex(spline, &node, i);
            }
        }
        if (copy == &copyA && itemKind != Kind::Spline) props->penWidth = kEditPenWidth;
    }
}

// More than a query: when the document has changed it resets the editor, so after false a caller
// must not go on using the copies or identity fields.
bool GripEditor::stillCurrent() {
    if (prepared && document_ == currentDocument) return true;
    if (prepared) reset();
    return false;
}

// ------------------------------------------------------------------ begin

int GripEditor::begin(Point2D press) {
    pressPoint = press;
    if (!prepared) return 1;
    if (!stillCurrent()) return 1;
    // Contour lines arrive here under the kind of their proxy; sourceKind is what still tells them
    // apart.
    switch (itemKind) {
    case Kind::Line:
        return beginLine();
    case Kind::Polyline:
        return beginPolyline();
    case Kind::Text:
        return beginText();
    case Kind::Hatch:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary:
        return beginOutline();
    default:
        return isCurveDragKind(itemKind) ? beginCurve(*this) : 1;
    }
}

int GripEditor::beginLine() {
    auto* line = as<LineItem>(copyA);
    if (gripCode == GripCode::First || gripCode == GripCode::Second) {
        // Saved before applyEditLook changes the flags, and before the section-line bit is cleared
        // below, so the item's own word survives.
        savedFlags = line->props.flags;
        applyEditLook(&line->header);
        if (sourceKind != Kind::ContourLine) {
            // A section line is dragged as a plain line.
            line->props.flags &= ~ItemFlag::PointSubKind1;
            const Point3D ends[2] = {line->start, line->end};
            collectAttachedDimensions(ends, 2);
        }
        startToolDrag();
        return 1;
    }
    if (gripCode != GripCode::Insert) return 0;
    // The line becomes a polyline with a vertex at the grip point; its
    // dimensions are the polyline's from now on.
    collectAttachedDimensions();
    // The dimensions are collected first because they are looked up by copy B's kind, which is
    // still Line at that point. They are bound to vertices only after the polyline exists.
    for (int i = 0; i < dimensions.count(); ++i) dimensions.at(i)->dimension.header.ownerKind = Kind::Polyline;
    // Taken by value because the loop replaces the records of both copies, B's included. B is used
    // since it carries no edit look.
    const LineItem stored = *as<LineItem>(copyB);
    for (ElementRef* copy : {&copyA, &copyB}) {
        VertexListItem polyline;
        polyline.header.kind = Kind::Polyline;
        initVertexList(&polyline);
        lineToPolyline(stored, polyline);
        copy->assign(&polyline.header, copy->index());
        freeVertexList(&polyline);
    }
    dimensions.bindToVertices(listPoints(*as<VertexListItem>(copyA)), 2);
    // A contour keeps its own source kind; only an ordinary line is marked as having been a line.
    if (sourceKind == -1) sourceKind = Kind::Line;
    itemKind = Kind::Polyline;
    // Names the start of the only segment. beginPolyline raises it to 1, so the new vertex lands
    // between the two ends.
    vertexIndex = 0;
    return beginPolyline();
}

int GripEditor::beginPolyline() {
    auto* list = as<VertexListItem>(copyA);
    savedFlags = list->props.flags;
    applyEditLook(&list->header);
    // A contour edited as a line offers the line's grips: its two ends move
    // as vertices, the insertion splits its only segment.
    if (gripCode == GripCode::First || gripCode == GripCode::Second) {
        // The codes First (0) and Second (1) serve directly as the vertex indices of the two ends.
        vertexIndex = gripCode;
        gripCode = GripCode::MoveVertex;
    } else if (gripCode == GripCode::Insert && vertexIndex < 0) {
        vertexIndex = 0;
    }
    // A ring closed by its coordinates keeps closed whatever its flags say
    // (imported and converted outlines lack the orthogonal bit): its two
    // ends move together, and a deleted end vertex closes it again.
    closed = isItemClosed(list);
    // Both neighbour lookups depend on closed, so it has to be set before them: a ring wraps at
    // its ends, an open list gives -1 there.
    previousVertex = previousVertexIndex(vertexIndex, &list->header);
    nextVertex = nextVertexIndex(vertexIndex, &list->header);
    if (sourceKind != Kind::ContourLine) collectAttachedDimensions(listPoints(*list), list->vertexCount);
    startToolDrag();
    // Refused when a neighbouring edge is parallel to the dragged one, since the moved edge could
    // then not be cut off by it.
    if (gripCode == GripCode::Edge) return setupEdgeMove(*list) ? 1 : 0;
    if (gripCode == GripCode::Insert) {
        // The index named the start of the split edge and now names the new vertex. A grip on edge
        // 2 puts the vertex at 3, and the dimensions are told (2, 3, 1) so that their later
        // bindings can shift.
        ++vertexIndex;
        const int inserted = insertVertex(*list, gripPoint, vertexIndex);
        if (inserted > 0) dimensions.insertVertices(vertexIndex - 1, vertexIndex, inserted);
    }
    if ((list->props.flags & kOrthogonalOutline) || list->word1 == kOrthogonalShapeWord)
        setupOrthoNeighbours(*list);
    return 1;
}

// The text in copy A is not reshaped here: its box is turned into a closed polyline, and that
// outline is what the drag moves.
int GripEditor::beginText() {
    const auto* text = as<DBText>(copyA);
    freeVertexList(&outline);
    initItemFromDefaults(Kind::Polyline, &outline.header, false);
    clearVertexList(&outline);
    text->box.toPolyline(outline);
    // Not the text's own flags: the single bit makes the box drag orthogonal, so it keeps its
    // right angles.
    savedFlags = kOrthogonalOutline;
    // 0x5 is 0x1 and 0x4 together, the edit look of an outline.
    outline.props.flags = (outline.props.flags & ~ItemFlag::FeedbackBold) | kOrthogonalOutline | 0x5u;
    closed = true;
    previousVertex = previousVertexIndex(vertexIndex, &outline.header);
    nextVertex = nextVertexIndex(vertexIndex, &outline.header);
    startToolDrag();
    if (gripCode == GripCode::Edge) return setupEdgeMove(outline) ? 1 : 0;
    return 1;
}

int GripEditor::beginOutline() {
    const ItemHeader* item = copyA.held();
    const PropertyBlock* props = getItemPropPtr(item);
    const Point3D* points = nullptr;
    int count = 0;
    // Without points nothing is set up and the tool stays idle, yet the result is 1, as for a kind
    // without a drag.
    if (!props || !outlinePoints(item, points, count)) return 1;
    freeVertexList(&outline);
    initItemFromDefaults(Kind::Polyline, &outline.header, false);
    clearVertexList(&outline);
    outline.props = *props;
    outline.props.penWidth = kEditPenWidth;
    savedFlags = props->flags;
    // Above the low 16 bits only the orthogonal bit is carried over: 0x30000 loses 0x20000, gains
    // 0x5 and ends as 0x10005.
    outline.props.flags = ((props->flags & 0xffffu) & ~ItemFlag::FeedbackBold) | 0x5u |
                          (props->flags & kOrthogonalOutline);
    for (int i = 0; i < count; ++i) setCurveVertex(&outline, &points[i], i);
    closed = true;
    previousVertex = previousVertexIndex(vertexIndex, &outline.header);
    nextVertex = nextVertexIndex(vertexIndex, &outline.header);
    // Bound before any insertion, so that insertVertices below can shift bindings made against the
    // original numbering.
    collectAttachedDimensions(listPoints(outline), outline.vertexCount);
    startToolDrag();
    if (gripCode == GripCode::Edge) return setupEdgeMove(outline) ? 1 : 0;
    if (gripCode == GripCode::Insert) {
        ++vertexIndex;
        const int inserted = insertVertex(outline, gripPoint, vertexIndex);
        if (inserted > 0) dimensions.insertVertices(vertexIndex - 1, vertexIndex, inserted);
        // The index has moved, so the neighbours are looked up again: away from the ends, an
        // insertion on edge 2 changes them from 1 and 3 to 2 and 4.
        previousVertex = previousVertexIndex(vertexIndex, &outline.header);
        nextVertex = nextVertexIndex(vertexIndex, &outline.header);
    }
    if (savedFlags & kOrthogonalOutline) setupOrthoNeighbours(outline);
    return 1;
}

// ------------------------------------------------------------------ track

void GripEditor::track(Point2D cursor) {
    // stillCurrent comes last because it can reset the editor; while a commit runs the test stops
    // before reaching it, so the working copies are not dropped under the commit.
    if (!prepared || committing || !stillCurrent()) return;
    switch (itemKind) {
    case Kind::Line:
        trackLine(cursor);
        break;
    case Kind::Polyline: {
        auto* list = as<VertexListItem>(copyA);
        trackVertex(*list, cursor, isCtrlDown());
        showFeedback(&list->header);
        break;
    }
    case Kind::Text:
        trackVertex(outline, cursor, isCtrlDown());
        showFeedback(&outline.header);
        break;
    case Kind::Hatch:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary:
        trackOutline(cursor);
        break;
    default:
        if (isCurveDragKind(itemKind))
            showCurveDragFeedback(*this, trackCurveDrag(*this, curveTrackInputAt(cursor)));
        break;
    }
}

void GripEditor::trackLine(Point2D cursor) {
    auto* line = as<LineItem>(copyA);
    // References into copy A, so writing to moved changes the copy itself.
    Point3D& moved = gripCode == GripCode::First ? line->start : line->end;
    const Point3D& other = gripCode == GripCode::First ? line->end : line->start;
    // A line end never lands on the other end.
    if (std::fabs(cursor.x - other.x) > kEps || std::fabs(cursor.y - other.y) > kEps) {
        // Moves if either axis differs: with the other end at (10, 5), a cursor at (10, 7) is
        // accepted. A refused position leaves the end where it last was, and z is not touched.
        moved.x = cursor.x;
        moved.y = cursor.y;
    }
    showFeedback(&line->header);
}

void GripEditor::trackOutline(Point2D cursor) {
    if (secondStepPending) {
        // The block model waits for its anchor corner: the outline stays.
        showFeedback(&outline.header);
        // Set after showFeedback, which publishes a node range of its own to the document while it
        // draws.
        if (currentDocument) currentDocument->feedbackDrawFirst = outline.vertexCount;
        return;
    }
    trackVertex(outline, cursor, isCtrlDown());
    showFeedback(&outline.header);
}

// ------------------------------------------------------------------ cancel and reset

void GripEditor::cancel() {
    // The display is restored only on the document the copies came from; otherwise the drag is
    // just dropped.
    if (prepared && document_ == currentDocument) {
        switch (itemKind) {
        case Kind::Circle:
        case Kind::Arc:
            restoreStoredLook();
            break;
        case Kind::ArcPolyline:
        case Kind::Spline:
        case Kind::Freehand:
            // For a contour, copy B is a proxy and not the stored item, so it is not drawn back.
            if (sourceKind != Kind::ContourLine) {
                setFeedbackItems(0, copyB.held());
                drawItemHighlight(copyB.held());
                restoreStoredLook();
                drawItemHighlight(copyB.held());
            }
            break;
        case Kind::BlockModel:
            restoreBlockModel();
            break;
        default:
            break;
        }
        // The dimensions the drag took the highlight from get it back.
        dimensions.redraw(EditItemRedraw::ToggleHighlight, 0);
    }
    // Done even when nothing was prepared, undoing what startToolDrag set. The reset follows last
    // because the restoring steps above need the copies and the item index.
    if (ToolInputState* s = currentToolInputState()) s->idle = 1;
    reset();
}

// A block model deleted on the way to its rebuild comes back as it was.
void GripEditor::restoreBlockModel() {
    // Works on the database record itself. Unless that record is marked deleted there is nothing
    // to bring back and it is left alone.
    ItemHeader* stored = itemRecordPtr(Kind::BlockModel, itemIndex);
    const ItemHeader* copy = copyA.held();
    if (!stored || !copy || stored->state != StateDeleted) return;
    // Copy A still has the state from before the deletion, so a selected model comes back selected
    // and gets its highlight below.
    stored->state = copy->state;
    redrawItem(stored, kDrawNormal, kCurveStep);
    if (stored->state == StateSelected) drawItemHighlight(stored);
}

void GripEditor::reset() {
    // clear covers the drag state only; the hit and the document belong to this class. With the
    // hit emptied, prepare does nothing until another hit test succeeds.
    clear();
    hit_ = GripHit{};
    document_ = nullptr;
}

void GripEditor::documentClosing(const DocumentRecord* document) {
    // Without a loaded drag document_ is null and the call is ignored, as is the closing of some
    // other document.
    if (document_ && document_ == document) reset();
}

void GripEditor::documentActivated(const DocumentRecord* document) {
    // The opposite comparison to documentClosing: activating the drag's own document again keeps
    // the drag. It uses reset, not cancel, so the restoring steps for the stored item are not run.
    if (document_ && document_ != document) reset();
}
