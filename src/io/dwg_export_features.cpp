// The later families of the plan export: plateau outlines, lanes and
// crossings, roads, paths and the site boundary, section drawings, contour
// lines, block models, and the document's block definitions with their
// references.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "contours/contour_set.h"
#include "contours/pond_results.h"
#include "database/block_model_records.h"
#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "records/feature_records.h"
#include "database/item_drawing.h"
#include "database/record_access.h"
#include "geometry/element_list.h"
#include "geometry/element_ref.h"
#include "geometry/kernel/nearest_points.h"
#include "platform/value_records.h"
#include "io/dwg_export_internal.h"
#include "io/text_exports.h"
#include "plateaus/level_polyline.h"
#include "plateaus/plateau_table.h"
#include "roads/crossing_records.h"
#include "roads/lane_queries.h"
#include "roads/lane_records.h"

namespace {

// Compared against each axis on its own, in metres, by writeCurveRuns: a step larger than this in
// x, y or z alone already counts as a gap.
constexpr double kSamePoint = 1e-8;
constexpr std::uint32_t kPondLine = 0x20000;
constexpr int kLaneElements = 5;
constexpr int kLaneElementStep = 5;
constexpr double kContourSampleStep = 0.1;
constexpr double kContourSampleEnd = 1.0001;

// Member lists of a block record.
constexpr int kPointMembers = 0, kLineMembers = 1, kTextMembers = 2, kArcMembers = 3, kVertexListMembers = 4,
              kReferenceMembers = 7;

cad::EntityList& model() { return dwgExport.model; }

bool live(const ItemHeader* h) { return h && h->state > 0; }

// Writes one vertex-list member into an open block. With curveRuns a spline becomes one polyline
// for each connected run of nodes, as section drawings need; without it the whole spline is one
// polyline, as in block definitions. A kind without a case writes nothing.
void writeVertexListMember(const VertexListItem& v, cad::EntityList& list, bool curveRuns) {
    switch (v.header.kind) {
    case Kind::Polyline:
        writePolylineEntity(v, list, noElevation);
        break;
    case Kind::ArcPolyline:
        writeArcPolylineBlock(v, list);
        break;
    case Kind::Spline:
        if (curveRuns)
            writeCurveRuns(v, list);
        else
            writeSampledCurve(v, list);
        break;
    default:
        break;
    }
}

// ---- lanes and crossings

// The lines and arcs of an element list, each with its own properties.
void writeElements(const ElementList& elements, cad::EntityList& list) {
    for (int i = 0; i < elements.count(); ++i) {
        const ElementRef* e = elements.at(i);
        // Both the reference and the item it holds may be null; such an entry is passed over and
        // the rest of the list is still written.
        const ItemHeader* held = e ? e->held() : nullptr;
        if (!held) continue;
        if (held->kind == Kind::Line)
            writeExportEntity(held, list, ExportEntityCode::Line, nullptr, noElevation);
        else if (held->kind == Kind::Arc)
            writeExportEntity(held, list, ExportEntityCode::Arc, nullptr, noElevation);
    }
}

// Wraps the elements of one item in a numbered block and inserts it into model space. An empty
// element list still gives a block, only without members. The finishing call is made on both
// paths, since it also clears the block properties.
void writeElementBlock(const char* prefix, const PropertyBlock& props, const ElementList& elements) {
    cad::KitHandle block = 0;
    cad::EntityList list;
    if (beginExportBlock(block, list, prefix, props, true, false)) writeElements(elements, list);
    finishExportBlock(block, model(), props);
}

// ---- contour lines

// A smooth contour is written as a polyline whose points stand on ground
// within this share of the contour interval above or below the contour's
// level: a step along the line that drops a point may move the line across
// the slope only that far in height, so a steep stretch keeps its points
// close while a gentle curve needs few.
constexpr double kContourToleranceShare = 0.25;
// Where the ground is almost level the plan tolerance that height allows
// grows without bound: it stays within a cell of the contour grid.
constexpr double kLeastSlope = 1e-6;

// The plan tolerance of a contour's points from the slope of the contour
// grid under them: the height tolerance over the slope, at most a cell.
class ContourTolerance {
public:
    // Takes the height grid once. An axis of nx nodes has nx - 1 cells, so at least two nodes are
    // needed: 11 nodes from 0 to 100 give cells of 10. The last test also refuses an extent of
    // zero, as both cell sizes are divisors in slopeAt.
    ContourTolerance() {
        usable_ = heightGridSource(grid_) && grid_.nx > 1 && grid_.ny > 1;
        if (!usable_) return;
        dx_ = (grid_.xmax - grid_.xmin) / (grid_.nx - 1);
        dy_ = (grid_.ymax - grid_.ymin) / (grid_.ny - 1);
        usable_ = dx_ > 0.0 && dy_ > 0.0;
    }
    // 0 (keep every sample) without a usable grid or interval.
    double at(const Point3D& p, double interval) const {
        // The negated comparison also catches a NaN interval. With a tolerance of 0,
        // keepPointsBeyond drops only points that lie exactly on their chord.
        if (!usable_ || !(interval > 0.0)) return 0.0;
        const double height = kContourToleranceShare * interval;
        // With an interval of 1 the height share is 0.25. A slope of 0.1 gives 2.5 in plan; a
        // slope of 0.01 would give 25, which a grid of 10 by 10 cells cuts to 10. kLeastSlope
        // keeps the division finite on level ground.
        return std::min(height / std::max(slopeAt(p.x, p.y), kLeastSlope), std::max(dx_, dy_));
    }

private:
    // The gradient's length of the bilinear surface of the grid at (x, y).
    double slopeAt(double x, double y) const {
        // The position in cells from the grid's lower corner. Clamping gives a point outside the
        // grid the slope at the nearest edge instead of an index outside the heights.
        const double fx = std::clamp((x - grid_.xmin) / dx_, 0.0, grid_.nx - 1.0);
        const double fy = std::clamp((y - grid_.ymin) / dy_, 0.0, grid_.ny - 1.0);
        // The cell index stops at nx - 2 because the cell also reads node i + 1. On the last node
        // of 11, fx is 10, i becomes 9 and u becomes 1, which is the far edge of the last cell.
        const std::int32_t i = std::min(static_cast<std::int32_t>(fx), grid_.nx - 2);
        const std::int32_t j = std::min(static_cast<std::int32_t>(fy), grid_.ny - 2);
        const double u = fx - i, v = fy - j;
        const double z00 = grid_.height(i, j), z10 = grid_.height(i + 1, j);
        const double z01 = grid_.height(i, j + 1), z11 = grid_.height(i + 1, j + 1);
        // The rise along x on the cell's lower and upper edges, blended by v. Rises of 2 and 4 at
        // v = 0.5 across a cell of 10 give 3 / 10 = 0.3. The next line does the same along y,
        // blended by u.
        const double gx = ((z10 - z00) * (1.0 - v) + (z11 - z01) * v) / dx_;
        const double gy = ((z01 - z00) * (1.0 - u) + (z11 - z10) * u) / dy_;
        return std::hypot(gx, gy);
    }
    SiteHeightGrid grid_;
    // While this is false the cell sizes may still be 0, so at() has to test it before slopeAt
    // divides by them.
    bool usable_ = false;
    double dx_ = 0.0, dy_ = 0.0;
};

// The distance of p from the segment a-b, in plan.
double planDistanceToSegment(const Point3D& p, const Point3D& a, const Point3D& b) {
    // The point goes into the call through this argument, so it must hold p beforehand. Heights
    // play no part in the distance.
    Point2D nearest{p.x, p.y};
    return nearestPointOnSegment(a.x, a.y, b.x, b.y, nearest);
}

// Drops the points of the polyline that lie within their own tolerance of
// the chord that replaces them (the ends stay).  The spans are split at the
// point farthest beyond its tolerance, worked from an explicit stack so
// that a long line cannot exhaust the call stack.
void keepPointsBeyond(std::vector<Point3D>& points, const std::vector<double>& tolerances) {
    const std::size_t n = points.size();
    // Two points or fewer are all ends, so there is nothing to drop. Lists of different lengths
    // leave the points as they are, since each tolerance belongs to the point of the same index.
    if (n < 3 || tolerances.size() != n) return;
    std::vector<char> keep(n, 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, n - 1}};
    while (!spans.empty()) {
        // The pair is copied, not referenced, because pop_back destroys the element on the next
        // line.
        const auto [first, last] = spans.back();
        spans.pop_back();
        // Starting from 0 with a strict comparison means that a point exactly at its tolerance is
        // dropped, and that of two equally far points the first becomes the split.
        double farthest = 0.0;
        std::size_t split = 0;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double beyond = planDistanceToSegment(points[i], points[first], points[last]) - tolerances[i];
            if (beyond > farthest) {
                farthest = beyond;
                split = i;
            }
        }
        // Index 0 can stand for no split, because the search starts at first + 1 and so never
        // yields 0. The points inside such a span stay unmarked and are dropped.
        if (split == 0) continue;
        keep[split] = 1;
        // Both halves keep the split point as an end: a span 0 to 8 split at 3 gives 0 to 3 and 3
        // to 8. Each half is shorter than its parent, so the loop ends, and the order of work does
        // not change which points are kept.
        spans.push_back({first, split});
        spans.push_back({split, last});
    }
    // The kept points are moved to the front in place. The write index never passes the read
    // index, so no point is overwritten before it has been read.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) points[kept++] = points[i];
    points.resize(kept);
}

// The working 3D polyline of a contour: points gathered until a gap or a
// straight interval ends them.
struct ContourRun {
    std::vector<Point3D> points;
    // The contour, list and tolerance are borrowed and must outlive the run. The first two have to
    // be set before points are gathered, as flush uses them unchecked; a null tolerance merely
    // turns the thinning off.
    const ContourLine* contour = nullptr;
    cad::EntityList* list = nullptr;
    const ContourTolerance* tolerance = nullptr;
    double interval = 0.0;
    // Scratch space for flush, one value for each point; it is a member so that its memory is used
    // again from run to run.
    std::vector<double> tolerances;

    void flush() {
        // Flush is called at each undrawn interval and once at the end, often with nothing
        // gathered; returning here avoids a POLYLINE without vertices.
        if (points.empty()) return;
        if (contour->smooth && tolerance) {
            tolerances.clear();
            for (const Point3D& p : points) tolerances.push_back(tolerance->at(p, interval));
            keepPointsBeyond(points, tolerances);
        }
        // The contour's level goes along as the elevation too, unlike the other polylines of this
        // file that pass noElevation.
        writePolylineEntity(points.data(), static_cast<int>(points.size()), contour->props, *list,
                            contour->level);
        points.clear();
    }
};

// The point at parameter s of a piece, 0 at its start and 1 at its end, set to the given level. A
// straight piece from x = 10 to x = 20 gives x = 13 at s = 0.3; a smooth one is evaluated as a
// curve from its end points and tangents, in plan only.
Point3D contourPoint(const ContourPiece& piece, bool smooth, double s, double level) {
    if (!smooth)
        return {piece.start.x + (piece.end.x - piece.start.x) * s,
                piece.start.y + (piece.end.y - piece.start.y) * s, level};
    const CurveNode node{{piece.start.x, piece.start.y, 0.0},
                         {piece.startTangent.x, piece.startTangent.y, 0.0},
                         {piece.end.x, piece.end.y, 0.0},
                         {piece.endTangent.x, piece.endTangent.y, 0.0}};
    const Point2D p = node.pointAt(s);
    return {p.x, p.y, level};
}

// The drawn interval from s0 to s1 of a smooth piece: the points at every
// tenth of the piece after s0, up to s1.
void appendSmoothInterval(ContourRun& run, const ContourPiece& piece, double s0, double s1) {
    const double level = run.contour->level;
    // Only a new run needs its first point. In a continued run the last point of the interval
    // before already stands there, and this holds from one piece to the next as well.
    if (run.points.empty()) run.points.push_back(contourPoint(piece, true, s0, level));
    // Starts at the next full tenth after s0. From s0 = 0.37 to s1 = 0.55 the division gives 3.7,
    // truncated and raised to 4, so the samples are 0.4 and 0.5, followed by 0.55 itself.
    for (double q = kContourSampleStep * (std::trunc(s0 / kContourSampleStep) + 1); q < kContourSampleEnd;
         q += kContourSampleStep) {
        if (q > s1) q = s1;
        run.points.push_back(contourPoint(piece, true, q, level));
        // An exact comparison is enough, because a sample that passed s1 was set to s1 just above.
        // Without this break the loop would go on stepping from s1.
        if (q == s1) break;
    }
}

void writeContourPiece(ContourRun& run, const ContourPiece& piece, bool smooth) {
    // The stored count may exceed the vertices really present, so the smaller number bounds the
    // loop.
    const int n = std::min(piece.vertexCount, static_cast<int>(piece.vertices.count()));
    for (int k = 1; k < n; ++k) {
        const ContourVertex* previous = piece.vertices.elementAt(k - 1);
        const ContourVertex* here = piece.vertices.elementAt(k);
        if (!previous || !here) break;
        // The flags of a vertex tell about the interval that ends at it. The interval is left out
        // only when none of the AllSet bits is set; the flush then ends the polyline here, so that
        // no line is drawn across the gap.
        if (!(here->flags & ContourVertexFlag::AllSet)) {
            run.flush();
            continue;
        }
        if (smooth) {
            appendSmoothInterval(run, piece, previous->t, here->t);
            continue;
        }
        run.flush();
        LineItem line;
        line.start = contourPoint(piece, false, previous->t, run.contour->level);
        line.end = contourPoint(piece, false, here->t, run.contour->level);
        // The local line has only default properties, so the contour's are passed. Its level
        // reaches the drawing in the z of both ends.
        writeExportEntity(&line.header, *run.list, ExportEntityCode::Line, &run.contour->props, noElevation);
    }
}

void writeContourLine(const ContourLine& contour, const ContourTolerance& tolerance) {
    cad::KitHandle block = 0;
    cad::EntityList list;
    if (beginExportBlock(block, list, "CONTOUR", contour.props, true, false)) {
        // One run serves all pieces of the contour, so that a smooth line passing from piece to
        // piece unbroken becomes a single polyline.
        ContourRun run;
        run.contour = &contour;
        run.list = &list;
        run.tolerance = &tolerance;
        run.interval = contourInterval();
        const int pieces = std::min(contour.pieceCount, static_cast<int>(contour.pieces.count()));
        for (int i = 0; i < pieces; ++i)
            if (const ContourPiece* piece = contour.pieces.elementAt(i))
                writeContourPiece(run, *piece, contour.smooth);
        // Writes the points gathered since the last gap; without this call a smooth contour that
        // runs to its end would lose its last stretch.
        run.flush();
    }
    finishExportBlock(block, model(), contour.props);
}

// ---- sections and block models

void writeSectionDrawing(const SectionDrawingItem& section) {
    cad::KitHandle block = 0;
    cad::EntityList list;
    if (beginExportBlock(block, list, "SECTION", section.props, true, false)) {
        // Each recordsOf call overwrites n with the number of records its handle really holds, so
        // every loop has to follow its own call directly.
        int n = 0;
        const DBText* texts = recordsOf<DBText>(section.texts, section.textCount, n);
        for (int i = 0; i < n; ++i) writeTextEntities(texts[i], list);
        const LineItem* lines = recordsOf<LineItem>(section.lines, section.lineCount, n);
        const bool ponds = pondsShown();
        // Lines carrying the pond flag are left out while ponds are hidden; the lines without it
        // are written in either case.
        for (int i = 0; i < n; ++i)
            if (ponds || !(lines[i].props.flags & kPondLine)) writeLineRecord(lines[i], list, nullptr);
        const VertexListItem* curves = recordsOf<VertexListItem>(section.curves, section.curveCount, n);
        for (int i = 0; i < n; ++i) writeVertexListMember(curves[i], list, true);
    }
    finishExportBlock(block, model(), section.props);
}

// Two property blocks are in use: props2 for the block and its insert, props for the outline and
// the lines inside it.
void writeBlockModel(const BlockModelItem& m) {
    cad::KitHandle block = 0;
    cad::EntityList list;
    if (beginExportBlock(block, list, "HOUSE", m.props2, true, false)) {
        int n = 0;
        const Point3D* nodes = recordsOf<Point3D>(m.nodes, m.nodeCount, n);
        writePolylineEntity(nodes, n, m.props, list, noElevation);
        const BlockModelLine* parts = recordsOf<BlockModelLine>(m.lines, m.lineCount, n);
        // One line is filled again for each part. Only its ends are set, so the model's properties
        // must be passed with it.
        LineItem line;
        for (int i = 0; i < n; ++i) {
            line.start = parts[i].start;
            line.end = parts[i].end;
            writeLineRecord(line, list, &m.props);
        }
    }
    finishExportBlock(block, model(), m.props2);
}

// ---- block definitions

cad::KitHandle documentBlockHandle(const char* name) {
    // A lookup with find, so that asking for an unknown name does not add an entry; the result is
    // then 0.
    auto it = dwgExport.documentBlocks.find(name);
    return it == dwgExport.documentBlocks.end() ? 0 : it->second;
}

std::string blockNameOf(const char* bytes, std::size_t size) {
    // The name field has a fixed size and may be filled to its last byte without a terminator, so
    // the length is sought only within the field.
    return std::string(bytes, strnlen(bytes, size));
}

// Writes lines, arcs, texts, vertex lists and nested references, in this order. The point list is
// not written; here it serves blockPropertiesByName alone.
void writeBlockMembers(const BlockItem& b, cad::EntityList& list) {
    int n = 0;
    const LineItem* lines = recordsOf<LineItem>(b.lists[kLineMembers].members, b.lists[kLineMembers].count, n);
    for (int i = 0; i < n; ++i) writeLineRecord(lines[i], list, nullptr);
    const CircleItem* arcs = recordsOf<CircleItem>(b.lists[kArcMembers].members, b.lists[kArcMembers].count, n);
    for (int i = 0; i < n; ++i) writeArcRecord(arcs[i], list, false);
    const DBText* texts = recordsOf<DBText>(b.lists[kTextMembers].members, b.lists[kTextMembers].count, n);
    for (int i = 0; i < n; ++i) writeTextEntities(texts[i], list);
    const VertexListItem* vertexLists = recordsOf<VertexListItem>(b.lists[kVertexListMembers].members,
                                                                  b.lists[kVertexListMembers].count, n);
    for (int i = 0; i < n; ++i) writeVertexListMember(vertexLists[i], list, false);
    const BlockReferenceItem* references = recordsOf<BlockReferenceItem>(b.lists[kReferenceMembers].members,
                                                                         b.lists[kReferenceMembers].count, n);
    for (int i = 0; i < n; ++i) {
        PropertyBlock p;
        // A nested reference takes the properties of the block it names, by the same rule as a
        // reference in model space, and not those of the block around it.
        blockPropertiesByName(p, blockNameOf(references[i].blockName, BlockReferenceNameBytes).c_str());
        writeExportEntity(&references[i].header, list, ExportEntityCode::BlockInsert, &p, noElevation);
    }
}

template <class T>
const PropertyBlock* firstMemberProperties(const BlockItem& b, int list) {
    // The result points into the block's own member buffer, so blockPropertiesByName copies the
    // properties at once instead of keeping the pointer. An empty list gives null, which sends the
    // search on to the next list.
    int n = 0;
    const T* records = recordsOf<T>(b.lists[list].members, b.lists[list].count, n);
    return n > 0 ? &records[0].props : nullptr;
}

}  // namespace

void exportPlateauOutlines() {
    const int records = plateauRecordCount();
    for (int i = 0; i < records; ++i) {
        stepExportProgress();
        for (int j = 0; j < plateauOutlineCount(i); ++j) {
            LevelPolyline outline;  // a flat copy: it owns nothing
            if (!getPlateauOutline(i, j, outline)) continue;
            // The outline's kind may be negative; its absolute value is the kind under which the
            // source item is looked up for its properties.
            const ItemKind kind = std::abs(outline.kind);
            PropertyBlock p;
            getItemProperties(p, kind, findItemByKey(kind, outline.tag, false));
            int n = 0;
            const Point3D* points = recordsOf<Point3D>(outline.points, outline.count, n);
            writePolylineEntity(points, n, p, model(), outline.level);
        }
    }
}

void exportLanes() {
    const KeyedRecordTable& table = currentDocument->lanes;
    for (int i = 0; i < table.count; ++i) {
        // Stepped before the checks, so that records passed over count towards the progress as
        // well.
        stepExportProgress();
        const DBLane* lane = keyedTableRecord<DBLane>(table, i);
        if (!lane || !live(&lane->header)) continue;
        // A lane without segments keeps its own properties.
        const DBLaneSegment* first = lane->segments.size() > 0 ? lane->segments.elementAt(0) : nullptr;
        const PropertyBlock& p = first ? first->props : lane->props;
        ElementList elements(kLaneElements, kLaneElementStep);
        for (int k = 0; k < lane->segments.size(); ++k) {
            const DBLaneSegment* segment = lane->segments.elementAt(k);
            // The first segment that is missing or cannot be converted ends the lane. What the
            // segments before it added is still written.
            if (!segment || !laneToOutlineElements(*segment, elements, false)) break;
        }
        writeElementBlock("LANE", p, elements);
    }
}

void exportCrossingItems() {
    const KeyedRecordTable& table = currentDocument->crossings;
    for (int i = 0; i < table.count; ++i) {
        stepExportProgress();
        const DBCrossing* crossing = keyedTableRecord<DBCrossing>(table, i);
        if (!crossing || !live(&crossing->header)) continue;
        ElementList elements(kLaneElements, kLaneElementStep);
        crossing->exportCrossings(elements, false);
        writeElementBlock("CROSSING", crossing->props, elements);
    }
}

void exportFeatureOutlines() {
    const DocumentRecord* d = currentDocument;
    const std::pair<ItemKind, int> tables[] = {{Kind::Road, d->roads.count},
                                               {Kind::Path, d->paths.count},
                                               {Kind::SiteBoundary, d->boundaries.count}};
    for (const auto& [kind, count] : tables)
        for (int i = 0; i < count; ++i) {
            stepExportProgress();
            const ItemHeader* h = itemRecordPtr(kind, i);
            FeatureOutlineRef outline;
            // The tests depend on their order: live rejects a null pointer before the kind is
            // read, and outline.props is used below only after featureOutlineOf has succeeded.
            if (!live(h) || h->kind != kind || !featureOutlineOf(h, outline)) continue;
            int n = 0;
            const Point3D* nodes = recordsOf<Point3D>(outline.nodes, outline.count, n);
            writePolylineEntity(nodes, n, *outline.props, model(), noElevation);
        }
}

void exportSectionDrawings() {
    for (int i = 0; i < currentDocument->sectionDrawings.count; ++i) {
        stepExportProgress();
        const ItemHeader* h = itemRecordPtr(Kind::SectionDrawing, i);
        if (live(h)) writeSectionDrawing(*reinterpret_cast<const SectionDrawingItem*>(h));
    }
}

void exportContourLines() {
    // The table stays locked while record pointers into it are in use. The function has no return
    // between this call and the unlock, and any added later must release the lock first.
    lockKindTable(Kind::ContourLine);
    // Built once for all contours, because its constructor obtains the height grid.
    const ContourTolerance tolerance;
    for (int i = 0; i < currentDocument->contours.count; ++i) {
        stepExportProgress();
        const ItemHeader* h = itemRecordPtr(Kind::ContourLine, i);
        if (live(h)) writeContourLine(*reinterpret_cast<const ContourLine*>(h), tolerance);
    }
    unlockKindTable(Kind::ContourLine);
}

void exportBlockModels() {
    for (int i = 0; i < currentDocument->blockModels.count; ++i) {
        stepExportProgress();
        const ItemHeader* h = itemRecordPtr(Kind::BlockModel, i);
        if (live(h)) writeBlockModel(*reinterpret_cast<const BlockModelItem*>(h));
    }
}

void exportBlockDefinitions() {
    const int count = currentDocument->blocks.count;
    // Both passes below choose their blocks through this one test, so a block is skipped in both
    // or in neither.
    auto blockAt = [](int i) -> const BlockItem* {
        const ItemHeader* h = itemRecordPtr(Kind::Block, i);
        return live(h) ? reinterpret_cast<const BlockItem*>(h) : nullptr;
    };
    // Every header first, so that references between blocks find theirs.
    for (int i = 0; i < count; ++i) {
        stepExportProgress();
        const BlockItem* b = blockAt(i);
        if (!b) continue;
        const std::string name = blockNameOf(b->name, BlockNameBytes);
        PropertyBlock p;
        blockPropertiesByName(p, name.c_str());
        cad::KitHandle handle = 0;
        cad::EntityList unused;
        // A header that could not be added gets no entry, so the second pass finds handle 0 and
        // leaves that block out. For a name met twice, emplace keeps the first handle.
        if (beginExportBlock(handle, unused, name, p, false, false))
            dwgExport.documentBlocks.emplace(name, handle);
    }
    // The members of each block, with the block's own properties for
    // BYBLOCK, relative to the block's base point: the references place them.
    const Point2D origin = dwgExport.origin;
    // toUnits adds the origin to every position, and the reference's insertion point already
    // brings it in. With an origin of 1000, a member at 2 and an insertion at 50, in metres and
    // unscaled, the member lands at 1052; without the reset the origin would be added twice,
    // giving 2052.
    dwgExport.origin = Point2D{};
    for (int i = 0; i < count; ++i) {
        const BlockItem* b = blockAt(i);
        if (!b) continue;
        const std::string name = blockNameOf(b->name, BlockNameBytes);
        cad::EntityList list;
        const cad::KitHandle handle = documentBlockHandle(name.c_str());
        if (handle == 0 || !cad::entityList(dwgExport.drawing, handle, list)) continue;
        PropertyBlock p;
        blockPropertiesByName(p, name.c_str());
        // Set before the members are written, since these two values decide which of them match
        // the block and take BYBLOCK.
        dwgExport.blockPen = p.colour;
        dwgExport.blockLineStyle = p.lineStyle;
        writeBlockMembers(*b, list);
        // Only the end mark is written, not finishExportBlock, which would also insert the block
        // into model space; the document's references do the placing.
        writePreparedEntity(cad::EntityData{}, list, ExportEntityCode::EndBlock, p);
    }
    // The references exported afterwards are positions in model space and need the origin again.
    dwgExport.origin = origin;
    // A block whose members could not be written still ended here.
    dwgExport.blockPen = -1;
    dwgExport.blockLineStyle = -1;
}

// Must run after exportBlockDefinitions, which fills the table of handles that fillBlockInsert
// searches.
void exportBlockReferences() {
    for (int i = 0; i < currentDocument->blockReferences.count; ++i) {
        const ItemHeader* h = itemRecordPtr(Kind::BlockReference, i);
        if (!live(h)) continue;
        const auto& reference = *reinterpret_cast<const BlockReferenceItem*>(h);
        PropertyBlock p;
        blockPropertiesByName(p, blockNameOf(reference.blockName, BlockReferenceNameBytes).c_str());
        writeExportEntity(h, model(), ExportEntityCode::BlockInsert, &p, noElevation);
    }
}

void writeCurveRuns(const VertexListItem& curve, cad::EntityList& list) {
    int n = 0;
    const CurveNode* nodes = recordsOf<CurveNode>(curve.vertices, curve.vertexCount, n);
    int runStart = 0;
    // Runs one step past the last node so that the final run is closed by the same code. With five
    // nodes and a gap before node 3, the step k = 3 writes nodes 0 to 2 and k = 5 writes nodes 3
    // and 4. Without nodes nothing is written.
    for (int k = 1; k <= n; ++k) {
        // The test k < n comes first, because nodes[n] does not exist on the closing step.
        const bool gap = k < n && (std::fabs(nodes[k].start.x - nodes[k - 1].end.x) > kSamePoint ||
                                   std::fabs(nodes[k].start.y - nodes[k - 1].end.y) > kSamePoint ||
                                   std::fabs(nodes[k].start.z - nodes[k - 1].end.z) > kSamePoint);
        if (k < n && !gap) continue;
        writeSampledCurve(nodes + runStart, k - runStart, curve.props, list);
        runStart = k;
    }
}

void blockPropertiesByName(PropertyBlock& out, const char* name) {
    // Set before the lookup, so that an unknown name, or a block holding nothing but references,
    // gives the empty properties instead of leaving the caller's values.
    out = emptyPropertyBlock();
    const BlockItem* b = findBlockByName(name);
    if (!b) return;
    // The first list with a record decides, in the order points, lines, texts, arcs, vertex lists.
    // A block with one text and ten arcs therefore takes the text's properties.
    const PropertyBlock* found = firstMemberProperties<PointItem>(*b, kPointMembers);
    if (!found) found = firstMemberProperties<LineItem>(*b, kLineMembers);
    if (!found) found = firstMemberProperties<DBText>(*b, kTextMembers);
    if (!found) found = firstMemberProperties<CircleItem>(*b, kArcMembers);
    if (!found) found = firstMemberProperties<VertexListItem>(*b, kVertexListMembers);
    if (found) out = *found;
}

void fillBlockInsert(cad::EntityData& data, const BlockReferenceItem& reference) {
    // The insertion point is a position and receives the origin; the spacings below are plain
    // lengths and do not. The rotation is held in degrees and written in radians.
    data.point[0] = toUnits(reference.insertion);
    data.real[1] = reference.scaleX;
    data.real[2] = reference.scaleY;
    data.real[3] = reference.scaleZ;
    data.angle[0] = reference.rotation * kDegToRad;
    data.flag[0] = reference.copiesX;
    data.flag[1] = reference.copiesY;
    data.real[4] = toUnits(reference.spacingX);
    data.real[5] = toUnits(reference.spacingY);
    // Stays 0 when the block has no header in the drawing.
    data.block = documentBlockHandle(blockNameOf(reference.blockName, BlockReferenceNameBytes).c_str());
}
