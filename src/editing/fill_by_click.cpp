// The boundary segments of the drawing for the fill by click: every live,
// visible item that can bound an area, turned into straight segments and
// merged into the boundary graph, with progress and the cancel poll.
#include "editing/fill_by_click.h"

#include <cmath>
#include <numbers>

#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/layers.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "records/vertex_lists.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "tools/input_wcontrol.h"

namespace {

// Times kCircleChords this must stay 360: circleChords steps by this angle but counts its chords
// by the other constant, so changing one alone gives a long closing chord or runs past the start.
constexpr double kChordStepDeg = 10.0;
constexpr int kCircleChords = 36;
// An arc whose end angle lies closer than this to its start is a circle.
constexpr double kFullArcBelowDeg = 0.5;
constexpr int kSplineChords = 20;
// A step this close to the end angle is the end: no sliver chord after it.
constexpr double kAngleSlackDeg = 1e-6;

Point2D plan(const Point3D& p) { return Point2D{p.x, p.y}; }

Point2D onCircle(Point2D centre, double radius, double angleDeg) {
    const double a = angleDeg * std::numbers::pi / 180.0;
    return Point2D{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}

// In (-180, 180], as atan2 gives it; the negative half needs no mending, because sweepDeg folds
// the difference and onCircle takes any angle.
double angleDegOf(Point2D centre, Point2D p) {
    return std::atan2(p.y - centre.y, p.x - centre.x) * 180.0 / std::numbers::pi;
}

// The counter-clockwise sweep from start to end, in (0, 360].
double sweepDeg(double startDeg, double endDeg) {
    // fmod keeps the sign of its first operand, so 350 to 10 gives -340 and then 20, while 10 to
    // 350 stays 340. Equal angles give 0 and so a full turn of 360.
    double sweep = std::fmod(endDeg - startDeg, 360.0);
    if (sweep <= 0.0) sweep += 360.0;
    return sweep;
}

template <class T>
bool isLive(const T& item) {
    return item.header.state > 0 && isItemVisible(&item.props);
}

// One walk over the tables: the graph, the progress count and why it
// stopped early.
class ClickFillWalk {
public:
    ClickFillWalk(VertexListItem& nodes, VertexListItem& edges, int total)
        : graph_(nodes, edges), total_(total) {}

    // Both stop flags are sticky: once either is set, poll and segment do nothing more, so the
    // loops can unwind without passing an error code up.
    bool going() const { return !cancelled_ && !full_; }
    bool cancelled() const { return cancelled_; }
    bool full() const { return full_; }
    void dropGraph() { graph_.clear(); }

    // The cancel poll before each piece of work; false once cancelled.
    bool poll() {
        if (!going()) return false;
        if (checkCancel(total_, ++polls_) == kPollCancel) cancelled_ = true;
        return going();
    }
    void segment(Point2D a, Point2D b) {
        if (going() && !graph_.add(a, b)) full_ = true;
    }
    // Chords counter-clockwise from `from` (at startDeg) over the sweep, in
    // 10-degree steps, the last one ending at `to`.
    void arcChords(Point2D centre, double radius, double startDeg, double sweep, Point2D from, Point2D to) {
        Point2D previous = from;
        // A sweep of 25 degrees gives chords to 10 and 20 and a last one of 5. A sweep of 20 gives
        // one step here, since the step at 20 already counts as the end, and a last chord of 10.
        for (int k = 1; k * kChordStepDeg < sweep - kAngleSlackDeg; ++k) {
            const Point2D next = onCircle(centre, radius, startDeg + k * kChordStepDeg);
            segment(previous, next);
            previous = next;
        }
        // Ends on the caller's point, not on a computed one: in an arc polyline this is a stored
        // vertex, so the neighbouring span meets it at exactly the same coordinates.
        segment(previous, to);
    }
    void circleChords(Point2D centre, double radius) {
        const Point2D first = onCircle(centre, radius, 0.0);
        Point2D previous = first;
        // Makes 35 chords, from angle 0 to 350; the closing chord below reuses the first point,
        // because the cosine and sine of 360 degrees need not give exactly the same coordinates.
        for (int k = 1; k < kCircleChords; ++k) {
            const Point2D next = onCircle(centre, radius, k * kChordStepDeg);
            segment(previous, next);
            previous = next;
        }
        segment(previous, first);
    }
    void splineChords(const CurveNode& node) {
        Point2D previous = plan(node.start);
        // The parameter runs from 0.05 to 0.95 in steps of 0.05; the two ends come from the stored
        // points, so rounding opens no gap between neighbouring nodes.
        for (int k = 1; k < kSplineChords; ++k) {
            const Point2D next = node.pointAt(k / static_cast<double>(kSplineChords));
            segment(previous, next);
            previous = next;
        }
        segment(previous, plan(node.end));
    }

private:
    BoundaryGraphBuilder graph_;
    int total_;
    int polls_ = 0;
    bool cancelled_ = false;
    bool full_ = false;
};

// ---- The progress total ----------------------------------------------------------

bool isCurveList(ItemKind kind) {
    return kind == Kind::Polyline || kind == Kind::ArcPolyline || kind == Kind::Spline ||
           kind == Kind::Freehand;
}

int sectionWork(const SectionDrawingItem& section) {
    int work = section.lineCount;
    for (int i = 0; i < section.curveCount; ++i) {
        const VertexListItem* curve = storedRecordAt<VertexListItem>(section.curves, section.curveCount, i);
        if (!curve) break;
        if (curve->header.kind == Kind::Spline) work += curve->vertexCount;
    }
    return work;
}

int progressTotal(const DocumentRecord& doc) {
    int total = doc.lines.count + doc.circles.count + doc.roads.count + doc.paths.count +
                doc.blockModels.count + doc.plateaus.count + doc.housePlots.count + doc.sectionDrawings.count;
    // The vertex list table is not counted by its records but by the vertices of its live curves,
    // as its walk polls per vertex or node.
    for (int i = 0; i < doc.vertexLists.count; ++i) {
        const VertexListItem* item = tableRecord<VertexListItem>(doc.vertexLists, i);
        if (!item) break;
        if (isCurveList(item->header.kind) && isLive(*item)) total += item->vertexCount;
    }
    for (int i = 0; i < doc.sectionDrawings.count; ++i) {
        const SectionDrawingItem* section = tableRecord<SectionDrawingItem>(doc.sectionDrawings, i);
        if (!section) break;
        if (isLive(*section)) total += sectionWork(*section);
    }
    return total;
}

// ---- The tables ------------------------------------------------------------------

void addLines(ClickFillWalk& walk, const DocumentRecord& doc) {
    // The poll stands after the bound in the condition, so it runs once for each record, live or
    // not, and not once more at the end.
    for (int i = 0; i < doc.lines.count && walk.poll(); ++i) {
        const LineItem* line = tableRecord<LineItem>(doc.lines, i);
        if (!line) break;
        if (isLive(*line)) walk.segment(plan(line->start), plan(line->end));
    }
}

void addCircleOrArc(ClickFillWalk& walk, const CircleItem& item) {
    const Point2D centre = plan(item.centre);
    // An arc from 90 to 90.3 is taken as a circle, but one from 0 to 360 is not: it goes on as an
    // arc whose sweep sweepDeg makes 360, which closes as well.
    if (item.header.kind == Kind::Circle || std::fabs(item.endAngle - item.startAngle) < kFullArcBelowDeg) {
        walk.circleChords(centre, item.radius);
        return;
    }
    if (item.header.kind != Kind::Arc) return;
    walk.arcChords(centre, item.radius, item.startAngle, sweepDeg(item.startAngle, item.endAngle),
                   onCircle(centre, item.radius, item.startAngle),
                   onCircle(centre, item.radius, item.endAngle));
}

void addCirclesAndArcs(ClickFillWalk& walk, const DocumentRecord& doc) {
    for (int i = 0; i < doc.circles.count && walk.poll(); ++i) {
        const CircleItem* item = tableRecord<CircleItem>(doc.circles, i);
        if (!item) break;
        if (isLive(*item)) addCircleOrArc(walk, *item);
    }
}

// A closed list repeats its first vertex at its end, so the last pass draws the closing side and
// none has to be added. A list of n vertices gives n - 1 segments.
void addPolyline(ClickFillWalk& walk, const VertexListItem& item) {
    Point3D previous{};
    getCurveVertex(&item, &previous, 0);
    for (int k = 1; k < item.vertexCount && walk.poll(); ++k) {
        Point3D p{};
        getCurveVertex(&item, &p, k);
        walk.segment(plan(previous), plan(p));
        previous = p;
    }
}

// The span from the previous vertex to v: straight, or 10-degree chords of
// its arc, counter-clockwise from v's point to the previous one when the
// turn sign is not negative, the other way when it is.
void addArcSpan(ClickFillWalk& walk, const ArcVertex& previous, const ArcVertex& v) {
    const Point2D from = plan(previous.point), to = plan(v.point);
    // A radius of 0 or less marks a straight span; its centre and turn are not looked at.
    if (v.radius <= 0.0) {
        walk.segment(from, to);
        return;
    }
    // The arc belongs to v, the vertex at its end. arcChords runs only counter-clockwise, so the
    // ends are swapped instead of the sweep being negated: with v at 0 degrees, the previous
    // vertex at 90 and a turn of 1, it starts at v and sweeps 90.
    const Point2D centre = plan(v.centre);
    const Point2D start = v.turn >= 0.0 ? to : from, end = v.turn >= 0.0 ? from : to;
    const double startDeg = angleDegOf(centre, start);
    walk.arcChords(centre, v.radius, startDeg, sweepDeg(startDeg, angleDegOf(centre, end)), start, end);
}

void addArcPolyline(ClickFillWalk& walk, const VertexListItem& item) {
    ArcVertex previous{};
    getCurveVertex(&item, &previous, 0);
    for (int k = 1; k < item.vertexCount && walk.poll(); ++k) {
        ArcVertex v{};
        getCurveVertex(&item, &v, k);
        addArcSpan(walk, previous, v);
        previous = v;
    }
}

void addSpline(ClickFillWalk& walk, const VertexListItem& item) {
    // Starts at 0, unlike the polylines: each node is a whole span with its own start and end, so
    // one node alone already draws a curve.
    for (int k = 0; k < item.vertexCount && walk.poll(); ++k) {
        CurveNode node{};
        getCurveVertex(&item, &node, k);
        walk.splineChords(node);
    }
}

void addVertexLists(ClickFillWalk& walk, const DocumentRecord& doc) {
    for (int i = 0; i < doc.vertexLists.count && walk.going(); ++i) {
        const VertexListItem* item = tableRecord<VertexListItem>(doc.vertexLists, i);
        if (!item) break;
        if (!isLive(*item)) continue;
        switch (item->header.kind) {
        case Kind::Polyline:
            addPolyline(walk, *item);
            break;
        case Kind::ArcPolyline:
            addArcPolyline(walk, *item);
            break;
        case Kind::Spline:
        case Kind::Freehand:
            addSpline(walk, *item);
            break;
        default:
            break;
        }
    }
}

// Each line of the drawing, and one chord per node of its spline members.
void addSection(ClickFillWalk& walk, const SectionDrawingItem& section) {
    for (int i = 0; i < section.lineCount && walk.poll(); ++i) {
        const LineItem* line = storedRecordAt<LineItem>(section.lines, section.lineCount, i);
        if (!line) break;
        walk.segment(plan(line->start), plan(line->end));
    }
    for (int i = 0; i < section.curveCount && walk.going(); ++i) {
        const VertexListItem* curve = storedRecordAt<VertexListItem>(section.curves, section.curveCount, i);
        if (!curve) break;
        // The kind is tested first, so other curves cost no poll. After a cancel the continue
        // leads to the loop condition, which ends the loop.
        if (curve->header.kind != Kind::Spline || !walk.poll()) continue;
        for (int k = 0; k < curve->vertexCount; ++k) {
            CurveNode node{};
            getCurveVertex(curve, &node, k);
            walk.segment(plan(node.start), plan(node.end));
        }
    }
}

void addSections(ClickFillWalk& walk, const DocumentRecord& doc) {
    for (int i = 0; i < doc.sectionDrawings.count && walk.poll(); ++i) {
        const SectionDrawingItem* section = tableRecord<SectionDrawingItem>(doc.sectionDrawings, i);
        if (!section) break;
        if (isLive(*section)) addSection(walk, *section);
    }
}

// Consecutive outline nodes, node 1 to the last, of every live feature of
// the table.
template <class T>
void addOutlines(ClickFillWalk& walk, const RecordTable& table, void (*nodeAt)(const T*, Point3D&, int)) {
    // nodeAt is the feature's own node reader, and T must offer header, props and nodeCount. A
    // further outlined feature needs one more call in addAllTables, besides its share in
    // progressTotal.
    for (int i = 0; i < table.count && walk.going(); ++i) {
        const T* item = tableRecord<T>(table, i);
        if (!item) break;
        if (!isLive(*item)) continue;
        Point3D previous{};
        nodeAt(item, previous, 0);
        for (int k = 1; k < item->nodeCount && walk.poll(); ++k) {
            Point3D p{};
            nodeAt(item, p, k);
            walk.segment(plan(previous), plan(p));
            previous = p;
        }
    }
}

void addAllTables(ClickFillWalk& walk, const DocumentRecord& doc) {
    // No stop test is needed between the calls, as each function checks the walk before its first
    // record and returns at once when it has stopped.
    addLines(walk, doc);
    addCirclesAndArcs(walk, doc);
    addVertexLists(walk, doc);
    addSections(walk, doc);
    addOutlines<RoadItem>(walk, doc.roads, getRoadNode);
    addOutlines<PathItem>(walk, doc.paths, getPathNode);
    addOutlines<BlockModelItem>(walk, doc.blockModels, getBlockModelNode);
    addOutlines<PlateauItem>(walk, doc.plateaus, getPlateauNode);
    addOutlines<HousePlotItem>(walk, doc.housePlots, getHousePlotNode);
}

}  // namespace

bool fillAreaByClick(VertexListItem& nodes, VertexListItem& edges) {
    const DocumentRecord* doc = currentDocument;
    // Left before the progress display starts, so the begin below has its matching end.
    if (!doc) return false;
    inputBarBeginProgress();
    bool complete = false;
    {
        ClickFillWalk walk(nodes, edges, progressTotal(*doc));
        addAllTables(walk, *doc);
        if (walk.full()) walk.dropGraph();
        // Still false after dropGraph, which empties the graph but leaves the full flag set.
        complete = walk.going();
    }
    inputBarEndProgress();
    inputBarClearPrompt();
    return complete;
}
