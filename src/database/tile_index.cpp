#include "database/tile_index.h"

#include <cmath>

#include "database/document_record.h"
#include "database/rect_tests.h"
#include "geometry/pending_access.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Tiles used while no document is current.
DrawingTile gNoDocumentTiles[TileCount];

bool needsMask(const ItemHeader* h, const DocumentRecord* doc) {
    return h && (h->state > 0 || h->serial == doc->currentSerial);
}

// A table of records kept back to back in a Handle (RecordTable, or the
// lane and crossing tables).
template <class T, class Table>
void maskHandleTable(const Table& table, const DrawingTile* tiles, const DocumentRecord* doc) {
    for (int i = 0; i < table.count; ++i) {
        T* rec = storedRecordAt<T>(table.storage, table.count, i);
        if (rec && needsMask(&rec->header, doc)) computeTileMask(&rec->header, tiles);
    }
}

template <class T>
void maskGrowableTable(GrowableTable<T>& table, const DrawingTile* tiles, const DocumentRecord* doc) {
    table.storage.lock();
    for (int i = 0; i < table.count; ++i) {
        T* rec = table.storage.elementAt(i);
        if (rec && needsMask(&rec->header, doc)) computeTileMask(&rec->header, tiles);
    }
    table.storage.unlock();
}

}  // namespace

DrawingTile* documentTiles() {
    return currentDocument ? currentDocument->tiles : gNoDocumentTiles;
}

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

void computeTileMask(ItemHeader* item, const DrawingTile* tiles) {
    if (!item) return;
    std::uint32_t low = 0, high = 0;
    for (int i = 0; i < TileCount; ++i) {
        const DrawingTile& t = tiles[i];
        if (!itemInRect(item, t.xmin, t.ymin, t.xmax, t.ymax, i)) continue;
        if (i < 32) low |= 1u << i;
        else high |= 1u << (i - 32);
    }
    item->tileMaskLow = low;
    item->tileMaskHigh = high;
}

void applyTileMasks(const DrawingTile* tiles) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    maskGrowableTable(doc->points, tiles, doc);
    maskHandleTable<LineItem>(doc->lines, tiles, doc);
    maskHandleTable<DimensionItem>(doc->dimensions, tiles, doc);
    maskHandleTable<CircleItem>(doc->circles, tiles, doc);
    maskGrowableTable(doc->texts, tiles, doc);
    maskHandleTable<VertexListItem>(doc->vertexLists, tiles, doc);
    maskHandleTable<HatchItem>(doc->hatches, tiles, doc);
    maskHandleTable<SectionDrawingItem>(doc->sectionDrawings, tiles, doc);
    maskHandleTable<RoadItem>(doc->roads, tiles, doc);
    maskHandleTable<PathItem>(doc->paths, tiles, doc);
    maskHandleTable<BlockModelItem>(doc->blockModels, tiles, doc);
    maskHandleTable<PlateauItem>(doc->plateaus, tiles, doc);
    maskHandleTable<HousePlotItem>(doc->housePlots, tiles, doc);
    maskGrowableTable(doc->contours, tiles, doc);
    maskHandleTable<BoundaryItem>(doc->boundaries, tiles, doc);
    maskHandleTable<DBLane>(doc->lanes, tiles, doc);
    maskHandleTable<DBCrossing>(doc->crossings, tiles, doc);
    // The members of the paste block follow the view while they are dragged.
    computeBlockTileMask(&doc->pasteBlock, tiles);
}
