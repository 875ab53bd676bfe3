// Moving the selection by a vector: what each kind moves (the height only
// for plateaus and house plots), the families that move together, the items
// that stay, one Undo for the whole move however many items it takes, and
// the table locks after the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "database/hatch_helpers.h"
#include "database/item_insertion.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "docfile/document_save.h"
#include "desktop/beep.h"
#include "editing/clipboard_fixture.h"
#include "editing/selection_move.h"
#include "database/text_item.h"
#include "support/beep_count.h"
#include "support/save_time.h"

namespace {

// Fills the document tables with selected and unselected records, moves the selection by a vector
// and reads the live records back to compare positions, flags and lock counts. Records go in
// through insertSelected, which marks the stored record, and results are found again through
// live(), which skips those whose state is not above 0. Each test calls newOperationSerial()
// between its set-up and the move, so that the move, its undo or its rollback does not take in the
// records just inserted. The last test compares the whole document, once as a dump of header words
// and once as saved bytes.
class SelectionMoveTest : public ClipboardDocumentTest {
protected:
    void SetUp() override {
        ClipboardDocumentTest::SetUp();
        // Cleared after the base set-up, so that the beep counts cover only what the test itself
        // causes.
        desktop::clearBeepLog();
    }

    // Inserts the record and then sets the state on the one in the table, not on h. The caller
    // keeps its own record, and where that owns buffers it frees them afterwards, which leaves the
    // stored one intact. The return value is the table index.
    static int insertSelected(ItemHeader& h, ItemState state = StateSelected) {
        const long at = insertItem(&h);
        EXPECT_GE(at, 0);
        int count = 0;
        if (ItemHeader* in = kindRecordHeader(h.kind, static_cast<int>(at), count)) in->state = state;
        return static_cast<int>(at);
    }
    // Adds a line from (x, 0) to (x, 10), so x tells the lines apart and a start.y other than 0
    // shows a vertical move.
    static void addLine(double x, ItemState state = StateSelected) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.start = {x, 0, 0};
        l.end = {x, 10, 0};
        insertSelected(l.header, state);
    }
    // Returns pointers into the table itself, so the tests call it anew after a move or an undo
    // instead of keeping an earlier result.
    static std::vector<ItemHeader*> live(ItemTable table) {
        std::vector<ItemHeader*> out;
        forEachRecord(table, [&](ItemHeader& h, int) {
            if (h.state > 0) out.push_back(&h);
        });
        return out;
    }
    // A contour line at level 5 with the link id and a label of it.
    static void addContourWithLabel(std::int32_t linkId, bool contourSelected) {
        ContourLine c;
        initContourLine(&c);
        // Contour and label carry the same link id, and the label also names ContourLine as its
        // owner kind. Together these tie the label to its contour.
        c.header.linkId = linkId;
        c.level = 5.0;
        ContourPiece piece;
        piece.start = {0, 0};
        piece.end = {10, 0};
        setContourPiece(&c, 0, piece);
        c.pieceCount = 1;
        // State 1 is live but not selected, so the contour still counts in live() while the move
        // sees only its label as selected.
        insertSelected(c.header, contourSelected ? StateSelected : 1);
        freeContourLine(&c);
        DBText label;
        label.header.ownerKind = Kind::ContourLine;
        label.header.linkId = linkId;
        label.text.assign("5");
        label.box.x = 4;
        label.box.y = 1;
        // The label is selected in both cases; only the contour's state varies.
        insertSelected(label.header);
    }
};

TEST_F(SelectionMoveTest, AnUpwardVectorRaisesPlateausAndHousePlotsAndNothingElse) {
    PlateauItem plateau;
    initPlateauRecord(&plateau);
    plateau.header.kind = Kind::Plateau;
    plateau.level = 3.0;
    // All corners lie at height 3, the same as the level, and differ in x and y so that a shift in
    // plan would be seen.
    const Point3D corners[] = {{0, 0, 3}, {10, 0, 3}, {10, 10, 3}};
    for (int i = 0; i < 3; ++i) setPlateauNode(&plateau, corners[i], i);
    insertSelected(plateau.header);
    freePlateauRecord(&plateau);
    HousePlotItem plot;
    initHousePlotRecord(&plot);
    plot.header.kind = Kind::HousePlot;
    plot.baseLevel = 7.0;
    for (int i = 0; i < 3; ++i) setHousePlotNode(&plot, corners[i], i);
    insertSelected(plot.header);
    freeHousePlotRecord(&plot);
    // This line is selected as well, which makes it the counter-check: it must keep z at 0 while
    // the plateau goes from 3 to 4 and the plot from 7 to 8.
    addLine(20);

    newOperationSerial();
    EXPECT_EQ(moveSelectionBy({0, 0, 1}), kMoveInserted);
    const std::vector<ItemHeader*> plateaus = live(ItemTable::Plateaus), plots = live(ItemTable::HousePlots),
                                   lines = live(ItemTable::Lines);
    ASSERT_EQ(plateaus.size(), 1u);
    ASSERT_EQ(plots.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(recordAs<PlateauItem>(*plateaus[0]).level, 4.0);
    EXPECT_DOUBLE_EQ(recordAs<HousePlotItem>(*plots[0]).baseLevel, 8.0);
    Point3D node;
    // Index 1 is the corner (10, 0). The vector has no x or y part, so the outline must stay put
    // although the level rises.
    getPlateauNode(&recordAs<PlateauItem>(*plateaus[0]), node, 1);
    EXPECT_DOUBLE_EQ(node.x, 10.0);
    EXPECT_DOUBLE_EQ(node.y, 0.0);
    const LineItem& line = recordAs<LineItem>(*lines[0]);
    EXPECT_DOUBLE_EQ(line.start.x, 20.0);
    EXPECT_DOUBLE_EQ(line.start.z, 0.0);
    EXPECT_DOUBLE_EQ(line.end.z, 0.0);
}

TEST_F(SelectionMoveTest, AContourLabelMovesOnlyWithItsContourAndBeepsAlone) {
    struct Case {
        bool contourSelected;
        double labelX;
        std::size_t beeps;  // a selected label beeps either way
    };
    // With the contour unselected the label stays at x 4; with it selected the label follows by 2
    // to x 6.
    for (const Case c : {Case{false, 4.0, 1}, Case{true, 6.0, 1}}) {
        SCOPED_TRACE(c.contourSelected);
        // SetUp runs once per test, not per case. Without a fresh database the second pass would
        // find two labels and two contours.
        releaseDocumentDatabase();
        initDocumentDatabase();
        desktop::clearBeepLog();
        addContourWithLabel(41, c.contourSelected);
        newOperationSerial();
        // In the first case the label is the only selected item and it stays, yet the result is
        // still kMoveInserted: an item left behind does not count as a failure.
        EXPECT_EQ(moveSelectionBy({2, 0, 0}), kMoveInserted);
        EXPECT_EQ(beepsOfLength(60), c.beeps);
        const std::vector<ItemHeader*> labels = live(ItemTable::Texts);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_DOUBLE_EQ(recordAs<DBText>(*labels[0]).box.x, c.labelX);
        const std::vector<ItemHeader*> contours = live(ItemTable::Contours);
        ASSERT_EQ(contours.size(), 1u);
        const ContourLine& moved = recordAs<ContourLine>(*contours[0]);
        // Bit 0x20000 is found on the contour that moved and is absent on the one that stayed.
        EXPECT_EQ(moved.props.flags & 0x20000u, c.contourSelected ? 0x20000u : 0u);
        // Each lock the move takes on a table has to be given back, including when the label is
        // left where it is.
        EXPECT_EQ(doc_.texts.storage._data.lockCount, 0);
        EXPECT_EQ(doc_.contours.storage._data.lockCount, 0);
    }
}

TEST_F(SelectionMoveTest, ItemsOfThisOperationAndSiteBoundariesStayWhereTheyAre) {
    addLine(0);
    addLine(5);
    BoundaryItem boundary;
    boundary.header.kind = Kind::SiteBoundary;
    insertSelected(boundary.header);
    newOperationSerial();
    // The second line was written by this operation already.
    tableRecord<LineItem>(doc_.lines, 1)->header.serial = doc_.currentSerial;
    EXPECT_EQ(moveSelectionBy({1, 1, 0}), kMoveInserted);
    std::vector<double> xs;
    for (ItemHeader* h : live(ItemTable::Lines)) xs.push_back(recordAs<LineItem>(*h).start.x);
    // Sorting makes the check independent of where in the table a moved line ends up. The line at
    // 0 comes to 1 and the one at 5 stays.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{1.0, 5.0}));
    EXPECT_EQ(live(ItemTable::Boundaries).size(), 1u);
    // Comparing addresses shows that the boundary is still the very record in slot 0, not an equal
    // copy stored elsewhere.
    EXPECT_EQ(live(ItemTable::Boundaries)[0], &tableRecord<BoundaryItem>(doc_.boundaries, 0)->header);
}

TEST_F(SelectionMoveTest, MoreSelectedItemsThanOneListHoldsAllMoveAndOneUndoTakesThemBack) {
    // This is 51 above the 9999 elements a bounded list can hold, so the selection cannot fit in a
    // single one.
    constexpr int kLines = 10'050;
    for (int i = 0; i < kLines; ++i) addLine(i);
    newOperationSerial();
    EXPECT_EQ(moveSelectionBy({0, 3, 0}), kMoveInserted);
    int moved = 0, liveLines = 0;
    for (ItemHeader* h : live(ItemTable::Lines)) {
        // Counting the live lines as well catches items that were lost, or left live in both the
        // old and the new place, which the moved count alone would miss.
        ++liveLines;
        if (recordAs<LineItem>(*h).start.y == 3.0) ++moved;
    }
    EXPECT_EQ(liveLines, kLines);
    EXPECT_EQ(moved, kLines);
    // A single call has to restore all 10,050 lines, so the move must not spread them over several
    // operations.
    undoRedoLastOperation();
    int back = 0;
    for (ItemHeader* h : live(ItemTable::Lines))
        if (recordAs<LineItem>(*h).start.y == 0.0) ++back;
    EXPECT_EQ(back, kLines);
}

TEST_F(SelectionMoveTest, AFillDragsItsSectionDrawingAndADrawingItsFill) {
    // Exactly one of the pair is selected in each pass, and both must move; the shared link id 51
    // is what joins them.
    for (bool fillSelected : {true, false}) {
        SCOPED_TRACE(fillSelected);
        releaseDocumentDatabase();
        initDocumentDatabase();
        HatchItem fill;
        initHatchRecord(&fill);
        fill.header.linkId = 51;
        // The fourth corner repeats the first, which closes the outline.
        const Point3D corners[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}};
        for (int i = 0; i < 4; ++i) setHatchPoint(&fill, corners[i], i, 0);
        insertSelected(fill.header, fillSelected ? StateSelected : 1);
        freeHatchRecord(&fill);
        SectionDrawingItem drawing;
        initSectionDrawing(&drawing);
        drawing.header.kind = Kind::SectionDrawing;
        drawing.header.linkId = 51;
        drawing.anchorPoint = {20, 20, 0};
        insertSelected(drawing.header, fillSelected ? 1 : StateSelected);
        freeSectionDrawing(&drawing);

        newOperationSerial();
        EXPECT_EQ(moveSelectionBy({1, 2, 0}), kMoveInserted);
        const std::vector<ItemHeader*> drawings = live(ItemTable::SectionDrawings),
                                       fills = live(ItemTable::Hatches);
        ASSERT_EQ(drawings.size(), 1u);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_DOUBLE_EQ(recordAs<SectionDrawingItem>(*drawings[0]).anchorPoint.x, 21.0);
        Point3D first;
        // Point 1 starts at (10, 0), so the vector (1, 2) brings it to (11, 2).
        getHatchPoint(&recordAs<HatchItem>(*fills[0]), first, 1, 0);
        EXPECT_DOUBLE_EQ(first.x, 11.0);
        EXPECT_DOUBLE_EQ(first.y, 2.0);
    }
}

// Every live record of every table as the header words a move and its
// rollback touch, serials aside (records brought back carry the
// operation's).
std::vector<std::int64_t> liveRecordDump() {
    std::vector<std::int64_t> dump;
    for (ItemKind kind = 1; kind <= 33; ++kind) {
        int count = 0;
        // This first call is made for the count alone and its result is dropped. The count starts
        // at 0, so a kind for which it is not set adds nothing to the dump.
        kindRecordHeader(kind, 0, count);
        for (int i = 0; i < count; ++i) {
            const ItemHeader* h = kindRecordHeader(kind, i, count);
            if (!h || h->state <= 0) continue;
            // The slot index i is part of each entry, so a record that comes back with the same
            // contents in another slot still makes the dumps differ.
            dump.insert(dump.end(), {kind, i, h->kind, h->state, h->itemId, h->linkId, h->ownerKind,
                                     h->tileMaskLow, h->tileMaskHigh});
        }
    }
    return dump;
}

// The document as a save writes it: every live record with what it owns,
// serials written as 0; the save time blanked.
std::string savedDocument(const char* name) {
    const std::string path = testing::TempDir() + name;
    EXPECT_EQ(saveDocumentFile(path.c_str(), false), DocumentSaveResult::Saved);
    // Binary mode keeps the bytes exactly as saved, without line-end translation, so two saves can
    // be compared as strings.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::remove(path.c_str());
    // Two saves of an unchanged document can differ in their save time, which would make the
    // comparison fail for no real reason.
    return testsupport::withoutSaveTime(bytes.str());
}

// The contour table is full and held, so the contour that comes last in the
// moved list cannot be stored: the insertion fails after every other kind
// went in, the result is 2, and rolling the operation back leaves every
// table as it was.
TEST_F(SelectionMoveTest, AFailedInsertionRolledBackLeavesEveryTableAsBefore) {
    addLine(0);
    PlateauItem plateau;
    initPlateauRecord(&plateau);
    plateau.header.kind = Kind::Plateau;
    plateau.level = 3.0;
    const Point3D corners[] = {{30, 30, 3}, {40, 30, 3}, {40, 40, 3}, {30, 30, 3}};
    for (int i = 0; i < 4; ++i) setPlateauNode(&plateau, corners[i], i);
    insertSelected(plateau.header);
    freePlateauRecord(&plateau);
    PointItem point;
    point.header.kind = Kind::Point;
    point.position = {5, 5, 7};
    // New since the last build: its move keeps no earlier version in the
    // changed-point list, which is no item table, so the saves compare whole.
    point.props.flags = 0x40000;
    insertSelected(point.header);
    HatchItem fill;
    initHatchRecord(&fill);
    // The fill reuses the plateau's corners shifted 20 to the left, so its x runs from 10 to 20.
    for (int i = 0; i < 4; ++i) setHatchPoint(&fill, {corners[i].x - 20, corners[i].y, 0}, i, 0);
    insertSelected(fill.header);
    freeHatchRecord(&fill);
    DBText text;
    text.text.assign("note");
    text.box.x = 2;
    insertSelected(text.header);
    // The selected contour, then unselected ones up to the table's room.
    const auto contourAt = [](double y, ItemState state) {
        ContourLine c;
        initContourLine(&c);
        c.level = y;
        ContourPiece piece;
        piece.start = {0, y};
        piece.end = {50, y};
        setContourPiece(&c, 0, piece);
        c.pieceCount = 1;
        insertSelected(c.header, state);
        freeContourLine(&c);
    };
    // The selected contour goes in first, while there is still room; the loop below then adds
    // unselected ones until the count equals the limit.
    contourAt(50, StateSelected);
    while (doc_.contours.count < doc_.contours.storage._limit) contourAt(doc_.contours.count, 1);

    newOperationSerial();
    const std::vector<std::int64_t> before = liveRecordDump();
    // The dump sees only header words, so the saved bytes are compared too: they also cover
    // geometry, texts and other data the records own.
    const std::string savedBefore = savedDocument("before.rxq");
    // The hold starts after the reference save and ends right after the move, before the rollback.
    // A lockCount of 0 at the end therefore means that the failed move released its own locks too.
    doc_.contours.storage.lock();
    const int result = moveSelectionBy({1, 2, 0});
    doc_.contours.storage.unlock();
    EXPECT_EQ(result, kMoveFailed);
    rollbackOperation();
    EXPECT_EQ(liveRecordDump(), before);
    EXPECT_EQ(savedDocument("after.rxq"), savedBefore);
    EXPECT_EQ(doc_.points.storage._data.lockCount, 0);
    EXPECT_EQ(doc_.texts.storage._data.lockCount, 0);
    EXPECT_EQ(doc_.contours.storage._data.lockCount, 0);
    // The flag has to be false after a failed move as well, since it is global and would affect
    // later insertions.
    EXPECT_EQ(drawOnInsert, false);
}

}  // namespace
