// What the database remembers of its tables (the selection, the records on
// each tile and the records of the running operation) against the plain walk
// over every record, on a random document through random insertions,
// deletions, selections, undos, rollbacks, moved items and new tile grids:
// the answers never differ.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "database/item_deletion.h"
#include "database/item_index.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "database/tile_index.h"
#include "database/window_selection.h"
#include "tools/snap_search.h"
#include "tools_fixture.h"

namespace {

class RememberedTablesTest : public ToolsDocumentTest {
protected:
    // The plain walk's selection: count and the last selected record met.
    static int walkedSelection(ItemKind& kind, int& index) {
        int n = 0;
        forEachRecord(SelectionCountedTables, [&](ItemHeader& h, int i) {
            if (h.state != StateSelected) return;
            ++n;
            kind = h.kind;
            index = i;
        });
        return n;
    }

    // The records of the table whose mask holds the tile, by the walk and by
    // the remembered lists (both filtered by the mask, as the searches do).
    static std::set<int> walkedOnTile(ItemTable table, TileBit tile) {
        std::set<int> out;
        forEachRecord(table, [&](ItemHeader& h, int i) {
            if (touchesTile(h, tile)) out.insert(i);
        });
        return out;
    }
    static std::set<int> rememberedOnTile(ItemTable table, TileBit tile) {
        std::set<int> out;
        forEachRecordOnTile(table, tile, [&](ItemHeader& h, int i) {
            if (touchesTile(h, tile)) out.insert(i);
        });
        return out;
    }

    void expectSameAnswers(int round) {
        ItemKind walkedKind = 0, rememberedKind = 0;
        int walkedIndex = -1, rememberedIndex = -1;
        const int walked = walkedSelection(walkedKind, walkedIndex);
        ASSERT_EQ(lastSelectedItem(rememberedKind, rememberedIndex), walked) << round;
        EXPECT_EQ(selectedItemCount(), walked) << round;
        if (walked > 0) {
            EXPECT_EQ(rememberedKind, walkedKind) << round;
            EXPECT_EQ(rememberedIndex, walkedIndex) << round;
        }
        for (ItemTable table : {ItemTable::Lines, ItemTable::Circles, ItemTable::Points}) {
            for (int t = 0; t < TileCount; ++t) {
                const TileBit tile{t / 32, 1u << (t % 32)};
                ASSERT_EQ(rememberedOnTile(table, tile), walkedOnTile(table, tile))
                    << "round " << round << " table " << static_cast<int>(table) << " tile " << t;
            }
            // The extent a tile list keeps beside a record on the tile holds
            // the record's box as it is now (after moves too).
            for (int t = 0; t < TileCount; ++t) {
                const TileBit tile{t / 32, 1u << (t % 32)};
                std::vector<ListedRecord> listed;
                recordsOnTiles(table, tile.word == 0 ? tile.bit : 0, tile.word == 1 ? tile.bit : 0, listed);
                for (const ListedRecord& r : listed) {
                    const ItemHeader* h = tableRecordHeader(table, r.index);
                    double xmin, ymin, xmax, ymax;
                    if (!h || !touchesTile(*h, tile) || !itemGeometryBox(h, xmin, ymin, xmax, ymax)) continue;
                    ASSERT_TRUE(r.kept) << "round " << round << " record " << r.index;
                    EXPECT_TRUE(r.extent.xmin <= xmin && r.extent.ymin <= ymin && r.extent.xmax >= xmax &&
                                r.extent.ymax >= ymax && r.extent.xmax - xmax < 1e-3 &&
                                xmin - r.extent.xmin < 1e-3)
                        << "round " << round << " table " << static_cast<int>(table) << " record " << r.index;
                }
            }
            // Undo's records: those that carry the running operation's serial,
            // found without the walk once an operation was opened.
            const std::int32_t serial = doc_.currentSerial;
            std::set<int> walkedOfOperation, rememberedOfOperation;
            forEachRecord(table, [&](ItemHeader& h, int i) {
                if (h.serial == serial) walkedOfOperation.insert(i);
            });
            forEachRecordOfOperation(table, serial,
                                     [&](ItemHeader&, int i) { rememberedOfOperation.insert(i); });
            EXPECT_EQ(rememberedOfOperation, walkedOfOperation) << "round " << round << " serial " << serial;
            EXPECT_NE(operationRecords(table, serial), nullptr) << "round " << round;
        }
    }
};

TEST_F(RememberedTablesTest, AnswersEqualThePlainWalkThroughRandomEdits) {
    std::mt19937 rng(59);
    std::uniform_real_distribution<double> coord(0.0, 80.0);
    std::uniform_int_distribution<int> op(0, 10);
    for (int i = 0; i < 300; ++i) {
        const double x = coord(rng), y = coord(rng) * 0.75;
        if (i % 3 == 0)
            insertCircle(x, y, 1 + i % 5);
        else if (i % 3 == 1)
            insertLine(x, y, x + 4, y + 3);
        else
            insertPoint(x, y, 1.0, 0x10000);
    }
    newOperationSerial();
    for (int round = 0; round < 400; ++round) {
        const double x = coord(rng), y = coord(rng) * 0.75;
        switch (op(rng)) {
        case 0:
            newOperationSerial();
            insertLine(x, y, x + 2, y - 5, kGeneralLayer, round % 2 ? StateSelected : StateNormal);
            break;
        case 1: {
            newOperationSerial();
            const int n = doc_.lines.count;
            if (n > 0) deleteItem(Kind::Line, static_cast<int>(rng() % n), false);
            break;
        }
        case 2:
            toggleSelectionInRect(x, y, x + 15, y + 10);
            break;
        case 3:
            selectItem(Kind::Arc, static_cast<int>(rng() % doc_.circles.count));
            break;
        case 4:
            deselectAll();
            break;
        case 5:
            undoRedoLastOperation();
            break;
        case 6: {
            // An item moves and its mask follows.
            LineItem& l = lineAt(static_cast<int>(rng() % doc_.lines.count));
            l.start = {x, y, 0};
            l.end = {x + 1, y + 1, 0};
            computeTileMask(&l.header, documentTiles());
            break;
        }
        case 7:
            rebuildTiles(x - 40, y - 30, x + 40, y + 30);
            break;
        case 8: {
            // A line made and deleted in one operation frees its slot at
            // once; the next line of the operation takes it.
            newOperationSerial();
            const int made = insertLine(x, y, x + 3, y + 1);
            if (made >= 0) deleteItem(Kind::Line, made, false);
            insertLine(x + 1, y, x - 4, y + 2, kGeneralLayer, StateSelected);
            break;
        }
        case 9:
            newOperationSerial();
            insertCircle(x, y, 2);
            deleteItem(Kind::Point, static_cast<int>(rng() % doc_.points.count), false);
            rollbackOperation();
            break;
        default:
            setAllSelected(true);
            break;
        }
        expectSameAnswers(round);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
