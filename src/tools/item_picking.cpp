#include "tools/item_picking.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "database/document_record.h"
#include "database/layers.h"
#include "database/selection_queries.h"
#include "database/selection_state.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "geometry/kernel/construction.h"
#include "geometry/hatch_geometry.h"
#include "geometry/item_picking.h"
#include "geometry/item_snap_points.h"
#include "database/view_mapping.h"
#include "ui/property_bar.h"
#include "ui/tool_options.h"

namespace {

// The 3D points that mark the saved origin and the zero level: the settings
// tools may open them, but a click never selects them.
constexpr std::uint32_t kMarkerPointFlags = ItemFlag::OriginPoint | ItemFlag::LargeMarker;
constexpr std::uint32_t kHiddenPlateau = ItemFlag::PointSubKind2;
constexpr std::uint32_t kRoadPlateau = ItemFlag::PointSubKind3;

// The table order of the cyclic picks; the counting pick swaps lanes and
// crossings.
constexpr ItemTable kCyclicOrder[] = {
    ItemTable::Points,     ItemTable::Lines,       ItemTable::Texts,       ItemTable::Dimensions,
    ItemTable::Circles,    ItemTable::VertexLists, ItemTable::Hatches,     ItemTable::SectionDrawings,
    ItemTable::Crossings,  ItemTable::Lanes,       ItemTable::BlockModels, ItemTable::Plateaus,
    ItemTable::HousePlots, ItemTable::Contours,    ItemTable::Boundaries,
};
constexpr std::initializer_list<ItemTable> kCountingOrder = {
    ItemTable::Points,     ItemTable::Lines,       ItemTable::Texts,       ItemTable::Dimensions,
    ItemTable::Circles,    ItemTable::VertexLists, ItemTable::Hatches,     ItemTable::SectionDrawings,
    ItemTable::Lanes,      ItemTable::Crossings,   ItemTable::BlockModels, ItemTable::Plateaus,
    ItemTable::HousePlots, ItemTable::Contours,    ItemTable::Boundaries,
};
constexpr int kTableCount = static_cast<int>(std::size(kCyclicOrder));

// The operations differ in which items they consider and which extras of
// the hit test they use.
enum class PickOperation { Count, Locked, NextState, Toggle };

struct PickRules {
    PickOperation operation = PickOperation::Count;
    PickFilter filter = PickFilter::NormalOrSelected;
    bool wrapPass = false;  // the wrap-around pass of a cyclic pick
};

double planeDistance(const Point2D& a, double x, double y) {
    return std::sqrt((a.x - x) * (a.x - x) + (a.y - y) * (a.y - y));
}

// True when the point lies farther than the tolerance outside the box that
// holds every point of a 3D point, line, circle or arc: no point of the item
// can then be within the tolerance, and no pick hits it. A scan over every
// item of a large drawing meets mostly such items, whose layer and exact
// distance are then never looked at.
bool beyondSimpleShape(const ItemHeader& h, const Point2D& p, double tolerance) {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    if (h.kind == Kind::Point) {
        const Point3D& at = recordAs<PointItem>(h).position;
        minX = maxX = at.x;
        minY = maxY = at.y;
    } else if (h.kind == Kind::Line) {
        const LineItem& l = recordAs<LineItem>(h);
        minX = std::min(l.start.x, l.end.x);
        maxX = std::max(l.start.x, l.end.x);
        minY = std::min(l.start.y, l.end.y);
        maxY = std::max(l.start.y, l.end.y);
    } else if (h.kind == Kind::Circle || h.kind == Kind::Arc) {
        const CircleItem& c = recordAs<CircleItem>(h);
        const double r = std::fabs(c.radius);
        minX = c.centre.x - r;
        maxX = c.centre.x + r;
        minY = c.centre.y - r;
        maxY = c.centre.y + r;
    } else {
        return false;
    }
    return p.x < minX - tolerance || p.x > maxX + tolerance || p.y < minY - tolerance || p.y > maxY + tolerance;
}

bool nearItemShape(const ItemHeader& h, const Point2D& p, double tolerance) {
    if (beyondSimpleShape(h, p, tolerance)) return false;
    Point2D q = p;
    ItemHit hit;
    return nearestPointOnItemDefault(&h, q, hit) < tolerance;
}

template <class T>
int storedCount(Handle h, int count) {
    if (!h || count <= 0) return 0;
    return std::min<std::int64_t>(count, getHandleSize(h) / static_cast<std::int64_t>(sizeof(T)));
}

// The line pieces (those the hidden-item option shows, when `onlyShown`) and
// the vertex-list pieces of a section drawing.
bool sectionDrawingHit(const SectionDrawingItem& s, const Point2D& p, double tolerance, bool onlyShown) {
    const LineItem* lines = handleData<LineItem>(s.lines);
    for (int i = 0, n = storedCount<LineItem>(s.lines, s.lineCount); i < n; ++i) {
        if (onlyShown && !isItemPickableByOption(&lines[i].header)) continue;
        if (nearItemShape(lines[i].header, p, tolerance)) return true;
    }
    const VertexListItem* lists = handleData<VertexListItem>(s.curves);
    for (int i = 0, n = storedCount<VertexListItem>(s.curves, s.curveCount); i < n; ++i)
        if (nearItemShape(lists[i].header, p, tolerance)) return true;
    return false;
}

// The handle points P0 + T0/3 and P1 - T1/3 of every piece of a smoothed
// contour.
bool contourHandleHit(const ContourLine& c, const Point2D& p, double tolerance) {
    if (!c.smooth) return false;
    for (int i = 0; i < c.pieceCount; ++i) {
        const ContourPiece* piece = c.pieces.elementAt(i);
        if (!piece) continue;
        if (planeDistance(p, piece->start.x + piece->startTangent.x / 3.0,
                          piece->start.y + piece->startTangent.y / 3.0) < tolerance ||
            planeDistance(p, piece->end.x - piece->endTangent.x / 3.0,
                          piece->end.y - piece->endTangent.y / 3.0) < tolerance)
            return true;
    }
    return false;
}

bool splineHandleHit(const ItemHeader& h, const Point2D& p, double tolerance) {
    Point2D q = p;
    return nearestSplineControlPoint(&h, q, tolerance) < tolerance;
}

bool handlesShownAndSelected(const ItemHeader& h) {
    const PropertyBlock* props = getItemPropPtr(&h);
    return h.state == StateSelected && props && (props->flags & ItemFlag::ShowHandles) != 0;
}

// The hit test with the extras each operation adds: the curve handles, and
// the text box of a dimension.
bool hitForOperation(const ItemHeader& h, const Point2D& p, double tolerance, const PickRules& rules) {
    const PickOperation op = rules.operation;
    switch (h.kind) {
    case Kind::Dimension:
    case Kind::DimensionVariant:
        if (op == PickOperation::Locked) return nearItemShape(h, p, tolerance);
        return itemHitAtPoint(h, p, tolerance);
    case Kind::Spline:
    case Kind::Freehand:
        if (itemHitAtPoint(h, p, tolerance)) return true;
        if (op == PickOperation::Count) return splineHandleHit(h, p, tolerance);
        if (op == PickOperation::NextState && handlesShownAndSelected(h))
            return splineHandleHit(h, p, tolerance);
        return false;
    case Kind::ContourLine: {
        if (itemHitAtPoint(h, p, tolerance)) return true;
        const ContourLine& c = recordAs<ContourLine>(h);
        if (op == PickOperation::Count) return contourHandleHit(c, p, tolerance);
        if (op == PickOperation::NextState && rules.wrapPass && handlesShownAndSelected(h))
            return contourHandleHit(c, p, tolerance);
        return false;
    }
    case Kind::SectionDrawing:
        return sectionDrawingHit(recordAs<SectionDrawingItem>(h), p, tolerance, op != PickOperation::Count);
    default:
        return itemHitAtPoint(h, p, tolerance);
    }
}

bool passesStateFilter(ItemState state, PickFilter filter) {
    switch (filter) {
    case PickFilter::Normal:
        return state == StateNormal;
    case PickFilter::Selected:
        return state == StateSelected;
    case PickFilter::NormalOrSelected:
        break;
    }
    return state == StateNormal || state == StateSelected;
}

// Whether the operation considers the record at all.
bool considered(const ItemHeader& h, ItemTable table, const PickRules& rules) {
    const bool counting = rules.operation == PickOperation::Count;
    if (counting ? !passesStateFilter(h.state, rules.filter) : h.state <= 0) return false;
    // The texts table also keeps labels (kind 21), the boundary table area
    // records (kind 3): neither is picked.
    if (table == ItemTable::Texts && h.kind != Kind::Text) return false;
    if (table == ItemTable::Boundaries && h.kind != Kind::SiteBoundary) return false;
    const PropertyBlock* props = getItemPropPtr(&h);
    if (!isItemVisible(props)) return false;
    if (!counting) {
        const bool locked = isLayerLocked(props->layerId);
        if (locked != (rules.operation == PickOperation::Locked)) return false;
        if (h.kind == Kind::Point && (props->flags & kMarkerPointFlags) != 0) return false;
        if (h.kind == Kind::Hatch && !isLayerShownForItem(&h)) return false;
    }
    if (h.kind == Kind::Plateau) {
        const bool skipRoadPlateaus = counting || rules.operation == PickOperation::Toggle;
        const std::uint32_t skipped = kHiddenPlateau | (skipRoadPlateaus ? kRoadPlateau : 0u);
        if ((props->flags & skipped) != 0) return false;
    }
    return true;
}


// Position in the cyclic order of the table a start code names; -1 for a
// code that names none (4 and 16 among them).
int tableOfStartCode(std::int32_t code) {
    ItemTable table;
    switch (code) {
    case Kind::Point:
        table = ItemTable::Points;
        break;
    case Kind::Line:
        table = ItemTable::Lines;
        break;
    case Kind::Arc:
        table = ItemTable::Circles;
        break;
    case Kind::Text:
        table = ItemTable::Texts;
        break;
    case Kind::Hatch:
        table = ItemTable::Hatches;
        break;
    case Kind::Dimension:
        table = ItemTable::Dimensions;
        break;
    case Kind::SectionDrawing:
        table = ItemTable::SectionDrawings;
        break;
    case Kind::BlockModel:
        table = ItemTable::BlockModels;
        break;
    case Kind::Plateau:
        table = ItemTable::Plateaus;
        break;
    case Kind::HousePlot:
        table = ItemTable::HousePlots;
        break;
    case Kind::ContourLine:
        table = ItemTable::Contours;
        break;
    case Kind::SiteBoundary:
        table = ItemTable::Boundaries;
        break;
    case Kind::Lane:
        table = ItemTable::Lanes;
        break;
    case Kind::Crossing:
        table = ItemTable::Crossings;
        break;
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
        table = ItemTable::VertexLists;
        break;
    default:
        return -1;
    }
    return static_cast<int>(std::find(std::begin(kCyclicOrder), std::end(kCyclicOrder), table) -
                            std::begin(kCyclicOrder));
}

// The first item hit, and where it was found.
struct CyclicHit {
    ItemHeader* item = nullptr;
    ItemTable table = ItemTable::Points;
    int index = -1;
};

// Scans the indices from..to-1 of the table; true when it found the hit.
bool scanForFirstHit(ItemTable table, int from, int to, const Point2D& p, double tolerance,
                     const PickRules& rules, CyclicHit& out) {
    forEachRecord(table, [&](ItemHeader& h, int i) {
        if (out.item || i < from || i >= to) return;
        if (considered(h, table, rules) && hitForOperation(h, p, tolerance, rules))
            out = CyclicHit{&h, table, i};
    });
    return out.item != nullptr;
}

// The first item hit after the pick position (startCode, startIndex): the
// forward pass from the position to the end of the order, then the
// wrap-around pass from the first table up to the position.
CyclicHit findNextHit(const Point2D& p, std::int32_t startCode, std::int32_t startIndex, PickRules rules) {
    const double tolerance = pickToleranceWorld();
    const int start = tableOfStartCode(startCode);
    constexpr int kEnd = 1 << 30;
    CyclicHit hit;
    if (start >= 0) {
        for (int t = start; t < kTableCount; ++t)
            if (scanForFirstHit(kCyclicOrder[t], t == start ? startIndex : 0, kEnd, p, tolerance, rules, hit))
                return hit;
    }
    rules.wrapPass = true;
    const int last = start >= 0 ? start : kTableCount - 1;
    for (int t = 0; t <= last; ++t)
        if (scanForFirstHit(kCyclicOrder[t], 0, t == start ? startIndex : kEnd, p, tolerance, rules, hit))
            return hit;
    return hit;
}

}  // namespace

bool itemHitAtPoint(const ItemHeader& h, const Point2D& p, double tolerance) {
    switch (h.kind) {
    case Kind::Point: {
        const Point3D& at = recordAs<PointItem>(h).position;
        return planeDistance(p, at.x, at.y) < tolerance;
    }
    case Kind::Text:
        return recordAs<DBText>(h).box.containsPoint(p.x, p.y);
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return nearItemShape(h, p, tolerance) || recordAs<DimensionRecord>(h).text.box.containsPoint(p.x, p.y);
    case Kind::Hatch:
        return pointInHatch(p, recordAs<HatchItem>(h));
    case Kind::SectionDrawing:
        return sectionDrawingHit(recordAs<SectionDrawingItem>(h), p, tolerance, false);
    case Kind::ContourLine: {
        Point2D onLine = p;
        if (distanceToCurveItem(onLine, &h) < tolerance) return true;
        Point2D snap = p;
        return nearestItemSnapPoint(&h, snap, false) < tolerance;
    }
    case Kind::Line:
    case Kind::Circle:
    case Kind::Arc:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
    case Kind::Lane:
    case Kind::Crossing:
    case Kind::BlockModel:
    case Kind::Plateau:
    case Kind::HousePlot:
    case Kind::SiteBoundary:
        return nearItemShape(h, p, tolerance);
    default:
        return false;  // 7, 8 and the kinds that are never picked
    }
}

int pickItemsAtPoint(Point2D point, ItemReference& found, PickFilter filter) {
    const double tolerance = pickToleranceWorld();
    const PickRules rules{PickOperation::Count, filter, false};
    int count = 0;
    for (ItemTable table : kCountingOrder) {
        forEachRecord(table, [&](ItemHeader& h, int i) {
            if (beyondSimpleShape(h, point, tolerance) || !considered(h, table, rules) ||
                !hitForOperation(h, point, tolerance, rules))
                return;
            ++count;
            found = ItemReference{h.kind, i};
        });
    }
    return count;
}

int selectedItemAtPoint(Point2D point, ItemReference& found) {
    return pickItemsAtPoint(point, found, PickFilter::Selected);
}

int isSelectedItemAtPoint(Point2D point) {
    ItemReference dropped;
    return selectedItemAtPoint(point, dropped);
}

int unselectedItemAtPoint(Point2D point, ItemReference& found) {
    return pickItemsAtPoint(point, found, PickFilter::Normal);
}

bool lockedItemAtPoint(Point2D point) {
    const double tolerance = pickToleranceWorld();
    const PickRules rules{PickOperation::Locked, PickFilter::NormalOrSelected, false};
    CyclicHit hit;
    for (ItemTable table : kCyclicOrder)
        if (scanForFirstHit(table, 0, 1 << 30, point, tolerance, rules, hit)) return true;
    return false;
}

PickedState pickNextItemState(Point2D point, std::int32_t startKind, std::int32_t startIndex) {
    const CyclicHit hit = findNextHit(point, startKind, startIndex, PickRules{PickOperation::NextState});
    if (!hit.item) return PickedState::Nothing;
    return hit.item->state == StateNormal ? PickedState::Normal : PickedState::Selected;
}

void toggleItemAtPointFrom(Point2D point, std::int32_t startKind, std::int32_t startIndex) {
    const CyclicHit hit = findNextHit(point, startKind, startIndex, PickRules{PickOperation::Toggle});
    if (hit.item && currentDocument) {
        // setItemSelected toggles the highlight once and, on deselecting a
        // curve whose handles are shown, hides them and shrinks its tile mask.
        setItemSelected(*hit.item, hit.index, hit.item->state == StateNormal);
        currentDocument->singleSelectionKind = tableKindCode(hit.table, *hit.item);
        currentDocument->singleSelectionIndex = hit.index;
    }
    updateToolOptionItems();
    refreshPropertyBar();
}

void toggleItemAtPoint(Point2D point) {
    if (!currentDocument) return;
    toggleItemAtPointFrom(point, currentDocument->singleSelectionKind,
                          currentDocument->singleSelectionIndex + 1);
}
