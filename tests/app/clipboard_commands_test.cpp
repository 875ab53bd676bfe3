// Copy, Cut and Paste in the running frame by their keys: items of every
// copyable kind copied from one document and pasted into another whose origin
// differs, the site boundary that a cut leaves in place, and the Edit menu's
// enabling of Cut, Copy, Paste and Clear.
#include <algorithm>
#include <map>
#include <vector>

#include "app/document_windows.h"
#include "app/frame_fixture.h"
#include "database/block_model_records.h"
#include "database/blocks.h"
#include "records/contour_line.h"
#include "database/document_tables.h"
#include "records/vertex_lists.h"
#include "desktop/mdi.h"
#include "database/item_insertion.h"
#include "database/plateau_records.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "database/site_boundary.h"
#include "database/table_walk.h"
#include "editing/clipboard_entries.h"
#include "editing/clipboard_paste.h"
#include "database/dimension_records.h"
#include "app/clipboard_blocks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Header words that a paste renews or that the paste tool assigns: state,
// serial, link id, item id, tile mask.
void clearRenewedWords(Bytes& b, std::size_t header) {
    // The offsets count from the start of one header, which may lie inside a larger payload. A
    // word that would run past the end is skipped, so short payloads pass through unharmed.
    for (std::size_t off : {4u, 8u, 20u, 24u, 28u, 32u})
        if (header + off + 4 <= b.size()) std::fill_n(b.begin() + static_cast<long>(header + off), 4, 0);
}

// The payload of an item as the clipboard would carry it from its document,
// with the renewed words cleared.
Bytes comparable(const ItemHeader& h, const DocumentRecord& doc) {
    // Both dimension kinds share one payload layout. Without this mapping a variant would miss the
    // dimension branches below and keep its renewed words.
    const ItemKind kind = h.kind == Kind::DimensionVariant ? Kind::Dimension : h.kind;
    // The origin goes into the payload, so items of two documents with different origins give
    // equal bytes when they lie at the same real place.
    Bytes b = clipboardPayload(kind, h, doc.originX, doc.originY);
    clearRenewedWords(b, 0);
    // A dimension embeds a complete text item, whose own header is renewed as well.
    if (kind == Kind::Dimension) clearRenewedWords(b, DimensionTextOffset);
    // A text box's corners are recomputed on paste from its reference point.
    const std::size_t box = kind == Kind::Dimension ? DimensionTextOffset + 72 : 72;
    // The corners start 40 bytes into the box and take 64 bytes, so in a free text bytes 112 to
    // 175 are cleared.
    if (kind == Kind::Dimension || kind == Kind::Text)
        std::fill_n(b.begin() + static_cast<long>(box + 40), 64, 0);
    // A pasted contour piece keeps its first 64 bytes; its break vertices start anew.
    if (kind == Kind::ContourLine)
        for (std::size_t at = 136; at + 112 <= b.size(); at += 112)
            std::fill_n(b.begin() + static_cast<long>(at + 64), 48, 0);
    return b;
}

// Adds key input, document switching and a sample of the copyable items to the drawing frame.
// Documents are compared through byte payloads, so a field lost on the way shows up without a
// check written for it.
class ClipboardCommandsTest : public DrawingFrameTest {
protected:
    // The clipboard lives in the process: every test starts with it empty.
    void SetUp() override {
        DrawingFrameTest::SetUp();
        ASSERT_TRUE(dt::OpenClipboard(nullptr));
        dt::EmptyClipboard();
        dt::CloseClipboard();
    }
    // Modifiers go down before the key and come up in reverse order after it, so the key arrives
    // while they are held. The frame handles the input in runSteps, and effects can be checked
    // once this returns.
    static void pressKeys(std::vector<dt::UINT> modifiers, dt::UINT key) {
        for (dt::UINT m : modifiers) dt::injectKey(m, true);
        dt::injectKeyPress(key);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) dt::injectKey(*it, false);
        runSteps();
    }
    // Paste works on the current document, so a test that adds a second one calls this before
    // pressing keys and then checks currentDocument.
    static void activate(OpenDocument* doc) {
        dt::SendMessage(mdiClientWindow, dt::WM_MDIACTIVATE, reinterpret_cast<dt::WPARAM>(doc->window), 0);
        runSteps();
        dt::SendMessage(doc->window, dt::WM_MOUSEMOVE, 0, dt::MAKELPARAM(40, 30));
        runSteps();
    }
    static bool enabled(int command) {
        return (dt::GetMenuState(mainMenu, command, dt::MF_BYCOMMAND) & dt::MF_GRAYED) == 0;
    }

    // One item of every copyable kind, with a fill's area label and a
    // dimension attached to the line, inserted into the current document.
    static void insertOneOfEachKind() {
        // The records are locals, and those with buffers release them right after insertItem, so
        // what the document keeps must not depend on them. Each record with buffers is initialised
        // before its nodes are set and freed only after the insert.
        PointItem point;
        point.header.kind = Kind::Point;
        point.position = {3, 4, 5};
        insertItem(&point.header);
        LineItem line;
        line.header.kind = Kind::Line;
        // Link id 40 is repeated by the dimension below, which names Line as its owner kind; that
        // pair attaches the dimension to this line.
        line.header.linkId = 40;
        line.start = {1, 1, 0};
        line.end = {9, 2, 0};
        insertItem(&line.header);
        CircleItem arc;
        arc.header.kind = Kind::Arc;
        arc.centre = {5, 5, 0};
        arc.radius = 2;
        arc.endAngle = 120;
        insertItem(&arc.header);
        CircleItem circle;
        circle.header.kind = Kind::Circle;
        circle.centre = {6, 2, 0};
        circle.radius = 1.5;
        insertItem(&circle.header);
        VertexListItem spline;
        spline.header.kind = Kind::Spline;
        initVertexList(&spline);
        CurveNode node;
        node.start = {0, 0, 0};
        node.end = {4, 1, 0};
        node.startTangent = {1, 0, 0};
        node.endTangent = {0, 1, 0};
        // The same setter takes a CurveNode here and a Point3D for the polyline, so the kind is
        // set before any vertex.
        setCurveVertex(&spline, &node, 0);
        insertItem(&spline.header);
        freeVertexList(&spline);
        PlateauItem plateau;
        plateau.header.kind = Kind::Plateau;
        initPlateauRecord(&plateau);
        // Four distinct corners with no repeated first point, unlike the block model's ring and
        // the site boundary. Node 2, (36, 14), is the one followed through the paste.
        const Point3D top[] = {{30, 10, 0}, {36, 10, 0}, {36, 14, 0}, {30, 14, 0}};
        for (int i = 0; i < 4; ++i) setPlateauNode(&plateau, top[i], i);
        plateau.level = 6.0;
        insertItem(Kind::Plateau, &plateau.header);
        freePlateauRecord(&plateau);
        HousePlotItem plot;
        plot.header.kind = Kind::HousePlot;
        initHousePlotRecord(&plot);
        const Point3D corners[] = {{30, 0, 0}, {34, 0, 0}, {34, 3, 0}};
        for (int i = 0; i < 3; ++i) setHousePlotNode(&plot, corners[i], i);
        plot.baseLevel = 2.0;
        insertItem(&plot.header);
        freeHousePlotRecord(&plot);
        DBText text;
        text.text.assign("free");
        text.box.x = 2;
        text.box.y = 8;
        insertItem(&text.header);
        VertexListItem poly;
        poly.header.kind = Kind::Polyline;
        initVertexList(&poly);
        for (int i = 0; i < 3; ++i) {
            const Point3D p{1.0 * i, 3.0 - i, 0.0};
            setCurveVertex(&poly, &p, i);
        }
        insertItem(&poly.header);
        freeVertexList(&poly);
        HatchItem fill;
        fill.header.kind = Kind::Hatch;
        fill.header.linkId = 41;
        fill.props.flags = ItemFlag::OriginPoint;
        fill.fillMode = 1;
        // The outline is allocated by hand for four points, the last repeating the first, so the
        // shape is a closed triangle. The handle is disposed of after the insert.
        fill.outline = newHandle(4 * sizeof(Point3D));
        fill.outlineCount = 4;
        Point3D* o = handleData<Point3D>(fill.outline);
        o[0] = {10, 10, 0}, o[1] = {14, 10, 0}, o[2] = {14, 13, 0}, o[3] = {10, 10, 0};
        insertItem(&fill.header);
        disposeHandle(fill.outline);
        DBText label;
        // Owner kind and link id 41 tie this text to the fill above. documentItems relies on the
        // owner kind to collect the label even when it is not selected itself.
        label.header.ownerKind = Kind::Hatch;
        label.header.linkId = 41;
        label.text.assign("12.00 sq m");
        label.box.x = 12;
        label.box.y = 11;
        insertItem(&label.header);
        DimensionRecord dim;
        initDimensionRecord(&dim);
        dim.header.kind = Kind::Dimension;
        dim.header.ownerKind = Kind::Line;
        dim.header.linkId = 40;
        dim.p1 = {1, 0, 0};
        dim.p2 = {9, 0, 0};
        // p3 and p4 are the ends of the line, (1, 1) and (9, 2), and the text is its length: the
        // root of 8 * 8 + 1 * 1 is about 8.06.
        dim.p3 = {1, 1, 0};
        dim.p4 = {9, 2, 0};
        dim.text.text.assign("8.06");
        insertItem(&dim.header);
        BlockModelItem model;
        model.header.kind = Kind::BlockModel;
        initBlockModelRecord(&model);
        const Point3D ring[] = {{20, 20, 0}, {24, 20, 0}, {24, 23, 0}, {20, 20, 0}};
        for (int i = 0; i < 4; ++i) setBlockModelNode(&model, ring[i], i);
        insertItem(&model.header);
        releaseItemBuffers(&model.header);
        ContourLine contour;
        contour.level = 3;
        ContourPiece piece;
        piece.start = {0, 30};
        piece.end = {5, 31};
        setContourPiece(&contour, 0, piece);
        // The box is given by hand and spans exactly the single piece, from (0, 30) to (5, 31).
        setContourBox(&contour, 0, 30, 5, 31);
        insertItem(&contour.header);
        freeContourLine(&contour);
        insertBoundary();
    }
    static void insertBoundary() {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        initBoundaryRecord(&b);
        // The ring is closed by repeating the first node, hence five nodes for four corners. The
        // copy test expects all five back and follows node 1, (40, -5).
        const Point3D nodes[] = {{-5, -5, 0}, {40, -5, 0}, {40, 40, 0}, {-5, 40, 0}, {-5, -5, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, nodes[i], i);
        insertItem(&b.header);
        releaseItemBuffers(&b.header);
    }

    // The comparable payloads of the live items of the current document, by kind.
    static std::map<ItemKind, std::vector<Bytes>> documentItems() {
        std::map<ItemKind, std::vector<Bytes>> out;
        // Plateaus and site boundaries are left out because they do not come back from a paste
        // byte for byte; the copy test checks them separately.
        for (ItemTable t : {ItemTable::Points, ItemTable::Lines, ItemTable::Circles, ItemTable::Texts,
                            ItemTable::VertexLists, ItemTable::Hatches, ItemTable::Dimensions,
                            ItemTable::BlockModels, ItemTable::HousePlots, ItemTable::Contours})
            forEachRecord(t, [&](ItemHeader& h, int) {
                // The selection, and the fill's label that goes with its fill.
                if (h.state == StateSelected || (h.state > 0 && h.ownerKind == Kind::Hatch))
                    out[h.kind].push_back(comparable(h, *currentDocument));
            });
        // Table order and paste order may differ, so both sides are sorted before they are
        // compared.
        for (auto& [kind, list] : out) std::sort(list.begin(), list.end());
        return out;
    }
};

TEST_F(ClipboardCommandsTest, ItemsCopiedByCtrlCArriveInTheOtherDocumentByCtrlVAtTheSameRealPlace) {
    OpenDocument* a = doc_;
    // The origin is set before anything is inserted or copied, since the payloads are made
    // relative to it.
    a->record->originX = 1000.0;
    a->record->originY = 2000.0;
    insertOneOfEachKind();
    setAllSelected(true);
    const std::map<ItemKind, std::vector<Bytes>> copied = documentItems();
    // A kind missing here would be missing from the comparison too, and the test would pass
    // without having covered it.
    for (ItemKind kind :
         {Kind::Point, Kind::Line, Kind::Circle, Kind::Arc, Kind::Text, Kind::Polyline, Kind::Spline,
          Kind::Hatch, Kind::Dimension, Kind::BlockModel, Kind::HousePlot, Kind::ContourLine})
        ASSERT_EQ(copied.count(kind), 1u) << "an item of kind " << kind << " is selected";
    Point3D boundaryNode{}, plateauNode{};
    int plateaus = 0;
    forEachRecord(ItemTable::Plateaus, [&](ItemHeader& h, int) {
        if (h.state != StateSelected) return;
        ++plateaus;
        getPlateauNode(&recordAs<PlateauItem>(h), plateauNode, 2);
    });
    ASSERT_EQ(plateaus, 1) << "a plateau is selected";
    forEachRecord(ItemTable::Boundaries, [&](ItemHeader& h, int) {
        if (h.kind == Kind::SiteBoundary)
            boundaryNode = handleData<Point3D>(recordAs<BoundaryItem>(h).nodes)[1];
    });

    pressKeys({dt::VK_CONTROL}, 'C');
    ASSERT_EQ(queryClipboardFormat(kClipTagQTRX), kOwnClipboardFormat);

    OpenDocument* b = newDocument();
    ASSERT_NE(b, nullptr);
    // Local coordinates shift against the change of origin: x falls by 1100 - 1000 = 100 and y
    // rises by 2000 - 1950 = 50. Boundary node (40, -5) should therefore arrive at (-60, 45), and
    // plateau node (36, 14) at (-64, 64).
    b->record->originX = 1100.0;
    b->record->originY = 1950.0;
    activate(b);
    ASSERT_EQ(currentDocument, b->record.get());
    pressKeys({dt::VK_CONTROL}, 'V');

    // The paste puts its items into the document's paste block, not its tables, so the results are
    // read from the block's member lists.
    BlockItem& block = b->record->pasteBlock;
    std::map<ItemKind, std::vector<Bytes>> pasted;
    VertexListItem* boundary = nullptr;
    PlateauItem* plateau = nullptr;
    for (int k = 0; k < BlockMemberListCount; ++k) {
        // Each list holds records of one size, packed without gaps, so member i starts i * size
        // bytes in. A size of zero skips the list.
        const int size = blockMemberMemorySize(k);
        for (int i = 0; size > 0 && i < block.lists[k].count; ++i) {
            auto* h = reinterpret_cast<ItemHeader*>(handleData<std::uint8_t>(block.lists[k].members) +
                                                    i * size);
            // The flag tells the boundary's polyline from the ordinary one. Left in, it would be
            // an extra polyline with no counterpart among the copied items.
            if (h->kind == Kind::Polyline && (getItemPropPtr(h)->flags & 0x100000u) != 0) {
                boundary = reinterpret_cast<VertexListItem*>(h);
                continue;
            }
            // A plateau arrives with its nodes and face angles only: checked below.
            if (h->kind == Kind::Plateau) {
                plateau = reinterpret_cast<PlateauItem*>(h);
                continue;
            }
            EXPECT_EQ(h->state, 1);
            pasted[h->kind].push_back(comparable(*h, *b->record));
        }
    }
    for (auto& [kind, list] : pasted) std::sort(list.begin(), list.end());
    // Compared before the loop, because pasted[kind] adds an empty list for a kind that did not
    // arrive and would change the count.
    EXPECT_EQ(pasted.size(), copied.size());
    for (const auto& [kind, list] : copied) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(pasted[kind], list) << "equal field by field in real-world coordinates";
        // On a mismatch this names the first differing byte of each item, which points to the
        // field at fault. Lists of unequal length are skipped, as their items cannot be paired.
        if (pasted[kind].size() == list.size())
            for (std::size_t i = 0; i < list.size(); ++i)
                for (std::size_t j = 0; j < std::min(list[i].size(), pasted[kind][i].size()); ++j)
                    if (list[i][j] != pasted[kind][i][j]) {
                        ADD_FAILURE() << "item " << i << " differs first at byte " << j;
                        break;
                    }
    }
    ASSERT_EQ(pasted[Kind::Text].size(), 2u) << "the free text and the fill's label";
    ASSERT_NE(boundary, nullptr) << "the site boundary as a flagged polyline";
    ASSERT_EQ(boundary->vertexCount, 5);
    const Point3D p = handleData<Point3D>(boundary->vertices)[1];
    EXPECT_DOUBLE_EQ(p.x, boundaryNode.x - 100.0);
    EXPECT_DOUBLE_EQ(p.y, boundaryNode.y + 50.0);
    ASSERT_NE(plateau, nullptr);
    ASSERT_EQ(plateau->nodeCount, 4);
    EXPECT_DOUBLE_EQ(plateau->level, 6.0);
    Point3D q;
    getPlateauNode(plateau, q, 2);
    EXPECT_DOUBLE_EQ(q.x, plateauNode.x - 100.0);
    EXPECT_DOUBLE_EQ(q.y, plateauNode.y + 50.0);
}

TEST_F(ClipboardCommandsTest, CutCopiesASelectedSiteBoundaryAndLeavesIt) {
    insertBoundary();
    LineItem line;
    line.header.kind = Kind::Line;
    line.end = {5, 5, 0};
    insertItem(&line.header);
    setAllSelected(true);
    updateEditMenu();
    // Cut must be enabled before the key is pressed, or an unchanged boundary would prove nothing.
    ASSERT_TRUE(enabled(303)) << selectionPanelId();
    // The selection tool holds the selection, as after a selecting click.
    tools().currentTool = 900;
    tools().step = 2;
    tools().idle = 0;
    pressKeys({dt::VK_CONTROL}, 'X');
    int boundaries = 0, lines = 0;
    // A state above zero counts as live, so the boundary survives the cut while the line does not.
    forEachRecord(ItemTable::Boundaries, [&](ItemHeader& h, int) { boundaries += h.state > 0 ? 1 : 0; });
    forEachRecord(ItemTable::Lines, [&](ItemHeader& h, int) { lines += h.state > 0 ? 1 : 0; });
    EXPECT_EQ(boundaries, 1);
    EXPECT_EQ(lines, 0);
    // Pasting shows that the boundary was copied although it was not removed: two members come
    // back, not one.
    pasteFromClipboard();
    EXPECT_EQ(blockMemberCount(&currentDocument->pasteBlock), 2) << "the line and the boundary's polyline";
}

TEST_F(ClipboardCommandsTest, TheEditMenuFollowsTheSelectionTheViewTheToolAndTheClipboard) {
    // The enabling is worked out when updateEditMenu runs, so it is called again after each
    // change. Nothing is selected yet and SetUp emptied the clipboard, so all four commands start
    // greyed.
    updateEditMenu();
    EXPECT_FALSE(enabled(303));
    EXPECT_FALSE(enabled(304));
    EXPECT_FALSE(enabled(306));
    EXPECT_FALSE(enabled(305)) << "nothing on the clipboard";
    LineItem line;
    line.header.kind = Kind::Line;
    line.end = {5, 5, 0};
    insertItem(&line.header);
    setAllSelected(true);
    updateEditMenu();
    EXPECT_TRUE(enabled(303));
    EXPECT_TRUE(enabled(304));
    EXPECT_TRUE(enabled(306));
    pressKeys({dt::VK_CONTROL}, 'C');
    updateEditMenu();
    EXPECT_TRUE(enabled(305));
    // The copied block is still on the clipboard, so the tool alone greys Paste here.
    for (int tool : {700, 704, 805}) {
        tools().currentTool = tool;
        updateEditMenu();
        EXPECT_FALSE(enabled(305)) << tool;
    }
    // The tool goes back to 900 first, which leaves the view as the only reason for what follows.
    // The view is then restored for the later checks.
    tools().currentTool = 900;
    currentDocument->viewKind = kPlanView + 1;
    updateEditMenu();
    EXPECT_FALSE(enabled(305));
    EXPECT_FALSE(enabled(304));
    currentDocument->viewKind = kPlanView;

    // A host plan block alone: more than 260 bytes, the order word WW at 4.
    ASSERT_TRUE(dt::OpenClipboard(nullptr));
    // This removes the program's own block from the earlier copy, which would keep Paste enabled
    // by itself.
    dt::EmptyClipboard();
    dt::HGLOBAL plan = dt::GlobalAlloc(dt::GMEM_MOVEABLE, 300);
    auto* bytes = static_cast<std::uint8_t*>(dt::GlobalLock(plan));
    // Only the order word is set, because the size and these two bytes are what qualifies the
    // block.
    bytes[4] = bytes[5] = 'W';
    dt::GlobalUnlock(plan);
    dt::SetClipboardData(dt::RegisterClipboardFormat("PLAN"), plan);
    dt::CloseClipboard();
    updateEditMenu();
    EXPECT_TRUE(enabled(305)) << "a host plan block can be pasted";

    // Without an open document Cut, Copy and Clear are greyed; Paste stays.
    const int open = openDocumentCount;
    // The count is set to zero just for the update and put back before the checks, so a failing
    // check cannot leave it wrong. The menu keeps the state worked out while it was zero.
    openDocumentCount = 0;
    updateEditMenu();
    openDocumentCount = open;
    EXPECT_FALSE(enabled(303));
    EXPECT_FALSE(enabled(304));
    EXPECT_FALSE(enabled(306));
    EXPECT_TRUE(enabled(305));
}

}  // namespace
