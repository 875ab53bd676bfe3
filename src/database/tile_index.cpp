#include "database/tile_index.h"
#include "database/item_index.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "database/document_record.h"
#include "database/rect_tests.h"
#include "geometry/block_contents.h"
#include "platform/memory.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Tiles used while no document is current.
DrawingTile gNoDocumentTiles[TileCount];

// Whether applyTileMasks computes a record's mask: a live one or one of the
// current operation; with onlyUnmasked, only while its mask is empty.
struct MaskChoice {
    const DocumentRecord* doc = nullptr;
    bool onlyUnmasked = false;
    bool operator()(const ItemHeader* h) const {
        if (!h || !(h->state > 0 || h->serial == doc->currentSerial)) return false;
        return !onlyUnmasked || (h->tileMaskLow == 0 && h->tileMaskHigh == 0);
    }
};

// A table of records kept back to back in a Handle (RecordTable, or the
// lane and crossing tables).
template <class T, class Table>
void maskHandleTable(const Table& table, const DrawingTile* tiles, const MaskChoice& needsMask) {
    for (int i = 0; i < table.count; ++i) {
        T* rec = storedRecordAt<T>(table.storage, table.count, i);
        if (rec && needsMask(&rec->header)) computeTileMask(&rec->header, tiles);
    }
}

template <class T>
void maskGrowableTable(GrowableTable<T>& table, const DrawingTile* tiles, const MaskChoice& needsMask) {
    table.storage.lock();
    for (int i = 0; i < table.count; ++i) {
        T* rec = table.storage.elementAt(i);
        if (rec && needsMask(&rec->header)) computeTileMask(&rec->header, tiles);
    }
    table.storage.unlock();
}

// The tiles seen as columns and rows: a grid is regular when every tile
// spans its column's x range and its row's y range, each range in order.
// buildTileGrid lays out such grids; any other set of tiles is tested tile
// by tile.  The grid of the last tiles seen is kept, with the bounds it was
// derived from, and checked against the tiles on every use.
struct TileGrid {
    bool regular = false;
    double columnMin[TileColumns]{}, columnMax[TileColumns]{};
    double rowMin[TileRows]{}, rowMax[TileRows]{};
    double bounds[TileCount][4]{};  // xmin, ymin, xmax, ymax of each tile
};

constexpr std::uint64_t AllTiles = (std::uint64_t{1} << TileCount) - 1;

// Nonzero when a bound differs from the kept one, by its bits (so a bound
// that is not a number still matches itself), without a branch per tile.
std::uint64_t boundsDiffer(const double (&b)[4], const DrawingTile& t) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    return (bits(b[0]) ^ bits(t.xmin)) | (bits(b[1]) ^ bits(t.ymin)) | (bits(b[2]) ^ bits(t.xmax)) |
           (bits(b[3]) ^ bits(t.ymax));
}

TileGrid deriveGrid(const DrawingTile* tiles) {
    TileGrid g;
    for (int i = 0; i < TileCount; ++i) {
        const DrawingTile& t = tiles[i];
        g.bounds[i][0] = t.xmin;
        g.bounds[i][1] = t.ymin;
        g.bounds[i][2] = t.xmax;
        g.bounds[i][3] = t.ymax;
    }
    for (int c = 0; c < TileColumns; ++c) {
        g.columnMin[c] = tiles[c].xmin;
        g.columnMax[c] = tiles[c].xmax;
    }
    for (int r = 0; r < TileRows; ++r) {
        g.rowMin[r] = tiles[r * TileColumns].ymin;
        g.rowMax[r] = tiles[r * TileColumns].ymax;
    }
    g.regular = true;
    for (int i = 0; i < TileCount && g.regular; ++i) {
        const DrawingTile& t = tiles[i];
        const int c = i % TileColumns, r = i / TileColumns;
        // Written so that a NaN bound makes the grid irregular.
        g.regular = t.xmin == g.columnMin[c] && t.xmax == g.columnMax[c] && t.ymin == g.rowMin[r] &&
                    t.ymax == g.rowMax[r] && t.xmin <= t.xmax && t.ymin <= t.ymax;
    }
    return g;
}

const TileGrid& gridOf(const DrawingTile* tiles) {
    static TileGrid kept;
    static bool derived = false;
    std::uint64_t differ = derived ? 0 : 1;
    for (int i = 0; i < TileCount; ++i) differ |= boundsDiffer(kept.bounds[i], tiles[i]);
    if (differ) {
        kept = deriveGrid(tiles);
        derived = true;
    }
    return kept;
}

// An axis-parallel box that holds every part of an item the tile test can
// find: outside it (by more than the rectangle tolerance) the test answers
// false.
struct ItemBox {
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    bool numbers = true;  // false once a coordinate was not a number
    void start(double x, double y) {
        xmin = xmax = x;
        ymin = ymax = y;
        numbers = !std::isnan(x) && !std::isnan(y);
    }
    void add(double x, double y) {
        if (std::isnan(x) || std::isnan(y)) numbers = false;
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
};

// The box of a point, a line, a circle or arc (the whole circle) or a
// polyline (its vertices); false for the other kinds, which are tested tile
// by tile, and for an item with a coordinate that is not a number.
bool boundedBoxOf(const ItemHeader* item, ItemBox& box) {
    switch (item->kind) {
    case Kind::Point: {
        const Point3D& p = reinterpret_cast<const PointItem*>(item)->position;
        box.start(p.x, p.y);
        break;
    }
    case Kind::Line: {
        const auto* line = reinterpret_cast<const LineItem*>(item);
        box.start(line->start.x, line->start.y);
        box.add(line->end.x, line->end.y);
        break;
    }
    case Kind::Circle:
    case Kind::Arc: {
        const auto* circle = reinterpret_cast<const CircleItem*>(item);
        const double r = std::fabs(circle->radius);
        box.start(circle->centre.x - r, circle->centre.y - r);
        box.add(circle->centre.x + r, circle->centre.y + r);
        break;
    }
    case Kind::Polyline: {
        // A list too short to hold a segment goes to the tile tests.
        const auto* list = reinterpret_cast<const VertexListItem*>(item);
        if (!list->vertices || list->vertexCount < 2) return false;
        const std::int64_t available = getHandleSize(list->vertices) /
                                       static_cast<std::int64_t>(sizeof(Point3D));
        const int n = static_cast<int>(std::min<std::int64_t>(list->vertexCount, available));
        if (n < 2) return false;
        const Point3D* v = handleData<Point3D>(list->vertices);
        box.start(v[0].x, v[0].y);
        for (int i = 1; i < n; ++i) box.add(v[i].x, v[i].y);
        break;
    }
    default:
        return false;
    }
    return box.numbers;
}

// Bits of the columns (or rows) whose range meets [lo, hi] widened by the
// rectangle tolerance, as the point test widens a tile.
template <int N>
unsigned rangesMeeting(const double (&min)[N], const double (&max)[N], double lo, double hi) {
    unsigned bits = 0;
    for (int i = 0; i < N; ++i)
        if (min[i] - RectTolerance <= hi && max[i] + RectTolerance >= lo) bits |= 1u << i;
    return bits;
}

// The tiles a box meets are those in the columns and rows it meets.  A tile
// that holds the whole box of a point or a line is touched without a test
// (the point, or the line's end points, lie in it); the other tiles the box
// meets get the item's own test.
std::uint64_t maskFromBox(const ItemHeader* item, const ItemBox& box, const TileGrid& grid) {
    const unsigned columns = rangesMeeting(grid.columnMin, grid.columnMax, box.xmin, box.xmax);
    const unsigned rows = rangesMeeting(grid.rowMin, grid.rowMax, box.ymin, box.ymax);
    if (!columns || !rows) return 0;
    const bool insideMeansTouched = item->kind == Kind::Point || item->kind == Kind::Line;
    std::uint64_t mask = 0;
    for (int r = 0; r < TileRows; ++r) {
        if (!(rows & (1u << r))) continue;
        for (int c = 0; c < TileColumns; ++c) {
            if (!(columns & (1u << c))) continue;
            const double x1 = grid.columnMin[c], x2 = grid.columnMax[c];
            const double y1 = grid.rowMin[r], y2 = grid.rowMax[r];
            const int i = r * TileColumns + c;
            const bool holdsBox = x1 <= box.xmin && box.xmax <= x2 && y1 <= box.ymin && box.ymax <= y2;
            if ((insideMeansTouched && holdsBox) || itemInRect(item, x1, y1, x2, y2, i))
                mask |= std::uint64_t{1} << i;
        }
    }
    return mask;
}

}  // namespace

DrawingTile* documentTiles() { return currentDocument ? currentDocument->tiles : gNoDocumentTiles; }

void resetDocumentTiles(DocumentRecord* doc) {
    if (!doc) return;
    for (DrawingTile& t : doc->tiles) t = DrawingTile{};
}

void buildTileGrid(double x0, double y0, double x1, double y1, DrawingTile* tiles) {
    const double w = (x1 - x0) * 0.125;
    const double h = (y1 - y0) * 0.16666666666666666;
    double y = y0;
    double centreSum = 2.0 * y0 + h;  // twice the centre y of the current row
    for (int row = 0; row < TileRows; ++row) {
        double x = x0;
        for (int col = 0; col < TileColumns; ++col) {
            DrawingTile& t = tiles[row * TileColumns + col];
            t.xmin = col == 0 ? x0 : x - 0.1 * w;
            t.xmax = col == TileColumns - 1 ? x1 : x + 1.1 * w;
            t.ymin = row == 0 ? y0 : y - 0.1 * h;
            t.ymax = row == TileRows - 1 ? y1 : y + 1.1 * h;
            t.centreX = (2.0 * x + w) * 0.5;
            t.centreY = centreSum * 0.5;
            t.reserved = 0;
            x += w;
        }
        y += h;
        centreSum += 2.0 * h;
    }
}

void rebuildTiles(double x0, double y0, double x1, double y1) {
    DrawingTile* tiles = documentTiles();
    buildTileGrid(x0, y0, x1, y1, tiles);
    applyTileMasks(tiles);
}

void tileReadDocument(double x0, double y0, double x1, double y1) {
    DrawingTile* tiles = documentTiles();
    buildTileGrid(x0, y0, x1, y1, tiles);
    applyTileMasks(tiles, true);
}

int tileOfPoint(double x, double y, const DrawingTile* tiles) {
    int best = -1;
    double bestProduct = 0.0;
    for (int i = 0; i < TileCount; ++i) {
        const DrawingTile& t = tiles[i];
        if (!(t.xmin <= x && x <= t.xmax && t.ymin <= y && y <= t.ymax)) continue;
        double product = std::fabs(t.centreX - x) * std::fabs(t.centreY - y);
        if (best < 0 || product < bestProduct) {
            best = i;
            bestProduct = product;
        }
    }
    return best;
}

TileBit tileBitOfPoint(double x, double y) {
    int t = tileOfPoint(x, y, documentTiles());
    TileBit result;
    if (t < 0) return result;  // outside every tile: no bit, matches no item
    if (t > 31) {
        result.word = 1;
        result.bit = 1u << (t - 32);
    } else {
        result.bit = 1u << t;
    }
    return result;
}

bool touchesTile(const ItemHeader& item, const TileBit& tile) {
    const std::uint32_t word = tile.word == 0 ? item.tileMaskLow : item.tileMaskHigh;
    return (word & tile.bit) != 0;
}

void computeTileMask(ItemHeader* item, const DrawingTile* tiles) {
    if (!item) return;
    std::uint64_t mask = 0;
    ItemBox box;
    if (item->kind == Kind::BlockReference) {
        mask = AllTiles;
    } else if (const TileGrid& grid = gridOf(tiles); grid.regular && boundedBoxOf(item, box)) {
        mask = maskFromBox(item, box, grid);
    } else {
        for (int i = 0; i < TileCount; ++i) {
            const DrawingTile& t = tiles[i];
            if (itemInRect(item, t.xmin, t.ymin, t.xmax, t.ymax, i)) mask |= std::uint64_t{1} << i;
        }
    }
    item->tileMaskLow = static_cast<std::uint32_t>(mask);
    item->tileMaskHigh = static_cast<std::uint32_t>(mask >> 32);
    // The remembered tile lists take the record's tiles and geometry box.
    noteRecordTiles(item);
}

bool itemGeometryBox(const ItemHeader* item, double& xmin, double& ymin, double& xmax, double& ymax) {
    ItemBox box;
    if (!item || !boundedBoxOf(item, box)) return false;
    xmin = box.xmin;
    ymin = box.ymin;
    xmax = box.xmax;
    ymax = box.ymax;
    return true;
}

void applyTileMasks(const DrawingTile* tiles, bool onlyUnmasked) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // Every mask may change: the tile lists are built again when next asked
    // for, not mended record by record.
    noteItemTablesChanged();
    const MaskChoice needsMask{doc, onlyUnmasked};
    maskGrowableTable(doc->points, tiles, needsMask);
    maskHandleTable<LineItem>(doc->lines, tiles, needsMask);
    maskHandleTable<DimensionRecord>(doc->dimensions, tiles, needsMask);
    maskHandleTable<CircleItem>(doc->circles, tiles, needsMask);
    maskGrowableTable(doc->texts, tiles, needsMask);
    maskHandleTable<VertexListItem>(doc->vertexLists, tiles, needsMask);
    maskHandleTable<HatchItem>(doc->hatches, tiles, needsMask);
    maskHandleTable<SectionDrawingItem>(doc->sectionDrawings, tiles, needsMask);
    maskHandleTable<RoadItem>(doc->roads, tiles, needsMask);
    maskHandleTable<PathItem>(doc->paths, tiles, needsMask);
    maskHandleTable<BlockModelItem>(doc->blockModels, tiles, needsMask);
    maskHandleTable<PlateauItem>(doc->plateaus, tiles, needsMask);
    maskHandleTable<HousePlotItem>(doc->housePlots, tiles, needsMask);
    maskGrowableTable(doc->contours, tiles, needsMask);
    maskHandleTable<BoundaryItem>(doc->boundaries, tiles, needsMask);
    maskHandleTable<DBLane>(doc->lanes, tiles, needsMask);
    maskHandleTable<DBCrossing>(doc->crossings, tiles, needsMask);
    // The members of the paste block follow the view while they are dragged.
    if (!onlyUnmasked) computeBlockTileMask(&doc->pasteBlock, tiles);
}
