// What the database remembers of its tables (the selection and the records
// on each tile) against the plain walk over every record, on a random
// document through random insertions, deletions, selections, undos, moved
// items and new tile grids: the answers never differ.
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
        }
    }
};

TEST_F(RememberedTablesTest, AnswersEqualThePlainWalkThroughRandomEdits) {
    std::mt19937 rng(59);
    std::uniform_real_distribution<double> coord(0.0, 80.0);
    std::uniform_int_distribution<int> op(0, 8);
    for (int i = 0; i < 300; ++i) {
        const double x = coord(rng), y = coord(rng) * 0.75;
        if (i % 3 == 0)
            insertCircle(x, y, 1 + i % 5);
        else if (i % 3 == 1)
            insertLine(x, y, x + 4, y + 3);
        else
            insertPoint(x, y, 1.0, 0x10000);
    }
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
        default:
            setAllSelected(true);
            break;
        }
        expectSameAnswers(round);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
