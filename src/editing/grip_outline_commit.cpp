// The grip editor's commit of the outline kinds: fills, block models (in two
// clicks), plateaus, house plots and the site boundary. Their outlines are
// validated as polygons; plateaus and house plots are rebuilt as new records
// and go in through the element-set insertion that resolves them against
// the other site features.
#include <algorithm>
#include <vector>

#include "database/area_labels.h"
#include "database/block_model_records.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/hatch_helpers.h"
#include "database/item_defaults.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "records/vertex_lists.h"
#include "database/dimension_records.h"
#include "editing/grip_editor.h"
#include "geometry/element_list.h"
#include "geometry/hatch_geometry.h"
#include "database/view_mapping.h"
#include "roads/element_sets.h"
#include "terrain/boundary_insertion.h"
#include "tools/input_wcontrol.h"
#include "terrain/object_insertion.h"
#include "plateaus/outline_tests.h"

namespace {

constexpr int kPromptAnchorCorner = 1085;
// The status by which the insertions in commitPlateau and commitBoundary report failure. Both
// start their status at 1, so a call that leaves it alone does not count as failed.
constexpr int kFeatureInsertionFailed = 2;

// The commits below call this only after their checks have passed, so a refused outline keeps its
// feedback.
void clearFeedback() { setFeedbackItemArray(0, nullptr); }

// The relations to the site boundary a plateau or house plot may have: no
// boundary, inside, crossing it, inside touching it.
bool allowedAgainstBoundary(const VertexListItem& outline) {
    const std::vector<Point3D> points = GripDragState::pointsOf(outline);
    const int relation = classifyAgainstBoundary(points.data(), static_cast<int>(points.size()));
    return relation == 0 || relation == 3 || relation == 5 || relation == 7;
}

// A rebuilt site feature keeps the identity of the stored one: state,
// owner, link id, item id, the header words before its property block, and
// the property block.
template <class Feature>
void takeIdentity(Feature& rebuilt, const Feature& stored) {
    // Has to run after initItemFromDefaults, because it replaces defaults written there.
    rebuilt.header.state = stored.header.state;
    rebuilt.header.ownerKind = stored.header.ownerKind;
    rebuilt.header.linkId = stored.header.linkId;
    rebuilt.header.itemId = stored.header.itemId;
    rebuilt.ext = stored.ext;
    rebuilt.props = stored.props;
}

bool isPolygon(const VertexListItem& outline) {
    return !polylineHasSegmentOfLength(&outline, 0.0) && !polylineSelfIntersects(&outline);
}

// The slope of every edge of the normalised ring: edge j runs from output
// vertex j to j + 1, which is input edge order[j] when the ring kept its
// direction and order[j + 1] when it was reversed.
std::vector<double> edgeSlopesInOrder(const std::vector<double>& slopes, const std::vector<int>& order,
                                      int ring) {
    std::vector<double> out(static_cast<std::size_t>(ring), 45.0);
    for (int j = 0; j < ring; ++j) {
        // The remainder folds the closing index onto 0. With ring 4 and order 0, 3, 2, 1, 0, step
        // 0 has a = 0 and b = 3; since 0 + 1 is not 3 the ring was reversed, and input edge 3,
        // from vertex 3 to 0, is taken. The order list needs ring + 1 entries, as b reads one past
        // j.
        const int a = order[static_cast<std::size_t>(j)] % ring;
        const int b = order[static_cast<std::size_t>(j + 1)] % ring;
        const int edge = (a + 1) % ring == b ? a : b;
        if (edge >= 0 && static_cast<std::size_t>(edge) < slopes.size())
            out[static_cast<std::size_t>(j)] = slopes[static_cast<std::size_t>(edge)];
    }
    return out;
}

}  // namespace

// Grip 8 on an outline: removes the vertex and drops the dimensions of the
// removed edges; false when the outline keeps too few vertices.
bool GripEditor::deleteOutlineVertex() {
    if (!canDeleteVertex(outline)) return false;
    int first = -1;
    const int removed = deleteVertex(outline, vertexIndex, first);
    if (removed <= 0) return true;
    dimensions.removeVertices(first, removed);
    const int count = outline.vertexCount;
    // A removal at vertex 0 or at the end also takes the edge that closed the
    // ring through the repeated vertex.
    if (first == 0 || first + removed - 1 >= count) {
        // The extra entry lies at the opposite end of the list. With 4 vertices left and one
        // removed, first = 0 gives last = 0 and drops entry 3, while first = 4 gives last = 3 and
        // drops entry 0.
        const int last = std::min(first + removed - 1, count - 1);
        dimensions.removeVertices(count - last - 1, 1);
    }
    return true;
}

// The feature itself must be in the set before this runs, since the callers look for it at
// position 0 afterwards. Dimensions neither detached nor changed are left out.
void GripEditor::writeOutlineDimensionsIntoSet(ElementList& set) {
    updateAttachedDimensions(&outline);
    for (int i = 0; i < dimensions.count(); ++i) {
        EditItemEntry& e = *dimensions.at(i);
        DimensionRecord& d = e.dimension;
        if (e.flags & EditItemFlag::Detached) {
            // A detached dimension without an index has no stored record to take out of the
            // drawing.
            if (e.index < 0) continue;
            if (d.header.state > 0) d.header.state = -d.header.state;
        } else if (e.flags & EditItemFlag::Changed) {
            d.header.itemId = 0;
            updateDimension(&d, false, 0.0, 0.0, true);
        } else {
            continue;
        }
        set.appendRecord(&d.header, e.index);
    }
}

// Replaces the stored fill instead of changing it in place: copyA receives the new outline and is
// inserted as a new record, while copyB still describes the old one after the deletion, when its
// labels are removed.
bool GripEditor::commitFill() {
    if (gripCode == GripCode::Delete && !deleteOutlineVertex()) return false;
    if (!isPolygon(outline)) return false;
    auto* fill = as<HatchItem>(copyA);
    const std::vector<Point3D> points = GripDragState::pointsOf(outline);
    for (std::size_t i = 0; i < points.size(); ++i) setHatchPoint(fill, points[i], static_cast<int>(i), 0);
    // After a vertex deletion the outline is shorter than before, so count and handle size are cut
    // to match; otherwise old last points would stay in the fill.
    fill->outlineCount = static_cast<std::int32_t>(points.size());
    setHandleSize(fill->outline, static_cast<std::int32_t>(points.size() * sizeof(Point3D)));
    ItemHeader* stored = copyB.held();
    clearFeedback();
    drawItemHighlight(stored);
    newOperationSerial();
    dimensions.redraw(EditItemRedraw::SkipStored | EditItemRedraw::Erase, 0);
    deleteItemKeepingSelection(Kind::Hatch, itemIndex, true);
    const int label = deleteLinkedLabels(stored, true);
    buildHatchLines(*fill, true);
    hatchAreaLabel(fill, true, label);
    insertAndHighlight(&fill->header);
    writeBackDimensions();
    return true;
}

// Runs once per click, with secondStepPending telling the steps apart. The first call checks the
// outline, shows it and asks for the anchor corner; the second finds that corner from the click
// and replaces the model.
bool GripEditor::commitBlockModel(Point2D click) {
    if (!secondStepPending) {
        if (gripCode == GripCode::Delete && !deleteOutlineVertex()) return false;
        if (!isPolygon(outline)) return false;
        clearFeedback();
        outline.props.flags = savedFlags;
        // Normalising can change the vertex order, so it comes before the second click: the anchor
        // index found then fits the points passed to insertNewObject.
        normalizeItemPolygon(&outline);
        setFeedbackItems(1, &outline.header);
        if (currentDocument) currentDocument->feedbackDrawFirst = outline.vertexCount;
        PromptOut(kPromptAnchorCorner, 0, 0);
        secondStepPending = true;
        return true;
    }
    int anchor = -1;
    // A click that finds no vertex leaves secondStepPending set, so the next one is again taken as
    // the choice of the corner.
    if (!findVertexIndex(&outline, click.x, click.y, anchor)) return false;
    auto* model = as<BlockModelItem>(copyA);
    clearFeedback();
    newOperationSerial();
    dimensions.redraw(EditItemRedraw::SkipStored | EditItemRedraw::Erase, 0);
    const std::vector<Point3D> points = GripDragState::pointsOf(outline);
    for (std::size_t i = 0; i < points.size(); ++i) setBlockModelNode(model, points[i], static_cast<int>(i));
    const int index = insertNewObject(&outline, Kind::BlockModel, model->elevation, anchor, &model->header,
                                      itemIndex);
    if (index >= 0) {
        drawItemHighlight(Kind::BlockModel, index);
        writeBackDimensions();
    }
    secondStepPending = false;
    return true;
}

// Builds a fresh plateau from defaults, the stored identity and the edited outline, then inserts
// it with its dimensions as one set. Nodes and slopes are both read through the same normalised
// index order, so each slope stays with its edge.
bool GripEditor::commitPlateau() {
    if (gripCode == GripCode::Delete && !deleteOutlineVertex()) return false;
    if (outline.vertexCount < 4 || !isPolygon(outline) || polylineCrossesOthers(&outline, itemIndex) ||
        !allowedAgainstBoundary(outline))
        return false;
    const auto* stored = as<PlateauItem>(copyB);
    clearFeedback();
    // The slopes of the edges follow the outline through an inserted or
    // removed vertex.
    const bool nodesChanged = gripCode == GripCode::Insert || gripCode == GripCode::Delete;
    // An insertion or deletion at vertex 3 passes 2, and one at vertex 0 passes 0; -1 stands for
    // an outline whose number of vertices did not change.
    copyChainProfiles(&outline, &stored->header, nodesChanged ? std::max(vertexIndex - 1, 0) : -1);
    newOperationSerial();
    outline.props.flags = savedFlags;

    PlateauItem plateau;
    initItemFromDefaults(Kind::Plateau, &plateau.header, false);
    takeIdentity(plateau, *stored);
    plateau.level = stored->level;
    plateau.crossingKey = stored->crossingKey;
    plateau.makeSlopes = stored->makeSlopes;

    const std::vector<Point3D> points = GripDragState::pointsOf(outline);
    const int ring = static_cast<int>(points.size()) - 1;
    std::vector<int> order(points.size(), 0);
    for (int i = 0; i <= ring; ++i) order[static_cast<std::size_t>(i)] = i;
    normalizedRingOrder(points.data(), ring + 1, order.data());
    for (int side : {1, 0}) {
        const std::vector<double> slopes = edgeSlopesInOrder(outlineSlopeProfiles(side), order, ring);
        for (int j = 0; j < ring; ++j) {
            SlopeFace face;
            initSlopeFace(&face);
            setSlopeFaceAngle(&face, slopes[static_cast<std::size_t>(j)], side);
            setPlateauSlopeFace(&plateau, face, j, side);
            freeSlopeFace(&face);
        }
    }
    // Runs up to and including ring to write the closing node: 5 points make a ring of 4 edges,
    // and an index of 4 folds back to 0, the same point.
    for (int j = 0; j <= ring; ++j)
        setPlateauNode(&plateau, points[static_cast<std::size_t>(order[static_cast<std::size_t>(j)] % ring)],
                       j);

    ElementList set(5, 5);
    set.appendRecord(&plateau.header, itemIndex);
    freePlateauRecord(&plateau);
    writeOutlineDimensionsIntoSet(set);
    int status = 1;
    insertElementsResolved(set, status);
    // A failed insertion returns true after the rollback, unlike the refused outlines above, which
    // return false before an operation is started.
    if (status == kFeatureInsertionFailed) {
        rollbackOperation();
        return true;
    }
    if (const ElementRef* placed = set.at(0); placed && placed->index() >= 0)
        drawItemHighlight(Kind::Plateau, placed->index());
    return true;
}

// Follows commitPlateau without the test against other outlines and without slopes, so the points
// themselves can be normalised and no index order is kept. insertElements is given no status, so
// nothing is rolled back here.
bool GripEditor::commitHousePlot() {
    if (gripCode == GripCode::Delete && !deleteOutlineVertex()) return false;
    if (!isPolygon(outline) || !allowedAgainstBoundary(outline)) return false;
    const auto* stored = as<HousePlotItem>(copyB);
    clearFeedback();
    newOperationSerial();
    outline.props.flags = savedFlags;

    HousePlotItem plot;
    initItemFromDefaults(Kind::HousePlot, &plot.header, false);
    takeIdentity(plot, *stored);
    plot.spare = stored->spare;
    plot.baseLevel = stored->baseLevel;
    std::vector<Point3D> points = GripDragState::pointsOf(outline);
    // normalizePointPolygon works on a handle, so the points pass through a temporary one,
    // disposed of once the nodes are set.
    Handle ring = newHandle(static_cast<std::int32_t>(points.size() * sizeof(Point3D)));
    std::copy(points.begin(), points.end(), handleData<Point3D>(ring));
    normalizePointPolygon(ring, static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        setHousePlotNode(&plot, handleData<Point3D>(ring)[i], static_cast<int>(i));
    disposeHandle(ring);

    ElementList set(5, 5);
    set.appendRecord(&plot.header, itemIndex);
    freeHousePlotRecord(&plot);
    writeOutlineDimensionsIntoSet(set);
    insertElements(set);
    if (const ElementRef* placed = set.at(0); placed && placed->index() >= 0)
        drawItemHighlight(Kind::HousePlot, placed->index());
    return true;
}

// Unlike commitFill and commitBlockModel, this writes the dimensions back before the insertion.
// newOperationSerial comes before both, so they belong to the operation that a failed insertion
// rolls back.
bool GripEditor::commitBoundary() {
    if (gripCode == GripCode::Delete && !deleteOutlineVertex()) return false;
    if (!isPolygon(outline)) return false;
    clearFeedback();
    newOperationSerial();
    dimensions.redraw(EditItemRedraw::SkipStored | EditItemRedraw::Erase, 0);
    outline.props.flags = savedFlags;
    writeBackDimensions();
    int status = 1;
    const int index = insertBoundaryObject(status, &outline, copyB.held(), itemIndex);
    if (status == kFeatureInsertionFailed) {
        rollbackOperation();
        return true;
    }
    if (index >= 0) drawItemHighlight(Kind::SiteBoundary, index);
    return true;
}
