#include "tools/snap_search.h"

#include <cmath>

#include "database/item_index.h"
#include "database/blocks.h"
#include "database/document_record.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "geometry/block_contents.h"
#include "geometry/item_intersections.h"
#include "geometry/item_snap_points.h"
#include "database/view_mapping.h"
#include "database/tool_input_state.h"
#include "app/tool_palette.h"

namespace {

// The scan-label family of the tool palette: section drawings do not snap
// while it is current, so a label is never pulled onto a section.
constexpr int kScanLabelFamily = 6;

// Plateaus made for roads and paths are not drawn as outlines of their own.
constexpr std::uint32_t kRoadPlateauFlags = ItemFlag::PointSubKind2 | ItemFlag::PointSubKind3;

double planeDistance(const Point2D& a, const Point2D& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Everything one search compares; it lives for one call.
struct SnapContext {
    Point2D cursor;
    double tolerance = 0.0;
    TileBit tile;
    bool sectionsSnap = true;
};

bool isSearchedVertexList(ItemKind kind) {
    // Kinds 7 and 8 are working codes without a drawn shape.
    return kind == Kind::Polyline || kind == Kind::ArcPolyline || kind == Kind::Spline ||
           kind == Kind::Freehand;
}

// The per-table conditions beyond the common filter.
bool passesTableRule(const ItemHeader& h, ItemTable table, const SnapContext& c) {
    switch (table) {
    case ItemTable::Texts:
        return h.kind == Kind::Text && h.state == StateSelected;
    case ItemTable::VertexLists:
        return isSearchedVertexList(h.kind);
    case ItemTable::SectionDrawings:
        return c.sectionsSnap;
    case ItemTable::Plateaus:
        return (recordAs<PlateauItem>(h).props.flags & kRoadPlateauFlags) == 0;
    case ItemTable::Boundaries:
        return h.kind == Kind::SiteBoundary;
    default:
        return true;
    }
}

// The common filter of both phases: live, on the cursor's tile, visible
// (items on locked layers snap), with the table's own rule.  The cheap tests
// come first; the table rule also keeps the records without a property block
// (text labels of kind 21, area records) away from the visibility test.
bool isCandidate(const ItemHeader& h, ItemTable table, const SnapContext& c) {
    if (h.state <= 0 || !touchesTile(h, c.tile) || !passesTableRule(h, table, c)) return false;
    return isItemVisible(getItemPropPtr(&h));
}

// Phase 1: the nearest characteristic point strictly within the tolerance.
class CharacteristicSearch {
public:
    explicit CharacteristicSearch(const SnapContext& c) : c_(c), best_(c.cursor) {}

    // The candidate at distance d (its point in `at`) is taken when strictly
    // nearer than the tolerance and than the best so far.
    bool offer(double d, const Point2D& at) {
        if (!(d < c_.tolerance) || !(d < bestDistance_)) return false;
        bestDistance_ = d;
        best_ = at;
        found_ = true;
        return true;
    }

    void offerItem(const ItemHeader& h) {
        Point2D at = c_.cursor;
        const bool taken = offer(nearestItemSnapPoint(&h, at, false), at);
        if (taken || h.state != StateSelected) return;
        if (h.kind == Kind::Dimension || h.kind == Kind::DimensionVariant) {
            // A selected dimension offers the corners of its text as well.
            Point2D textAt = c_.cursor;
            offer(recordAs<DimensionRecord>(h).text.box.distanceTo(textAt), textAt);
        }
    }

    void searchTable(ItemTable table) {
        forEachRecordOnTile(table, c_.tile, [&](ItemHeader& h, int) {
            if (isCandidate(h, table, c_)) offerItem(h);
        });
    }

    void searchBlock(const BlockItem& block, bool useTiles) {
        Point2D at = c_.cursor;
        const double d = nearestBlockSnapPoint(&block, at, useTiles, c_.tile.word, c_.tile.bit);
        offer(d, at);
    }

    bool found() const { return found_; }
    const Point2D& best() const { return best_; }

private:
    const SnapContext& c_;
    Point2D best_;
    double bestDistance_ = kHugeValue;
    bool found_ = false;
};

// Phase 2: the nearest point on an item, and the crossing of each item with
// the nearest item met before it.
class NearestSearch {
public:
    explicit NearestSearch(const SnapContext& c) : c_(c) {}

    // The item's nearest point `at` at distance d on the piece `hit`.
    void offer(double d, const Point2D& at, const ItemHit& hit) {
        if (!(d < c_.tolerance)) return;
        if (!r_.found || bestHit_.kind == 0) {
            take(d, at, hit);
            return;
        }
        Point2D crossing = c_.cursor;
        const double di = nearestIntersectionOfItems(bestHit_, hit, crossing);
        if (di < r_.bestIntersectionDistance && di < c_.tolerance) {
            r_.intersectionFound = true;
            r_.bestIntersectionDistance = di;
            r_.intersection = crossing;
        }
        if (d < r_.bestDistance) take(d, at, hit);
    }

    void offerItem(const ItemHeader& h, ItemTable table) {
        ItemHit hit;
        Point2D at = c_.cursor;
        double d = measure(h, at, hit);
        if (!(d < c_.tolerance) && h.state == StateSelected &&
            (h.kind == Kind::Dimension || h.kind == Kind::DimensionVariant)) {
            // A selected dimension away from its lines is measured at its text.
            hit = ItemHit{};
            at = c_.cursor;
            d = nearestPointOnItemDefault(&recordAs<DimensionRecord>(h).text.header, at, hit);
        }
        if (table == ItemTable::SectionDrawings) {
            // A section drawing within reach is taken whole, never crossed.
            if (d < c_.tolerance) take(d, at, hit);
            return;
        }
        offer(d, at, hit);
    }

    void searchTable(ItemTable table) {
        forEachRecordOnTile(table, c_.tile, [&](ItemHeader& h, int) {
            if (isCandidate(h, table, c_)) offerItem(h, table);
        });
    }

    void searchBlock(const BlockItem& block, bool useTiles) {
        snapInsideBlock(&block, c_.cursor, c_.tolerance, bestHit_, r_, useTiles, c_.tile.word, c_.tile.bit);
    }

    const BlockSnapResult& result() const { return r_; }

private:
    // Contour lines and the site boundary are walked with the tolerance as
    // the margin of their box tests; every other kind in full.
    double measure(const ItemHeader& h, Point2D& at, ItemHit& hit) const {
        if (h.kind == Kind::ContourLine || h.kind == Kind::SiteBoundary)
            return nearestPointOnItem(&h, at, hit, c_.tolerance, 0.05);
        return nearestPointOnItemDefault(&h, at, hit);
    }

    void take(double d, const Point2D& at, const ItemHit& hit) {
        r_.found = true;
        r_.bestDistance = d;
        r_.nearest = at;
        bestHit_ = hit;
    }

    const SnapContext& c_;
    BlockSnapResult r_;
    ItemHit bestHit_;
};

// The tables of phase 1 after the reference point, in search order; phase 2
// uses the same order less the points, and with the texts after the circles.
constexpr std::initializer_list<ItemTable> kCharacteristicTables = {
    ItemTable::Points,     ItemTable::Lines,       ItemTable::Dimensions,  ItemTable::Circles,
    ItemTable::Texts,      ItemTable::VertexLists, ItemTable::Hatches,     ItemTable::SectionDrawings,
    ItemTable::Lanes,      ItemTable::Crossings,   ItemTable::BlockModels, ItemTable::Plateaus,
    ItemTable::HousePlots, ItemTable::Contours,    ItemTable::Boundaries,
};
constexpr std::initializer_list<ItemTable> kNearestTables = {
    ItemTable::Lines,       ItemTable::Dimensions,  ItemTable::Circles,         ItemTable::Texts,
    ItemTable::VertexLists, ItemTable::Hatches,     ItemTable::SectionDrawings, ItemTable::Lanes,
    ItemTable::Crossings,   ItemTable::BlockModels, ItemTable::Plateaus,        ItemTable::HousePlots,
    ItemTable::Contours,    ItemTable::Boundaries,
};

bool snapToCharacteristicPoint(const DocumentRecord& doc, const SnapContext& c, Point2D& point) {
    CharacteristicSearch search(c);
    const Point2D& reference = doc.toolState.referencePoint;
    search.offer(planeDistance(c.cursor, reference), reference);
    for (ItemTable table : kCharacteristicTables) search.searchTable(table);
    search.searchBlock(doc.pasteBlock, true);
    search.searchBlock(doc.feedbackBlock, false);
    if (!search.found()) return false;
    point = search.best();
    return true;
}

SnapResult snapToNearestPoint(const DocumentRecord& doc, const SnapContext& c, Point2D& point) {
    NearestSearch search(c);
    for (ItemTable table : kNearestTables) search.searchTable(table);
    search.searchBlock(doc.pasteBlock, true);
    search.searchBlock(doc.feedbackBlock, false);
    const BlockSnapResult& r = search.result();
    if (r.intersectionFound) {
        point = r.intersection;
        return SnapResult::Intersection;
    }
    if (r.found) {
        point = r.nearest;
        return SnapResult::PointOnItem;
    }
    return SnapResult::Nothing;
}

}  // namespace

double snapTolerance() { return deviceToWorldLength(pickTolerance); }

SnapResult snapToPoint(Point2D& point) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return SnapResult::Nothing;
    SnapContext c;
    c.cursor = point;
    c.tolerance = snapTolerance();
    c.tile = tileBitOfPoint(point.x, point.y);
    c.sectionsSnap = currentToolFamily() != kScanLabelFamily;
    if (snapToCharacteristicPoint(*doc, c, point)) return SnapResult::CharacteristicPoint;
    return snapToNearestPoint(*doc, c, point);
}
