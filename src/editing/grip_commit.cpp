// The grip editor's commit: validation of the dragged copy, the replacement
// of the stored item as one operation, the write-back of proxies, the
// attached dimensions that follow, and the removal of vertices and nodes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "contours/section_recalculation.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "editing/grip_curve_drags.h"
#include "editing/grip_editor.h"
#include "geometry/composite_transforms.h"
#include "geometry/kernel/construction.h"
#include "geometry/kernel/geometry_utilities.h"
#include "geometry/spline_items.h"
#include "platform/alerts.h"
#include "tools/contour_tools.h"
#include "plateaus/outline_tests.h"
#include "database/change_records.h"
#include "ui/tool_options.h"

namespace {

constexpr double kEps = 1e-8;
constexpr double kCurveStep = 0.05;
constexpr double kFullTurnDeg = 360.0;
constexpr std::uint32_t kEditedContour = 0x20000;

Point2D planeOf(const Point3D& p) { return {p.x, p.y}; }

double planeDistance(const Point3D& a, const Point3D& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void clearFeedback() { setFeedbackItemArray(0, nullptr); }

void setPoints(VertexListItem& list, const std::vector<Point3D>& points) {
    clearVertexList(&list);
    for (std::size_t i = 0; i < points.size(); ++i) setCurveVertex(&list, &points[i], static_cast<int>(i));
}

// The turn at a corner: the direction of its outgoing edge minus that of its
// incoming edge, in [0, 360) degrees.
double cornerTurnDeg(Point2D in, Point2D at, Point2D out) {
    auto direction = [](Point2D a, Point2D b) {
        double d = std::atan2(b.y - a.y, b.x - a.x);
        if (d < 0.0) d += kTwoPi;
        return d;
    };
    // From (0,0) over (1,0) to (1,1) the directions are 0 and 90 degrees, a turn of 90; to (1,-1)
    // the outgoing direction is 270 and so is the turn.
    double turn = direction(at, out) - direction(in, at);
    while (turn < 0.0) turn += kTwoPi;
    while (turn >= kTwoPi) turn -= kTwoPi;
    // A tiny negative difference has become almost a full turn above; it means straight on, so it
    // counts as 0.
    if (std::fabs(turn - kTwoPi) <= kEps) turn = 0.0;
    return turn * kRadToDeg;
}

bool isRightTurn(double deg) { return std::fabs(deg - 90.0) <= kEps || std::fabs(deg - 270.0) <= kEps; }

}  // namespace

// ------------------------------------------------------------------ entry

bool GripEditor::commit(Point2D click) {
    if (!prepared || !stillCurrent()) return false;
    // The item may have been deleted, undone or replaced since the hit test:
    // the copy is never stored over another record.
    if (!gripTargetUnchanged(hit_)) {
        cancel();
        return false;
    }
    committing = true;
    const bool accepted = commitKind(click) != 0;
    committing = false;
    if (accepted && !secondStepPending) {
        reset();
        updateToolOptionItems();
    }
    return accepted;
}

int GripEditor::commitKind(Point2D click) {
    // itemKind is the kind of the working copy, not of the stored item: a line or contour edited
    // through a proxy arrives here as the proxy's kind, and sourceKind then tells the commit
    // functions where to write it back.
    switch (itemKind) {
    case Kind::Line:
        return commitLine();
    case Kind::Circle:
    case Kind::Arc:
        return commitCircle();
    case Kind::Text:
        return commitText();
    case Kind::Polyline:
        return commitPolyline();
    case Kind::ArcPolyline:
        return commitArcPolyline();
    case Kind::Spline:
    case Kind::Freehand:
        return commitSpline();
    case Kind::Dimension:
    case Kind::DimensionVariant:
        commitDimension(click);
        // Also returned for a refused dimension drag, which commitDimension has answered with
        // beeps, so commit treats both outcomes alike.
        return 1;
    case Kind::Hatch:
        return commitFill();
    case Kind::BlockModel:
        return commitBlockModel(click);
    case Kind::Plateau:
        return commitPlateau();
    case Kind::HousePlot:
        return commitHousePlot();
    case Kind::SiteBoundary:
        return commitBoundary();
    default:
        return 0;
    }
}

// ------------------------------------------------------------------ replacement

long GripEditor::insertAndHighlight(ItemHeader* record) {
    const long index = insertItem(record);
    if (index >= 0) drawItemHighlight(record->kind, static_cast<int>(index));
    return index;
}

void GripEditor::writeBackDimensions() {
    // Stays null for lines, circles, arcs and arc polylines, whose points updateAttachedDimensions
    // takes from the copies, and for kinds such as text and splines, where it then returns 0 and
    // nothing is written back.
    const VertexListItem* list = nullptr;
    if (itemKind == Kind::Polyline) list = as<VertexListItem>(copyA);
    if (itemKind == Kind::Hatch || itemKind == Kind::BlockModel || itemKind == Kind::Plateau ||
        itemKind == Kind::HousePlot || itemKind == Kind::SiteBoundary)
        list = &outline;
    if (updateAttachedDimensions(list)) dimensions.writeBack();
}

// Swaps the stored item for the edited copy. eraseStored redraws the old shape in erase mode
// first; editLook gives the copy back the saved flags and the stored pen width.
long GripEditor::replaceStored(bool eraseStored, bool editLook) {
    ItemHeader* stored = copyB.held();
    ItemHeader* edited = copyA.held();
    clearFeedback();
    drawItemHighlight(stored);
    // Either the old shape is erased here or the deletion below gets true as its last argument;
    // commitDimension, writeBackLine and writeBackContour pair the two in the same way.
    if (eraseStored) redrawItem(stored, kDrawErase, kCurveStep);
    // Taken before the deletion and the insertion, so that both, and the dimensions written back
    // after them, belong to one operation.
    newOperationSerial();
    dimensions.redraw(EditItemRedraw::SkipStored | EditItemRedraw::Erase, 0);
    // Only the selection offers grips: Undo gives the stored item back
    // selected, as it was before the edit.
    deleteItemKeepingSelection(stored->kind, itemIndex, !eraseStored);
    PropertyBlock* props = getItemPropPtr(edited);
    if (editLook && props) {
        props->flags = savedFlags;
        props->penWidth = getItemPropPtr(stored)->penWidth;
    }
    const long index = insertAndHighlight(edited);
    writeBackDimensions();
    return index;
}

// ------------------------------------------------------------------ drafting kinds

bool GripEditor::commitLine() {
    auto* line = as<LineItem>(copyA);
    // Written as a negated comparison, so a length that is not a number is refused as well as
    // zero.
    if (!(planeDistance(line->start, line->end) > 0.0)) return false;
    if (sourceKind == Kind::ContourLine) {
        writeBackContour();
        return true;
    }
    const long index = replaceStored(false, true);
    // Read after replaceStored, which has put the saved flags back. The section is recalculated at
    // the new index, as the old record is deleted by then.
    if ((line->props.flags & ItemFlag::PointSubKind1) && index >= 0)
        recalculateSection(static_cast<int>(index));
    return true;
}

bool GripEditor::commitCircle() {
    auto* arc = as<CircleItem>(copyA);
    if (gripCode == GripCode::Radius) {
        if (!(arc->radius > 0.0)) return false;
    } else {
        // The sweep has to be settled before replaceStored, since updateRadiusDimensions compares
        // the copy's kind with the stored kind to tell whether a circle was opened into an arc.
        itemKind = settleArcSweep(*arc);
    }
    replaceStored(true, true);
    return true;
}

bool GripEditor::commitText() {
    // The text box is dragged as an outline; a side of length 0 would leave the box without a
    // width or height, so it is refused before the text is touched.
    if (polylineHasSegmentOfLength(&outline, 0.0)) return false;
    auto* text = as<DBText>(copyA);
    text->box.setFromPolyline(outline);
    text->layout(true);
    replaceStored(false, false);
    return true;
}

bool GripEditor::commitPolyline() {
    auto* list = as<VertexListItem>(copyA);
    if (gripCode == GripCode::Delete) {
        if (!canDeleteVertex(*list)) return false;
        int first = -1;
        const int removed = deleteVertex(*list, vertexIndex, first);
        // The dimensions must learn of the removed run before writeBackDimensions hands them the
        // shortened list, whose later indices have moved down.
        if (removed > 0) dimensions.removeVertices(first, removed);
    }
    // Tested after the removal, which can bring equal neighbours together: A, B, A without B
    // leaves a segment of length 0.
    if (polylineHasSegmentOfLength(list, 0.0)) return false;
    if (sourceKind == Kind::Line)
        writeBackLine();
    else if (sourceKind == Kind::ContourLine)
        writeBackContour();
    else
        replaceStored(false, true);
    return true;
}

bool GripEditor::commitArcPolyline() {
    auto* list = as<VertexListItem>(copyA);
    std::vector<ArcVertex> v(static_cast<std::size_t>(std::max(list->vertexCount, 0)));
    for (int i = 0; i < list->vertexCount; ++i) getCurveVertex(list, &v[static_cast<std::size_t>(i)], i);
    // All spans are checked before the first one is fitted, so a refusal leaves the list as it
    // was. Coinciding neighbours give no chord to fit an arc to.
    for (std::size_t i = 1; i < v.size(); ++i)
        if (planeDistance(v[i - 1].point, v[i].point) <= kEps) return false;
    // Starts at 1 because each arc is stored with the vertex at its end; vertex 0 has no span
    // before it.
    for (std::size_t i = 1; i < v.size(); ++i) {
        fitArcVertex(v[i - 1], v[i]);
        setCurveVertex(list, &v[i], static_cast<int>(i));
    }
    replaceStored(true, true);
    return true;
}

bool GripEditor::commitSpline() {
    auto* list = as<VertexListItem>(copyA);
    if (gripCode == GripCode::Delete) {
        if (!canDeleteVertex(*list) || !deleteNode(*list, vertexIndex)) return false;
    }
    if (sourceKind == Kind::ContourLine)
        writeBackContour();
    else
        replaceStored(true, true);
    return true;
}

void GripEditor::commitDimension(Point2D click) {
    auto* d = as<DimensionRecord>(copyA);
    const bool accepted = settleDimensionDrag(*this, click) == DimensionSettle::Accepted;
    clearFeedback();
    if (!accepted) {
        beepTimes(2);
        return;
    }
    ItemHeader* stored = copyB.held();
    drawItemHighlight(stored);
    redrawItem(stored, kDrawErase, kCurveStep);
    newOperationSerial();
    deleteItemKeepingSelection(stored->kind, itemIndex, false);
    // Done before the insertion, so that the record is stored and drawn in its final form; a drag
    // of the text box skips it.
    if (gripCode != GripCode::TextBox) updateDimension(d, false, 0.0, 0.0, true);
    insertAndHighlight(&d->header);
}

// ------------------------------------------------------------------ proxies

void GripEditor::writeBackLine() {
    // The stored item is a line and the copy a polyline, so the deletion names Kind::Line itself
    // while the insertion goes by the copy's own kind.
    auto* polyline = as<VertexListItem>(copyA);
    const PropertyBlock* storedProps = getItemPropPtr(copyB.held());
    clearFeedback();
    drawItemHighlight(Kind::Line, itemIndex);
    newOperationSerial();
    dimensions.redraw(EditItemRedraw::SkipStored | EditItemRedraw::Erase, 0);
    deleteItemKeepingSelection(Kind::Line, itemIndex, true);
    polyline->props.flags = savedFlags;
    polyline->props.penWidth = storedProps->penWidth;
    insertAndHighlight(&polyline->header);
    writeBackDimensions();
}

void GripEditor::writeBackContour() {
    ItemHeader* proxy = copyA.held();
    const PropertyBlock* storedProps = getItemPropPtr(copyB.held());
    PropertyBlock* props = getItemPropPtr(proxy);
    // Comes first, while contour still holds its old pieces; both branches below clear them.
    recordContourChange(&contour);
    if (proxy->kind == Kind::Spline) {
        clearFeedback();
        drawItemHighlight(Kind::ContourLine, itemIndex);
        redrawItem(Kind::ContourLine, itemIndex, kDrawErase, kCurveStep);
        props->flags = savedFlags;
        newOperationSerial();
        deleteLinkedLabels(&contour.header, true);
        // The conversion fills this same record, so the old pieces have to be cleared before it
        // and not after.
        clearContourPieces(&contour);
        convertCurveToDinamic(reinterpret_cast<const VertexListItem*>(proxy), &contour);
        deleteItemKeepingSelection(Kind::ContourLine, itemIndex, false);
    } else {
        clearFeedback();
        drawItemHighlight(Kind::ContourLine, itemIndex);
        props->penWidth = storedProps->penWidth;
        clearContourPieces(&contour);
        if (proxy->kind == Kind::Line) {
            convertSegmentToDinamic(reinterpret_cast<const LineItem*>(proxy), &contour);
        } else {
            props->flags = savedFlags;
            convertPointsToDinamic(reinterpret_cast<const VertexListItem*>(proxy), &contour);
        }
        newOperationSerial();
        deleteItemKeepingSelection(Kind::ContourLine, itemIndex, true);
    }
    // An edited contour is the user's own from now on.
    contour.props.flags = (contour.props.flags & 0xffffu) | kEditedContour;
    contour.props.penWidth = kEditPenWidth;
    insertAndHighlight(&contour.header);
}

// ------------------------------------------------------------------ attached dimensions

int GripEditor::updateAttachedDimensions(const VertexListItem* list) {
    const ItemHeader* edited = copyA.held();
    if (!edited) return 0;
    switch (edited->kind) {
    case Kind::Line: {
        const auto* line = reinterpret_cast<const LineItem*>(edited);
        const Point3D ends[2] = {line->start, line->end};
        dimensions.followVertices(ends, 2);
        return 1;
    }
    case Kind::Circle:
    case Kind::Arc:
        updateRadiusDimensions();
        return 1;
    case Kind::ArcPolyline:
        updateArcPolylineDimensions();
        return 1;
    default:
        break;
    }
    if (!list) return 0;
    const std::vector<Point3D> points = GripDragState::pointsOf(*list);
    dimensions.followVertices(points.data(), static_cast<int>(points.size()));
    return 1;
}

// The radius dimensions of a circle or arc take its new radius; p3 holds
// the centre.
void GripEditor::updateRadiusDimensions() {
    const auto* arc = as<CircleItem>(copyA);
    const auto* stored = as<CircleItem>(copyB);
    const Point3D c = arc->centre;
    // A stored radius near 0 cannot be divided by; the factor 1 then leaves the dimension points
    // where they are.
    const double scale = stored->radius > kEps ? arc->radius / stored->radius : 1.0;
    const bool opened = stored->header.kind == Kind::Circle && arc->header.kind == Kind::Arc;
    for (int i = 0; i < dimensions.count(); ++i) {
        EditItemEntry& e = *dimensions.at(i);
        DimensionRecord& d = e.dimension;
        d.radius = arc->radius;
        d.p3 = c;
        d.header.ownerKind = arc->header.kind;
        const bool becomesRadius = (d.props.flags & DimensionSubKind::Radius) == 0;
        if (becomesRadius) d.props.flags = (d.props.flags & 0xffffu) | DimensionSubKind::Radius;
        if (becomesRadius && arc->header.kind == Kind::Arc) {
            // One unit from the centre towards the old end of the line.
            const double dx = d.p2.x - c.x, dy = d.p2.y - c.y, len = std::hypot(dx, dy);
            // With the centre at (0,0) and p2 at (3,4) the length is 5 and p1 becomes (0.6,0.8);
            // its height stays. A p2 at the centre gives no direction and leaves p1 alone.
            if (len > kEps) d.p1 = {c.x + dx / len, c.y + dy / len, d.p1.z};
        }
        if (gripCode == GripCode::Radius) {
            const Point3D oldP2 = d.p2;
            // From radius 10 to 15 the factor is 1.5: with the centre at (0,0), p2 moves from
            // (10,0) to (15,0), and p1 is shifted by the same 5, so the two keep their distance
            // and direction.
            d.p2 = {c.x + (d.p2.x - c.x) * scale, c.y + (d.p2.y - c.y) * scale, d.p2.z};
            d.p1.x += d.p2.x - oldP2.x;
            d.p1.y += d.p2.y - oldP2.y;
        } else if (opened) {
            Point2D p = planeOf(d.p1), on = p;
            snapToArcItem(p, *arc, on);
            d.p1 = {on.x, on.y, d.p1.z};
            // p2 is the mirror image of p1 in the centre: with p1 snapped to (5,0) about (0,0), p2
            // becomes (-5,0).
            d.p2 = {2.0 * c.x - on.x, 2.0 * c.y - on.y, d.p2.z};
        } else if (arc->header.kind == Kind::Arc) {
            for (Point3D* p : {&d.p2, &d.p4}) {
                Point2D q = planeOf(*p), on = q;
                snapToArcItem(q, *arc, on);
                p->x = on.x;
                p->y = on.y;
            }
        }
        e.flags |= EditItemFlag::Changed;
    }
}

namespace {

std::vector<ArcVertex> arcVerticesOf(const VertexListItem& list) {
    std::vector<ArcVertex> v(static_cast<std::size_t>(std::max(list.vertexCount, 0)));
    for (int i = 0; i < list.vertexCount; ++i) getCurveVertex(&list, &v[static_cast<std::size_t>(i)], i);
    return v;
}

double angleAbout(const Point3D& centre, const Point3D& p) {
    return std::atan2(p.y - centre.y, p.x - centre.x);
}

}  // namespace

// The radius dimensions of an arc polyline after a vertex drag: those on the
// span that changed its shape are fitted to its new arc; those on the run
// that moved rigidly turn or shift with it.
void GripEditor::updateArcPolylineDimensions() {
    const std::vector<ArcVertex> before = arcVerticesOf(*as<VertexListItem>(copyB));
    const std::vector<ArcVertex> after = arcVerticesOf(*as<VertexListItem>(copyA));
    const int n = static_cast<int>(after.size());
    // Spans are matched by index between the two lists, which works only while both have the same
    // number of vertices.
    if (n < 2 || static_cast<int>(before.size()) != n) return;
    const bool ctrl = isCtrlDown();
    const int grabbed = std::clamp(vertexIndex, 0, n - 1);
    // Span i runs from vertex i - 1 to i. With five vertices and vertex 2 dragged, span 2 changes
    // and spans 3 and 4 follow; with Ctrl, span 3 changes and spans 1 and 2 follow. At either end
    // of the polyline min and max keep the span within 1 to n - 1.
    const int changed = ctrl ? std::min(grabbed + 1, n - 1) : std::max(grabbed, 1);
    // The vertex whose move carries the rigid run along.
    const int carrier = ctrl ? changed - 1 : changed;
    for (int i = 0; i < dimensions.count(); ++i) {
        EditItemEntry& e = *dimensions.at(i);
        DimensionRecord& d = e.dimension;
        // Searched in the vertices from before the drag, because the dimension still lies on the
        // old arc; a negative span means that it measures none.
        const int span = measuredArcSpan(before, d);
        if (span < 0) continue;
        const bool refit = gripCode == GripCode::SpanCentre || span == changed;
        // A drag of vertex 0 without Ctrl changes span 1 alone; the rest stays in place, so
        // nothing is carried.
        const bool carried = gripCode != GripCode::SpanCentre &&
                             (ctrl ? span < changed : (span > changed && grabbed != 0));
        if (refit) {
            if (!after[static_cast<std::size_t>(span)].isArc()) continue;
            CircleItem arc;
            arcItemFromArcVertex(after[static_cast<std::size_t>(span - 1)],
                                 after[static_cast<std::size_t>(span)], arc);
            // Keeps the end above the start for a counter-clockwise arc: 350 to 10 becomes 350 to
            // 370.
            if (arc.endAngle < arc.startAngle) arc.endAngle += kFullTurnDeg;
            Point2D q = planeOf(d.p1), on = q;
            snapToArcItem(q, arc, on);
            d.radius = arc.radius;
            d.p3 = arc.centre;
            d.p2 = {on.x, on.y, d.p2.z};
            d.p4 = d.p2;
        } else if (carried) {
            const ArcVertex& oldV = before[static_cast<std::size_t>(carrier)];
            const ArcVertex& newV = after[static_cast<std::size_t>(carrier)];
            const ArcVertex& guide = after[static_cast<std::size_t>(changed)];
            if (guide.isArc()) {
                // The run turns about the centre of the changed arc by the angle that its carrier
                // vertex moved. From 179 to -179 degrees the difference is -358, the same rotation
                // as +2.
                const double turn = angleAbout(guide.centre, newV.point) - angleAbout(guide.centre, oldV.point);
                rotateDimension(d, planeOf(guide.centre), turn);
            } else {
                // A straight changed span has no centre to turn about, so the run only shifts by
                // the carrier's move.
                translateDimension(d, newV.point.x - oldV.point.x, newV.point.y - oldV.point.y);
            }
        } else {
            continue;
        }
        e.flags |= EditItemFlag::Changed;
    }
}

// ------------------------------------------------------------------ removal of vertices and nodes

bool GripEditor::canDeleteVertex(const VertexListItem& list) const {
    // A closed list counts its repeated first vertex. A free outline must keep two points when
    // open or a triangle when closed, so 3 and 5 are the least. An orthogonal one can lose two
    // vertices at once, hence 4 and 6. Splines count spans: one must stay, or three when closed.
    const int n = list.vertexCount;
    switch (list.header.kind) {
    case Kind::Polyline:
        if (savedFlags & kOrthogonalOutline) return n >= (closed ? 6 : 4);
        return n >= (closed ? 5 : 3);
    case Kind::Spline:
    case Kind::Freehand:
        return n >= (closed ? 4 : 2);
    default:
        return false;
    }
}

int GripEditor::deleteVertex(VertexListItem& list, int index, int& firstRemoved) {
    std::vector<Point3D> v = GripDragState::pointsOf(list);
    const int n = static_cast<int>(v.size());
    firstRemoved = index;
    if (index < 0 || index >= n) return 0;
    std::vector<int> gone{index};
    if (savedFlags & kOrthogonalOutline) {
        const int p = previousVertexIndex(index, &list.header);
        const int s = nextVertexIndex(index, &list.header);
        const int pp = p >= 0 ? previousVertexIndex(p, &list.header) : -1;
        const int ss = s >= 0 ? nextVertexIndex(s, &list.header) : -1;
        auto at = [&](int i) { return planeOf(v[static_cast<std::size_t>(i)]); };
        // A corner at the end of an open list has no turn, so it does not speak against a
        // right-angled neighbourhood.
        auto rightAt = [&](int in, int corner, int out) {
            return in < 0 || out < 0 || isRightTurn(cornerTurnDeg(at(in), at(corner), at(out)));
        };
        const bool allRight = p >= 0 && s >= 0 && rightAt(pp, p, index) && rightAt(p, index, s) &&
                              rightAt(index, s, ss);
        if (allRight) {
            Point2D meet;
            // The vertex is the second of an open list: it goes together with the end before it,
            // and the next vertex becomes the new end. The following case is the same at the other
            // end.
            if (pp < 0) {
                gone = {0, 1};
            } else if (ss < 0) {
                gone = {n - 2, n - 1};
            } else if (lineIntersection(at(pp), at(p), at(s), at(ss), meet)) {
                // Two vertices go and one moves, so the corners stay square. For (0,0), (4,0),
                // (4,2), (7,2), (7,5) without (4,2), the outer edges meet at (7,0): (4,0) moves
                // there, and (4,2) and (7,2) go.
                v[static_cast<std::size_t>(p)].x = meet.x;
                v[static_cast<std::size_t>(p)].y = meet.y;
                gone = {index, s};
            } else if (!lineIntersection(at(pp), at(p), at(p), at(index), meet)) {
                gone = {p};
            } else if (lineIntersection(at(index), at(s), at(s), at(ss), meet)) {
                return 0;
            } else {
                gone = {s};
            }
        }
    }
    std::sort(gone.begin(), gone.end());
    firstRemoved = gone.front();
    // Erases from the highest index down, so that the lower ones still fit.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) v.erase(v.begin() + *it);
    // A closed list repeats its first vertex at the end.
    if (closed && !v.empty()) v.back() = v.front();
    setPoints(list, v);
    return static_cast<int>(gone.size());
}

bool GripEditor::deleteNode(VertexListItem& spline, int index) {
    const int n = spline.vertexCount;
    // An open spline of n nodes has n spans and n + 1 ends, so an index equal to n is valid and
    // names the last end.
    if (n < 1 || index < 0 || index > n) return false;
    std::vector<CurveNode> nodes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) getCurveVertex(&spline, &nodes[static_cast<std::size_t>(i)], i);
    if (index == 0 || index == n) {
        // In a closed spline both indices name the joint where the last span meets the first. The
        // first span takes over the start of the last one, which is dropped: of four spans, the
        // first then runs from point 3 to point 1.
        if (closed) {
            nodes.front().start = nodes.back().start;
            nodes.front().startTangent = nodes.back().startTangent;
            nodes.pop_back();
        } else if (index == 0) {
            nodes.erase(nodes.begin());
        } else {
            nodes.pop_back();
        }
    } else {
        // The two spans at the node become one: with index 2, span 1 keeps its start and takes the
        // end of span 2, so it runs from point 1 to point 3. The tangents at the removed node go.
        CurveNode& before = nodes[static_cast<std::size_t>(index - 1)];
        before.end = nodes[static_cast<std::size_t>(index)].end;
        before.endTangent = nodes[static_cast<std::size_t>(index)].endTangent;
        nodes.erase(nodes.begin() + index);
    }
    clearVertexList(&spline);
    for (std::size_t i = 0; i < nodes.size(); ++i) setCurveVertex(&spline, &nodes[i], static_cast<int>(i));
    return true;
}
