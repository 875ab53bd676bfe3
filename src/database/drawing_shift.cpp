/*
 * Finds a reference point for the drawing and moves the whole drawing in plan. The centroid
 * samples groups of items in order of preference and goes on to the next group when nothing has
 * been found so far. The shift moves the item tables first, then the data that keeps coordinates
 * outside them: change lists, contour sets, the raster template and the terrain. Both work on the
 * current document, and the view windows move along so that the same part stays in sight.
 */
#include "database/drawing_shift.h"

#include <algorithm>
#include <cmath>

#include "contours/contour_set.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/table_walk.h"
#include "records/vertex_lists.h"
#include "geometry/composite_transforms.h"
#include "database/template_image.h"
#include "geometry/item_transforms.h"
#include "database/view_mapping.h"
#include "roads/lane_box_index.h"
#include "roads/lane_records.h"
#include "terrain/terrain_model.h"

namespace {

// A point counts as marked when it has at least one of these bits.
constexpr std::uint32_t kMarkedPoint = 0x10000 | 0x20000 | 0x40000;

// Incremental mean of the sampled positions.
struct Mean {
    double x = 0.0, y = 0.0;
    long n = 0;
    void add(double px, double py) {
        // Weights the old mean by n / (n + 1). The values 2, 4 and 9 give 2, then 3, then 5, with
        // no large sum building up. n is raised last because both coordinates need the old count.
        const double k = static_cast<double>(n) / (n + 1);
        x = x * k + px / (n + 1);
        y = y * k + py / (n + 1);
        ++n;
    }
    void add(const Point3D& p) { add(p.x, p.y); }
    // A null handle adds nothing, so features without an outline do not affect the mean.
    void addList(Handle h, int count) {
        const Point3D* p = h ? handleData<Point3D>(h) : nullptr;
        for (int i = 0; p && i < count; ++i) add(p[i]);
    }
};

bool live(const ItemHeader& h) { return h.state >= 1; }

// The first point of the first piece and the end point of every piece.
void sampleContour(Mean& m, ContourLine& line) {
    // The count is limited to what the list has room for. A contour of three pieces adds four
    // positions: one start and three ends.
    const int n = std::min(line.pieceCount, line.pieces._limit);
    const ContourPiece* pieces = line.pieces.lock();
    for (int i = 0; pieces && i < n; ++i) {
        if (i == 0) m.add(pieces[0].start.x, pieces[0].start.y);
        m.add(pieces[i].end.x, pieces[i].end.y);
    }
    line.pieces.unlock();
}

// The world window and the plan view keep showing the same part of the
// drawing.
void shiftViewWindows(DocumentRecord* doc, double dx, double dy) {
    doc->worldWindow[0] += dx, doc->worldWindow[1] += dy;
    doc->worldWindow[2] += dx, doc->worldWindow[3] += dy;
    ViewWindow& v = documentViews(doc)->forMode(2);
    v.shiftX += dx, v.shiftY += dy;
    // The previous shift moves too, or it would still refer to the drawing's old place.
    v.prevShiftX += dx, v.prevShiftY += dy;
}

// These lists hold whole records of their own, which the table walk in shiftDrawing does not
// reach.
void shiftChangeLists(DocumentRecord* doc, double dx, double dy) {
    const int nc = std::min(doc->changedContours.count(), doc->changedContours._limit);
    ContourLine* contours = doc->changedContours.lock();
    for (int i = 0; contours && i < nc; ++i) translateContourLine(contours[i], dx, dy);
    doc->changedContours.unlock();
    const int np = std::min(doc->changedPoints.count(), doc->changedPoints._limit);
    PointItem* points = doc->changedPoints.lock();
    for (int i = 0; points && i < np; ++i) points[i].position.x += dx, points[i].position.y += dy;
    doc->changedPoints.unlock();
}

void sampleDraftingItems(Mean& m) {
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        // The origin marker is no item of the drawing: where the drawing lies
        // far from the origin, it would pull the mean half way back there.
        const auto& p = recordAs<PointItem>(h);
        if (live(h) && !(p.props.flags & (kMarkedPoint | ItemFlag::OriginPoint))) m.add(p.position);
    });
    forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int) {
        if (!live(h)) return;
        m.add(recordAs<LineItem>(h).start);
        m.add(recordAs<LineItem>(h).end);
    });
    forEachRecord(ItemTable::Circles, [&](ItemHeader& h, int) {
        if (live(h)) m.add(recordAs<CircleItem>(h).centre);
    });
    forEachRecord(ItemTable::VertexLists, [&](ItemHeader& h, int) {
        if (!live(h)) return;
        const auto& v = recordAs<VertexListItem>(h);
        if (!v.vertices) return;
        for (int i = 0; i < v.vertexCount; ++i) {
            // The kind decides the element type behind the handle, so it must be tested before the
            // data is read. A polyline vertex adds one position, an arc vertex three and a curve
            // node two; other kinds add none.
            if (h.kind == Kind::Polyline) {
                m.add(handleData<Point3D>(v.vertices)[i]);
            } else if (h.kind == Kind::ArcPolyline) {
                const ArcVertex& a = handleData<ArcVertex>(v.vertices)[i];
                m.add(a.centre);
                m.add(a.point);
                m.add(a.directionPoint);
            } else if (h.kind == Kind::Spline || h.kind == Kind::Freehand) {
                const CurveNode& c = handleData<CurveNode>(v.vertices)[i];
                m.add(c.start);
                m.add(c.end);
            }
        }
    });
    forEachRecord(ItemTable::Hatches, [&](ItemHeader& h, int) {
        if (live(h)) m.addList(recordAs<HatchItem>(h).outline, recordAs<HatchItem>(h).outlineCount);
    });
}

}  // namespace

// A site boundary with 4 nodes beside 500 lines gives the mean of the 4 nodes, because the later
// groups are sampled only while the count is still zero.
void computeDrawingCentroid(Point2D& out) {
    Mean m;
    forEachRecord(ItemTable::Boundaries, [&](ItemHeader& h, int) {
        if (live(h) && h.kind == Kind::SiteBoundary)
            m.addList(recordAs<BoundaryItem>(h).nodes, recordAs<BoundaryItem>(h).nodeCount);
    });
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        if (live(h) && (recordAs<PointItem>(h).props.flags & kMarkedPoint))
            m.add(recordAs<PointItem>(h).position);
    });
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        if (live(h)) sampleContour(m, recordAs<ContourLine>(h));
    });
    if (m.n == 0) {
        // A lane adds a single position, the centre of its bounding box, however long it is.
        forEachRecord(ItemTable::Lanes, [&](ItemHeader& h, int) {
            const auto& lane = recordAs<DBLane>(h);
            if (live(h))
                m.add((lane.bounds[0] + lane.bounds[2]) / 2.0, (lane.bounds[1] + lane.bounds[3]) / 2.0);
        });
        forEachRecord(ItemTable::BlockModels, [&](ItemHeader& h, int) {
            if (live(h)) m.addList(recordAs<BlockModelItem>(h).nodes, recordAs<BlockModelItem>(h).nodeCount);
        });
        forEachRecord(ItemTable::Plateaus, [&](ItemHeader& h, int) {
            if (live(h)) m.addList(recordAs<PlateauItem>(h).nodes, recordAs<PlateauItem>(h).nodeCount);
        });
        forEachRecord(ItemTable::HousePlots, [&](ItemHeader& h, int) {
            if (live(h)) m.addList(recordAs<HousePlotItem>(h).nodes, recordAs<HousePlotItem>(h).nodeCount);
        });
    }
    if (m.n == 0) sampleDraftingItems(m);
    // With nothing sampled this is (0, 0), the value Mean starts with.
    out = {m.x, m.y};
}

bool shiftDrawing(double dx, double dy) {
    // Both offsets must be tiny for the call to be skipped; if one is larger, the other is applied
    // as it is.
    if (std::fabs(dx) < 1e-8 && std::fabs(dy) < 1e-8) return true;
    if (!currentDocument) return true;
    shiftViewWindows(currentDocument, dx, dy);
    // Unlike the centroid, the callback does not test the state, so deleted records that the walk
    // hands over move along with live ones. An item table left out of this list would stay behind
    // at the old place.
    forEachRecord({ItemTable::Points, ItemTable::Lines, ItemTable::Circles, ItemTable::Texts,
                   ItemTable::VertexLists, ItemTable::Hatches, ItemTable::SectionDrawings,
                   ItemTable::BlockModels, ItemTable::Plateaus, ItemTable::HousePlots, ItemTable::Roads,
                   ItemTable::Paths, ItemTable::Boundaries, ItemTable::BlockReferences, ItemTable::Dimensions,
                   ItemTable::Lanes, ItemTable::Crossings, ItemTable::Contours},
                  [&](ItemHeader& h, int) { translateAnyItem(&h, dx, dy); });
    // Boxes kept for lanes and crossings describe the old positions, so they are dropped once the
    // records have moved.
    forgetLaneBoxes(&currentDocument->lanes);
    forgetCrossingBoxes(&currentDocument->crossings);
    shiftChangeLists(currentDocument, dx, dy);
    currentDocument->contourSet.shift(dx, dy);
    currentDocument->contourLevels.other.shift(dx, dy);
    shiftRasterTemplate(dx, dy);
    if (TerrainModel* terrain = currentDocument->terrain) {
        // translate gets copies, so the call cannot alter dx and dy.
        double tx = dx, ty = dy;
        terrain->translate(tx, ty);
    }
    return true;
}
