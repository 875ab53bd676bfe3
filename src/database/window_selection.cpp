/*
 * Selects items by window or by index, lists the selected ones, and measures the extent of the
 * drawing's items. Selection lives in each record's state, which the window toggle and selectItem
 * change and which the listing and extent functions read. The extent functions gather item boxes
 * in an Extent, whose count tells whether anything was found. getItemsExtent sets origin markers
 * aside until the other items are in, then decides which join. scaledTextExtent measures resized
 * copies of texts and dimensions, leaving the drawing's own records as they are.
 */
#include "database/window_selection.h"
#include "database/item_index.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "database/document_record.h"
#include "database/document_services.h"
#include "database/layers.h"
#include "database/item_drawing.h"
#include "database/rect_tests.h"
#include "database/record_copies.h"
#include "database/selection_queries.h"
#include "database/selection_state.h"
#include "database/table_walk.h"
#include "database/dimension_records.h"
#include "geometry/dimension_helpers.h"
#include "geometry/item_extents.h"
#include "database/view_mapping.h"

namespace {

// A point with either of these flags is passed over by the window selection.
constexpr std::uint32_t MarkerPoints = 0x100000 | 0x200000;
// In mode 2 of getItemsExtent a point needs at least one of these flags to count. Two of the bits
// recur in RoadPlateaus, so a flag word has to be read by the type of its record.
constexpr std::uint32_t PointSubKinds = 0x10000 | 0x20000 | 0x40000;
constexpr std::uint32_t RoadPlateaus = 0x20000 | 0x40000;
// An origin marker this close to the items' box joins their extent.
constexpr double kMarkerNearness = 100.0;

// Corners in order, x1 <= x2 and y1 <= y2; toggleSelectionInRect sorts them before any test sees
// them.
struct Rect {
    double x1, y1, x2, y2;
};

bool laneTouches(const DBLane& lane, const Rect& r) {
    // The const is dropped to call the segment array's accessors; the loop itself writes nothing
    // through it. Null segments are skipped, and the first touching one decides.
    DBLane& l = const_cast<DBLane&>(lane);
    for (int i = 0; i < l.segments.usedCount(); ++i) {
        const DBLaneSegment* s = l.segments.elementAt(i);
        if (s && s->touchesRect(r.x1, r.y1, r.x2, r.y2)) return true;
    }
    return false;
}

// The window-selection test of one live record of the table.
bool touchesWindow(ItemTable table, const ItemHeader& h, const Rect& r) {
    // The header must come from the given table, because recordAs reads it as that table's record
    // type.
    switch (table) {
    case ItemTable::Points: {
        const PointItem& p = recordAs<PointItem>(h);
        return (p.props.flags & MarkerPoints) == 0 && pointItemInRect(p, r.x1, r.y1, r.x2, r.y2);
    }
    case ItemTable::Lines:
        return lineInRect(recordAs<LineItem>(h), r.x1, r.y1, r.x2, r.y2);
    case ItemTable::Texts:
        return DBTextInBox(recordAs<DBText>(h), r.x1, r.y1, r.x2, r.y2);
    case ItemTable::Dimensions:
        return dimensionInRect(recordAs<DimensionRecord>(h), r.x1, r.y1, r.x2, r.y2, true);
    case ItemTable::Circles:
        return arcInRect(recordAs<CircleItem>(h), r.x1, r.y1, r.x2, r.y2, 1);
    case ItemTable::VertexLists: {
        const VertexListItem& v = recordAs<VertexListItem>(h);
        // This table holds several kinds, and a kind not named here, such as VertexListPlain, is
        // never hit by a window.
        switch (h.kind) {
        case Kind::Polyline:
            return polylineInRect(v, r.x1, r.y1, r.x2, r.y2);
        case Kind::ArcPolyline:
            return arcPolylineInRect(v, r.x1, r.y1, r.x2, r.y2);
        case Kind::Spline:
        case Kind::Freehand:
            return curveItemInRect(v, r.x1, r.y1, r.x2, r.y2, false);
        default:
            return false;
        }
    }
    case ItemTable::Hatches:
        return hatchPointsInRect(recordAs<HatchItem>(h), r.x1, r.y1, r.x2, r.y2);
    case ItemTable::SectionDrawings:
        return sectionDrawingInRect(recordAs<SectionDrawingItem>(h), r.x1, r.y1, r.x2, r.y2, true);
    case ItemTable::Crossings:
        return crossingInRect(recordAs<DBCrossing>(h), r.x1, r.y1, r.x2, r.y2);
    case ItemTable::Lanes:
        return laneTouches(recordAs<DBLane>(h), r);
    case ItemTable::BlockModels:
        return blockModelInRect(recordAs<BlockModelItem>(h), r.x1, r.y1, r.x2, r.y2);
    case ItemTable::Plateaus: {
        const PlateauItem& p = recordAs<PlateauItem>(h);
        // Plateaus with a RoadPlateaus flag cannot be picked by window; selectItem can still
        // select them by index, without a highlight.
        return (p.props.flags & RoadPlateaus) == 0 && plateauInRect(p, r.x1, r.y1, r.x2, r.y2);
    }
    case ItemTable::HousePlots:
        return housePlotInRect(recordAs<HousePlotItem>(h), r.x1, r.y1, r.x2, r.y2);
    case ItemTable::Contours:
        return contourInRect(recordAs<ContourLine>(h), r.x1, r.y1, r.x2, r.y2, true, false);
    case ItemTable::Boundaries:
        return boundaryInRect(recordAs<BoundaryItem>(h), r.x1, r.y1, r.x2, r.y2);
    default:
        return false;
    }
}

// The tables that toggleSelectionInRect walks. Each needs a case in touchesWindow, or its records
// would be visited without ever being hit. Roads and Paths are not among them.
constexpr ItemTable WindowOrder[] = {
    ItemTable::Points,     ItemTable::Lines,       ItemTable::Texts,       ItemTable::Dimensions,
    ItemTable::Circles,    ItemTable::VertexLists, ItemTable::Hatches,     ItemTable::SectionDrawings,
    ItemTable::Crossings,  ItemTable::Lanes,       ItemTable::BlockModels, ItemTable::Plateaus,
    ItemTable::HousePlots, ItemTable::Contours,    ItemTable::Boundaries,
};

// The table that holds records of the kind, for the kinds selectItem
// handles.
bool selectItemHandles(ItemKind kind) {
    // A kind missing here makes selectItem return 0 before it looks up any record.
    switch (kind) {
    case Kind::Point:
    case Kind::Line:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Text:
    case Kind::TextVariant:
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
    case Kind::BlockReference:
    case Kind::Hatch:
    case Kind::Dimension:
    case Kind::DimensionVariant:
    case Kind::SectionDrawing:
    case Kind::Road:
    case Kind::Path:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::ContourLine:
    case Kind::SiteBoundary:
    case Kind::Lane:
    case Kind::Crossing:
        return true;
    default:
        return false;
    }
}

// A growing extent: the first box sets it.
struct Extent {
    // An empty extent has min far above max. getItemsExtent hands these values out unchanged when
    // it finds nothing, so its callers must look at the count before using the box.
    Point3D min{1e101, 1e101, 1e101};
    Point3D max{-1e101, -1e101, -1e101};
    int count = 0;

    // count is the number of boxes added, not of points, and getItemsExtent compares it with 0 and
    // 1. Whatever should count as one item must therefore arrive in one call.
    void add(const Point3D& lo, const Point3D& hi) {
        if (count == 0) {
            min = lo;
            max = hi;
        } else {
            min = {std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z)};
            max = {std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z)};
        }
        ++count;
    }
    void addPoint(double x, double y) { add({x, y, 0.0}, {x, y, 0.0}); }
};

struct ExtentFilter {
    bool selectedOnly;
    bool visibleLayersOnly;
    bool accepts(const ItemHeader& h) const {
        // Without selectedOnly any positive state passes, selected records included; zero and
        // negative states never do.
        if (selectedOnly ? h.state != StateSelected : h.state <= 0) return false;
        if (!visibleLayersOnly) return true;
        // Block references, and records for which no property block is found, pass the layer test
        // whatever layers are visible.
        const PropertyBlock* p = h.kind == Kind::BlockReference ? nullptr : getItemPropPtr(&h);
        return !p || isLayerVisible(p->layerId);
    }
};

// The raster template's rectangle takes part as one item: in the extents of
// all items (modes 1 and 4, so that the view's fit brings a scaled template
// into view) while it is shown, and wherever the caller wants it (printing
// with the template); never while it is locked on the screen, where it
// follows the view instead of lying in the drawing.
bool templateTakesPart(int mode, int templateRule) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    const RasterTemplateState& t = doc->rasterTemplate;
    // These conditions hold for every rule: a template that is not loaded, or whose lockState is
    // not 1, stays out even with templateRule 2. A templateRule other than 0 and 2 also leaves it
    // out.
    if (t.loadCount <= 0 || t.lockState != 1) return false;
    if (templateRule == 2) return true;
    return templateRule == 0 && (mode == 1 || mode == 4) && t.shown;
}

void addTemplateRect(Extent& extent) {
    // Needs a current document, which templateTakesPart has checked before. The stored corners may
    // be in any order, hence the min and max.
    const double* r = currentDocument->viewBitmaps.raster.worldCorners;
    extent.add({std::min(r[0], r[2]), std::min(r[1], r[3]), 0.0},
               {std::max(r[0], r[2]), std::max(r[1], r[3]), 0.0});
}

void addItemBoxes(ItemTable table, const ExtentFilter& filter, Extent& extent) {
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (!filter.accepts(h)) return;
        Point3D lo, hi;
        GetItemBox(&h, lo, hi);
        extent.add(lo, hi);
    });
}

// Texts and dimensions by their reference points (plot extents).
void addReferencePoints(const ExtentFilter& filter, Extent& extent) {
    // Only the box's reference point enters, so the size of a text has no effect on a plot extent.
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        if (filter.accepts(h)) extent.addPoint(recordAs<DBText>(h).box.x, recordAs<DBText>(h).box.y);
    });
    forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int) {
        if (!filter.accepts(h)) return;
        const DimensionRecord& d = recordAs<DimensionRecord>(h);
        // The three points are first gathered in an extent of their own, so that the dimension
        // raises the count by one instead of three.
        Extent own;
        own.addPoint(d.text.box.x, d.text.box.y);
        own.addPoint(d.p1.x, d.p1.y);
        own.addPoint(d.p2.x, d.p2.y);
        extent.add(own.min, own.max);
    });
}

// The extent of a keyed table's records by their stored bounds.
template <class T>
void addStoredBounds(ItemTable table, const ExtentFilter& filter, Extent& extent) {
    // T must be the record type of the table and have bounds in the order xmin, ymin, xmax, ymax.
    // The boxes are added at height 0.
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (!filter.accepts(h)) return;
        const T& rec = recordAs<T>(h);
        extent.add({rec.bounds[0], rec.bounds[1], 0.0}, {rec.bounds[2], rec.bounds[3], 0.0});
    });
}

// The origin and zero-level markers mark where the world's zero point lies,
// which after an import of survey coordinates is far from the drawing. They
// join the extent when nothing else is there, and with takeNearOnes also
// when they lie near the items: within their box widened on every side by
// the box's larger side (at least kMarkerNearness), so a plot, which draws
// the markers, keeps one set at a corner of the site on its sheet, while one
// a thousand kilometres away does not shrink the site to a dot. A fit of the
// view shows the drawing's items and takes none but a marker alone. The
// number of markers taken.
int addOriginMarkers(const std::vector<Extent>& markers, Extent& extent, bool takeNearOnes) {
    if (extent.count == 0) {
        for (const Extent& m : markers) extent.add(m.min, m.max);
        return static_cast<int>(markers.size());
    }
    if (!takeNearOnes) return 0;
    // A box of 40 by 30 gives a reach of 100, one of 500 by 200 a reach of 500.
    const double reach = std::max({extent.max.x - extent.min.x, extent.max.y - extent.min.y, kMarkerNearness});
    // The box is copied before the loop so that a marker just taken does not widen the range for
    // the next one; the result does not depend on the order of the markers.
    const Point3D lo = extent.min, hi = extent.max;
    int taken = 0;
    for (const Extent& m : markers) {
        if (m.min.x < lo.x - reach || m.max.x > hi.x + reach || m.min.y < lo.y - reach ||
            m.max.y > hi.y + reach)
            continue;
        extent.add(m.min, m.max);
        ++taken;
    }
    return taken;
}

}  // namespace

// The two corners may be given in any order. Every live record on a selectable layer that the
// window touches changes its state, so a second call with the same window takes the first one
// back. The option, last-selection and property-bar updates follow once, after the whole walk,
// when the selection is final.
void toggleSelectionInRect(double x1, double y1, double x2, double y2) {
    const Rect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    for (ItemTable table : WindowOrder) {
        forEachRecord(table, [&](ItemHeader& h, int i) {
            if (h.state <= 0 || !selectableByLayer(h) || !touchesWindow(table, h, r)) return;
            setItemSelected(h, i, h.state != StateSelected);
        });
    }
    refreshToolOptionItems();
    recordSingleSelection();
    refreshDocumentPropertyBar();
}

int listSelectedItems(SelectedItem* out, int capacity) {
    int n = 0;
    forEachRecord(SelectionCountedTables, [&](ItemHeader& h, int i) {
        if (h.state != StateSelected) return;
        // Counting goes on when the buffer is full: with capacity 2 and 5 selected items, 2 are
        // written and 5 is returned. A null buffer therefore just counts.
        if (n < capacity && out) out[n] = SelectedItem{h.kind, i};
        ++n;
    });
    return n;
}

void updateLastSelected() { recordSingleSelection(); }

int selectItem(ItemKind kind, int index) {
    // 0 means a negative index or an unhandled kind. Every other path gives 1, also when no record
    // was found or its state did not change, so 1 does not tell that the item has just been
    // selected.
    if (index < 0 || !selectItemHandles(kind)) return 0;
    int count = 0;
    ItemHeader* h = kindRecordHeader(kind, index, count);
    // Only a live, unselected record changes: a deleted record or a free slot
    // must not become live, and a selected one keeps its highlight.
    if (!h || h->state != StateNormal) return 1;
    h->state = StateSelected;
    // The state was written directly, so the change is reported here, ahead of the returns below
    // that skip the highlight.
    noteItemTablesChanged();
    if (kind == Kind::Road || kind == Kind::Path) return 1;
    if (kind == Kind::Plateau && (recordAs<PlateauItem>(*h).props.flags & RoadPlateaus) != 0) return 1;
    drawItemHighlight(kind, index);
    return 1;
}

int getItemsExtent(Point3D& outMin, Point3D& outMax, int mode, int flags, int templateRule) {
    // Modes 0 and 5 measure selected items only, the others all live ones. Bit 1 of flags limits
    // the result to visible layers.
    const ExtentFilter filter{mode == 0 || mode == 5, (flags & 1) != 0};
    // Modes 4 and 5 take texts and dimensions by reference points instead of boxes.
    const bool plotExtent = mode == 4 || mode == 5;
    Extent extent;
    if (mode != 2) {
        if (plotExtent) {
            addReferencePoints(filter, extent);
        } else {
            addItemBoxes(ItemTable::Texts, filter, extent);
            addItemBoxes(ItemTable::Dimensions, filter, extent);
        }
        for (ItemTable t : {ItemTable::Lines, ItemTable::Circles, ItemTable::VertexLists, ItemTable::Hatches,
                            ItemTable::SectionDrawings})
            addItemBoxes(t, filter, extent);
        if (templateTakesPart(mode, templateRule)) addTemplateRect(extent);
    }
    // Mode 2 leaves out texts, dimensions, lines, circles, vertex lists, hatches, section drawings
    // and the template; crossings and lanes join it only with bit 2 of flags.
    if (mode != 2 || (flags & 2) != 0) {
        addStoredBounds<DBCrossing>(ItemTable::Crossings, filter, extent);
        addStoredBounds<DBLane>(ItemTable::Lanes, filter, extent);
    }
    const bool featuresOnly = mode == 2;
    int pointsTaken = 0;
    std::vector<Extent> markers;
    forEachRecord(ItemTable::Points, [&](ItemHeader& h, int) {
        if (!filter.accepts(h)) return;
        const PointItem& p = recordAs<PointItem>(h);
        const bool marker = (p.props.flags & ItemFlag::OriginPoint) != 0;
        if (featuresOnly && ((p.props.flags & PointSubKinds) == 0 || marker)) return;
        Point3D lo, hi;
        GetItemBox(&h, lo, hi);
        if (marker) {
            // Markers wait in a list because addOriginMarkers measures their distance from the
            // finished box of all other items.
            markers.emplace_back().add(lo, hi);
            return;
        }
        extent.add(lo, hi);
        ++pointsTaken;
    });
    for (ItemTable t : {ItemTable::BlockModels, ItemTable::Plateaus, ItemTable::HousePlots, ItemTable::Roads,
                        ItemTable::Paths, ItemTable::Contours, ItemTable::Boundaries})
        addItemBoxes(t, filter, extent);
    // Has to follow the last addItemBoxes call: run earlier, it could find the extent empty and
    // take a distant marker, or test against a box that is still too small.
    pointsTaken += addOriginMarkers(markers, extent, (flags & kExtentMarkersOnlyAlone) == 0);
    // True when a single point, which may be a marker, is all there is. Both numbers are needed,
    // since one point beside a line gives pointsTaken 1 but count 2.
    const bool onePointOnly = pointsTaken == 1 && extent.count == 1;

    DocumentRecord* doc = currentDocument;
    // In mode 1 an empty drawing or a lone point gives a view nothing to scale to, so the
    // document's default boundary joins. If the box still has no width and no height, the square
    // from (0, 0) to (100, 100) replaces it and only the z values stay.
    if (mode == 1 && doc && (extent.count == 0 || onePointOnly)) {
        Point3D lo, hi;
        GetItemBox(&doc->defaultBoundary.header, lo, hi);
        extent.add(lo, hi);
        if (extent.max.x <= extent.min.x && extent.max.y <= extent.min.y) {
            extent.min = {0.0, 0.0, extent.min.z};
            extent.max = {100.0, 100.0, extent.max.z};
        }
    }
    // Gives a flat box some width or height. With a tolerance of 2 pixels at one pixel per world
    // unit, half is 1, and a vertical line at x = 5 gets the range 4 to 6. Modes 2, 4 and 5 return
    // flat boxes as they are.
    if ((mode == 0 || mode == 1) && extent.count > 0) {
        const double half = deviceToWorldLength(pickTolerance) * 0.5;
        if (extent.max.x - extent.min.x < 1e-8) {
            extent.min.x -= half;
            extent.max.x += half;
        }
        if (extent.max.y - extent.min.y < 1e-8) {
            extent.min.y -= half;
            extent.max.y += half;
        }
    }
    outMin = extent.min;
    outMax = extent.max;
    return extent.count;
}

bool scaledTextExtent(Point3D& minPoint, Point3D& maxPoint, int factorMode, bool allItems, bool unionWithInput,
                      double scale) {
    // With factorMode 0, a scale of 0.001 gives factor 1 and 0.002 gives 0.5, so scale must not be
    // 0. In the other modes 1000 gives 1, 500 gives 0.5, and -1 stands for no scaling.
    const double factor = factorMode == 0 ? 0.001 / scale : (scale == -1.0 ? 1.0 : scale * 0.001);
    auto chosen = [allItems](const ItemHeader& h) {
        return h.state == StateSelected || (allItems && h.state == StateNormal);
    };
    Extent extent;
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        if (!chosen(h)) return;
        DBText copy;
        copyTextRecord(&copy, recordAs<DBText>(h));
        copy.box.width *= factor;
        copy.box.height *= factor;
        copy.font.height *= factor;
        // The sizes are scaled first; the box is then invalidated and laid out again so that
        // GetItemBox measures the new size.
        copy.box.invalidate();
        copy.layout(false);
        Point3D lo, hi;
        GetItemBox(&copy.header, lo, hi);
        extent.add(lo, hi);
    });
    forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int) {
        if (!chosen(h)) return;
        DimensionRecord copy;
        copyDimensionRecord(&copy, &recordAs<DimensionRecord>(h));
        // Only the drawn sizes and the text height are scaled, not the measured points p1 and p2.
        // updateDimension then has to run before the box is taken.
        for (double* size : {&copy.witnessLength, &copy.witnessGap, &copy.markerSize}) *size *= factor;
        copy.text.font.height *= factor;
        updateDimension(&copy, false, 0.0, 0.0, true);
        Point3D lo, hi;
        GetItemBox(&copy.header, lo, hi);
        extent.add(lo, hi);
    });
    // With no matching text or dimension the caller's points stay untouched, even when a union was
    // asked for.
    if (extent.count == 0) return false;
    if (unionWithInput) {
        // Reads the caller's box before it is overwritten below, so with unionWithInput both
        // points must hold a valid box on entry.
        extent.add(minPoint, maxPoint);
    }
    minPoint = extent.min;
    maxPoint = extent.max;
    return true;
}
