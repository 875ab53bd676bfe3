// The DXF import: entities, the 3D question, tables, blocks, dimensions and
// polylines on small drawings written here, the drawing ezdxf writes, and the
// files that cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/file_paths.h"
#include "records/contour_line.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/text_records.h"
#include "desktop/message_box.h"
#include "database/dimension_records.h"
#include "import_fixture.h"
#include "io/dwg_import.h"
#include "io/dwg_import_internal.h"
#include "io/open_by_type.h"
#include "planview/drawing_primitives.h"
#include "platform/memory.h"
#include "support/ezdxf_peer.h"
#include "ui/controls/popup_list.h"
#include "ui/property_bar.h"

namespace {

// Opens small DXF drawings the way a user would and checks the records that land in the current
// document. The drawings are assembled as text from helper fragments, written to a file and handed
// to the importer, with the answer to its 3D question queued beforehand. The tests share global
// state: the current document, the importer's counters, the skipped count of the last import, and
// the queues of messages and answers. A test that imports twice must therefore either start a new
// document or expect both results together. The tests at the end call the block name and bulge
// helpers directly, and one takes ezdxf as the judge.
std::vector<Point3D> polylinePoints(const VertexListItem& p) {
    // The vertices sit behind a handle apart from the record, so they are copied out and the tests
    // can compare plain values.
    const Point3D* v = handleData<Point3D>(p.vertices);
    return std::vector<Point3D>(v, v + p.vertexCount);
}

// An AC1009 drawing (AC1015 with lwpolylines) around the groups of its
// tables, blocks and entities.
std::string drawing(const std::string& entities, const std::string& blocks = "", const std::string& tables = "",
                    const char* version = "AC1009") {
    // DXF is pairs of lines, a group code and then its value. Each fragment passed in must begin
    // with a code and end with a newline, because the next literal is glued straight on. The
    // version alone comes without a newline, which the following literal supplies.
    return std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n") + version +
           "\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n" + blocks +
           "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// Group 70 holds the block flags, where 1 marks an anonymous block such as *U or *D1. The base is
// spliced in behind code 10, so the argument must carry x, the code 20 and y in one piece; z is
// fixed at 0.
std::string block(const std::string& name, int flags, const std::string& entities,
                  const char* base = "0\n20\n0") {
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n" + std::to_string(flags) + "\n10\n" + base + "\n30\n0\n" +
           entities + "0\nENDBLK\n8\n0\n";
}

// The height is not zero, which matters on Yes: a point at height 0 goes to another layer than
// this one.
const std::string kPointAt12_5 = "0\nPOINT\n8\n0\n10\n1\n20\n2\n30\n12.5\n";
// Both ends lie at height 5, so the line is level and can become a contour.
const std::string kLevelLine = "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n5\n11\n10\n21\n0\n31\n5\n";

// Fixture for imports into the current document; it adds the 3D question to what the shared import
// fixture offers.
class DwgImportTest : public io_test::ImportTest {
protected:
    // Opens the drawing as the user does; the 3D question answered Yes or No.
    int open(const std::string& bytes, bool yes, const char* name = "plan.DXF") {
        // The name's extension travels with the file, and some tests look for the name in the
        // message afterwards.
        const std::string path = writeFile(name, bytes);
        // The answer has to be waiting before the import starts, since the question comes up while
        // the import runs.
        dt::pushMessageBoxAnswer(yes ? dt::IDYES : dt::IDNO);
        const int result = importAndRefit(path.c_str(), kFileTypeDxfPlan);
        // An import that ends before asking would leave its answer behind, and the next question
        // would take it.
        dt::clearMessageBoxAnswers();
        return result;
    }
    // Gives pointers to the document's own records, not copies, so they must be fetched again
    // after another import or a new document.
    static std::vector<ContourLine*> contours() {
        std::vector<ContourLine*> out;
        for (int i = 0; i < currentDocument->contours.count; ++i) {
            ContourLine* c = currentDocument->contours.storage.elementAt(i);
            // Slots may be empty or hold records below the normal state; neither counts, nor does
            // a record without the 0x20000 flag.
            if (c && c->header.state >= StateNormal && (c->props.flags & 0x20000)) out.push_back(c);
        }
        return out;
    }
};

// No puts the point on layer 116 and still keeps its height of 12.5. Yes sends it to layer 113
// with kind bits 0x40000, while a point at height 0 in the same drawing goes to layer 100.
TEST_F(DwgImportTest, PointIsAHotspotOnNoAndA3DPointOnYes) {
    ASSERT_EQ(open(drawing(kPointAt12_5), false), 0);
    std::vector<PointItem> found = livePoints();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].props.layerId, 116);
    EXPECT_DOUBLE_EQ(found[0].position.z, 12.5);

    // A fresh document, or the point of the first import would be counted with the two of the
    // second.
    doc_ = newDocument();
    ASSERT_EQ(open(drawing(kPointAt12_5 + "0\nPOINT\n8\n0\n10\n3\n20\n4\n30\n0\n"), true), 0);
    found = livePoints();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].props.layerId, 113);
    EXPECT_EQ(found[0].props.flags & 0xFF0000u, 0x40000u);
    EXPECT_EQ(found[1].props.layerId, 100);
}

// The same entity must arrive exactly once: on Yes as a contour with no line beside it, on No as a
// line with no contour.
TEST_F(DwgImportTest, LevelLineIsAContourOnYesAndALineOnNo) {
    ASSERT_EQ(open(drawing(kLevelLine), true), 0);
    ASSERT_EQ(contours().size(), 1u);
    EXPECT_DOUBLE_EQ(contours()[0]->level, 5.0);
    EXPECT_TRUE(io_test::liveRecords<LineItem>(currentDocument->lines).empty());

    doc_ = newDocument();
    ASSERT_EQ(open(drawing(kLevelLine), false), 0);
    EXPECT_TRUE(contours().empty());
    ASSERT_EQ(io_test::liveRecords<LineItem>(currentDocument->lines).size(), 1u);
}

// An arc from 350 to 10 degrees passes through zero, so its end is stored as 10 + 360 = 370 and
// stays above the start. SOLID and TRACE get the same four corners, the last two equal, yet give
// outlines of 4 and 5 points: the repeated corner is not treated alike for both.
TEST_F(DwgImportTest, ArcAcrossZeroAndSolidTriangle) {
    ASSERT_EQ(open(drawing("0\nARC\n8\n0\n10\n0\n20\n0\n30\n0\n40\n2\n50\n350\n51\n10\n"
                           "0\nSOLID\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n0\n23\n1\n"
                           "0\nTRACE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n0\n23\n1\n"),
                   false),
              0);
    const std::vector<CircleItem> arcs = io_test::liveRecords<CircleItem>(currentDocument->circles);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0].startAngle, 350.0, 1e-9);
    EXPECT_NEAR(arcs[0].endAngle, 370.0, 1e-9);
    const std::vector<HatchItem> areas = io_test::liveRecords<HatchItem>(currentDocument->hatches);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].outlineCount, 4);
    EXPECT_EQ(areas[1].outlineCount, 5);
}

TEST_F(DwgImportTest, DashedLineTypeClashesTakeTheRunningDigits) {
    // DASHED here is a dash of 0.5 and a gap of 0.25, 0.75 in total. OFFLAYER is locked by flag 4
    // and switched off by its negative colour; FROZEN is hidden by flag 1 although its colour is
    // positive.
    const std::string tables =
        "0\nTABLE\n2\nLTYPE\n70\n1\n0\nLTYPE\n2\nDASHED\n70\n0\n3\n__ __\n72\n65\n73\n2\n40\n"
        "0.75\n49\n0.5\n49\n-0.25\n0\nENDTAB\n"
        "0\nTABLE\n2\nLAYER\n70\n2\n0\nLAYER\n2\nOFFLAYER\n70\n4\n62\n-3\n6\nDASHED\n"
        "0\nLAYER\n2\nFROZEN\n70\n1\n62\n5\n6\nCONTINUOUS\n0\nENDTAB\n";
    // A style named DASHED with a different pattern is registered before the import, so the
    // drawing's own DASHED finds the name taken and becomes DASHED0.
    LineStyleRecord dashed;
    initLineStyleRecord(&dashed);
    std::strcpy(dashed.name, "DASHED");
    addDashLength(&dashed, 1.0);
    appendLineStyle(&dashed);
    freeLineStyleRecord(&dashed);
    // Colour 256 means by layer, and the line names no line type, so both its colour and its style
    // must come from OFFLAYER.
    ASSERT_EQ(open(drawing("0\nLINE\n8\nOFFLAYER\n62\n256\n10\n0\n20\n0\n11\n1\n21\n1\n", "", tables), false),
              0);
    EXPECT_GE(lineStyleIndexByName("DASHED0"), 0);
    ASSERT_EQ(io_test::liveRecords<LineItem>(currentDocument->lines).size(), 1u);
    const LineItem line = io_test::liveRecords<LineItem>(currentDocument->lines)[0];
    // The line must follow the renamed style; finding plain DASHED by name would give it the
    // pattern registered above.
    EXPECT_EQ(line.props.lineStyle, lineStyleIndexByName("DASHED0"));
    EXPECT_EQ(line.props.colour, 83);  // pen of colour 3: the layer is off, its colour negative
    const std::int32_t off = layerIdByName("OFFLAYER");
    ASSERT_NE(off, -1);
    EXPECT_EQ(line.props.layerId, off);
    EXPECT_FALSE(isLayerVisible(off));
    EXPECT_TRUE(isLayerLocked(off));
    // Two different marks hide a layer, a negative colour and the frozen flag, and both must lead
    // to an invisible one.
    EXPECT_FALSE(isLayerVisible(layerIdByName("FROZEN")));

    // A second import of the same drawing: DASHED0 is taken now.
    ASSERT_EQ(open(drawing("", "", tables), false), 0);
    // The second import runs into the same document, so DASHED and DASHED0 are both in use. The
    // next digit is appended to the name already extended, which gives DASHED01 and not DASHED1.
    EXPECT_GE(lineStyleIndexByName("DASHED01"), 0);
}

// Three columns 10 apart and two rows 5 apart make 6 copies, and the whole grid turns by 90
// degrees with the insert.
TEST_F(DwgImportTest, InsertArrayTurnedPlacesEveryCopy) {
    const std::string blocks = block("MARK", 0, "0\nPOINT\n8\n0\n10\n0\n20\n0\n30\n0\n");
    const std::string insert =
        "0\nINSERT\n8\n0\n2\nMARK\n10\n100\n20\n50\n30\n0\n50\n90\n70\n3\n71\n2\n44\n10\n45\n5\n";
    ASSERT_EQ(open(drawing(insert, blocks), false), 0);
    const std::vector<PointItem> found = livePoints();
    ASSERT_EQ(found.size(), 6u);
    // Column 1, row 0 lies 10 along the turned x axis: P + (0, 10).
    EXPECT_NEAR(found[2].position.x, 100.0, 1e-9);
    // Index 2 also fixes the order of the copies: the rows run inside each column, so the indices
    // are (column 0, row 0), (0, 1), (1, 0). With columns running inside rows, index 2 would be
    // column 2 and y would be 70.
    EXPECT_NEAR(found[2].position.y, 60.0, 1e-9);
}

// Mirroring x sends an angle a to 180 - a, so the quarter from 0 to 90 has its ends at 180 and 90.
// They must be swapped to 90 and 180 for the arc to run counterclockwise again. Mirroring both
// axes is a half turn and needs no swap: 180 to 270.
TEST_F(DwgImportTest, MirroredInsertSwapsTheArcEnds) {
    const std::string blocks = block("QUARTER", 0, "0\nARC\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n50\n0\n51\n90\n");
    ASSERT_EQ(open(drawing("0\nINSERT\n8\n0\n2\nQUARTER\n10\n0\n20\n0\n30\n0\n41\n-1\n42\n1\n43\n1\n"
                           "0\nINSERT\n8\n0\n2\nQUARTER\n10\n0\n20\n0\n30\n0\n41\n-1\n42\n-1\n43\n1\n",
                           blocks),
                   false),
              0);
    const std::vector<CircleItem> arcs = io_test::liveRecords<CircleItem>(currentDocument->circles);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_NEAR(arcs[0].startAngle, 90.0, 1e-9);
    EXPECT_NEAR(arcs[0].endAngle, 180.0, 1e-9);
    // The start may be stored as 180 or as -180, so it is brought into 0 to 360 first; the sweep
    // is then checked on its own.
    EXPECT_NEAR(std::fmod(arcs[1].startAngle + 360.0, 360.0), 180.0, 1e-9);
    EXPECT_NEAR(arcs[1].endAngle - arcs[1].startAngle, 90.0, 1e-9);
}

TEST_F(DwgImportTest, SecondBlockOfOneNameTakesTheCounterAndItsInserts) {
    // The counter belongs to the importer and not to the document, so only its rise is compared,
    // whatever earlier imports left in it.
    const int before = dwgImport.blockRenameCounter;
    const std::string blocks = block("*U", 1, "0\nPOINT\n8\n0\n10\n1\n20\n0\n30\n0\n") +
                               block("*U", 1, "0\nPOINT\n8\n0\n10\n2\n20\n0\n30\n0\n");
    ASSERT_EQ(open(drawing("0\nINSERT\n8\n0\n2\n*U\n10\n0\n20\n0\n30\n0\n", blocks), false), 0);
    EXPECT_EQ(dwgImport.blockRenameCounter, before + 1);
    const std::vector<PointItem> found = livePoints();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_DOUBLE_EQ(found[0].position.x, 1.0);  // INSERT names the first definition
}

TEST_F(DwgImportTest, BlockInsertingItselfIsPlacedOnce) {
    // A holds a point and an insert of B, and B inserts A again at x = 5. Placing A gives the
    // point; the A reached again through B is refused and counted, hence one point and one skipped
    // item.
    const std::string blocks =
        block("A", 0, "0\nPOINT\n8\n0\n10\n1\n20\n0\n30\n0\n0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n30\n0\n") +
        block("B", 0, "0\nINSERT\n8\n0\n2\nA\n10\n5\n20\n0\n30\n0\n");
    ASSERT_EQ(open(drawing("0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n0\n30\n0\n", blocks), false), 0);
    EXPECT_EQ(livePoints().size(), 1u);
    EXPECT_EQ(lastImportSkippedCount(), 1);
}

// Contour lines made inside a block go to every copy: their pieces moved,
// turned and scaled, the tangents of a curved one turned, the elevation
// moved with z.
TEST_F(DwgImportTest, ContourLinesInsideAnInsertedBlockArePlaced) {
    // A curve through three fit points, (0,0), (5,5) and (10,0), all at height 5, so on Yes it is
    // a smooth contour of two pieces.
    const std::string spline =
        "0\nSPLINE\n8\n0\n70\n8\n71\n3\n74\n3\n11\n0\n21\n0\n31\n5\n11\n5\n21\n5\n31\n5\n"
        "11\n10\n21\n0\n31\n5\n";
    const std::string blocks = block("C", 0, kLevelLine + spline);
    // Insertion point (100, 50, 10), scales 1, 1 and 2, turned by 90 degrees. The z scale differs
    // from the others, so a level scaled by the wrong axis would show.
    const std::string insert = "0\nINSERT\n8\n0\n2\nC\n10\n100\n20\n50\n30\n10\n41\n1\n42\n1\n43\n2\n50\n90\n";
    // The spline stands both in model space and inside the block, so the unplaced one serves as
    // the reference for the turned copy.
    ASSERT_EQ(open(drawing(spline + insert, blocks, "", "AC1015"), true), 0);
    std::vector<ContourLine*> found = contours();
    ASSERT_EQ(found.size(), 3u);
    // Level tells the contours apart: the one in model space keeps 5, while the placed ones were
    // moved to 20.
    const ContourLine* original = nullptr;
    std::vector<const ContourLine*> placed;
    for (const ContourLine* c : found)
        if (c->level == 5.0)
            original = c;
        else
            placed.push_back(c);
    ASSERT_NE(original, nullptr);
    ASSERT_EQ(placed.size(), 2u);
    // The order of the two placed contours is not relied on; being smooth or not decides which is
    // which.
    const ContourLine* line = placed[0]->smooth ? placed[1] : placed[0];
    const ContourLine* curve = placed[0]->smooth ? placed[0] : placed[1];
    ASSERT_FALSE(line->smooth);
    ASSERT_TRUE(curve->smooth);
    // Elevation: 10 + 2 * 5; the line (0,0)-(10,0) turned 90 degrees at (100, 50).
    EXPECT_DOUBLE_EQ(line->level, 20.0);
    EXPECT_DOUBLE_EQ(curve->level, 20.0);
    ASSERT_EQ(line->pieceCount, 1);
    ContourPiece piece;
    // Reading a piece hands over vertices that the caller must free, so each read here is paired
    // with a call that frees them.
    getContourPiece(line, 0, piece);
    EXPECT_NEAR(piece.start.x, 100.0, 1e-9);
    EXPECT_NEAR(piece.start.y, 50.0, 1e-9);
    EXPECT_NEAR(piece.end.x, 100.0, 1e-9);
    EXPECT_NEAR(piece.end.y, 60.0, 1e-9);
    freeContourPieceVertices(&piece);
    // The box is ordered min x, min y, max x, max y; the turned line runs from y = 50 to y = 60.
    EXPECT_NEAR(line->box[1], 50.0, 1e-9);
    EXPECT_NEAR(line->box[3], 60.0, 1e-9);
    // The curved copy: every end and tangent of the model-space original turned.
    ASSERT_EQ(curve->pieceCount, original->pieceCount);
    ASSERT_EQ(curve->pieceCount, 2);
    for (int k = 0; k < curve->pieceCount; ++k) {
        ContourPiece a, b;
        getContourPiece(original, k, a);
        getContourPiece(curve, k, b);
        // A turn by 90 degrees sends (x, y) to (-y, x), and the insertion point is then added. The
        // middle fit point (5, 5) thus lands at (100 - 5, 50 + 5) = (95, 55).
        EXPECT_NEAR(b.start.x, 100.0 - a.start.y, 1e-9);
        EXPECT_NEAR(b.start.y, 50.0 + a.start.x, 1e-9);
        EXPECT_NEAR(b.end.x, 100.0 - a.end.y, 1e-9);
        EXPECT_NEAR(b.end.y, 50.0 + a.end.x, 1e-9);
        // Tangents are directions: they turn with the insert but must not take its offset.
        EXPECT_NEAR(b.startTangent.x, -a.startTangent.y, 1e-9);
        EXPECT_NEAR(b.startTangent.y, a.startTangent.x, 1e-9);
        EXPECT_NEAR(b.endTangent.x, -a.endTangent.y, 1e-9);
        EXPECT_NEAR(b.endTangent.y, a.endTangent.x, 1e-9);
        // Without this a curve whose tangents were all zero would pass the comparisons above.
        EXPECT_GT(std::hypot(a.startTangent.x, a.startTangent.y), 0.0);
        freeContourPieceVertices(&a);
        freeContourPieceVertices(&b);
    }
    // Its box lies around the turned curve.
    EXPECT_LT(curve->box[0], 96.0);
    // The ends of the curve lie at x = 100 and its middle at 95, so the box must reach below 96 on
    // the left and stop at 100 on the right.
    EXPECT_NEAR(curve->box[2], 100.0, 1e-6);
}

// Two block names that differ only past the kept bytes clash: the second
// takes the running digits.
TEST_F(DwgImportTest, LongBlockNamesThatDifferPastTheCutClash) {
    // Both names are 291 bytes long and share the first 290, well past the 254 that are kept, so
    // they are equal once cut.
    const std::string a = std::string(290, 'N') + "A", b = std::string(290, 'N') + "B";
    const int before = dwgImport.blockRenameCounter;
    const std::string blocks = block(a, 0, "0\nPOINT\n8\n0\n10\n1\n20\n0\n30\n0\n") +
                               block(b, 0, "0\nPOINT\n8\n0\n10\n2\n20\n0\n30\n0\n");
    // The insert gives the name in full, so it has to be cut in the same way to find its block.
    ASSERT_EQ(open(drawing("0\nINSERT\n8\n0\n2\n" + a + "\n10\n0\n20\n0\n30\n0\n", blocks), false), 0);
    EXPECT_EQ(dwgImport.blockRenameCounter, before + 1);
    EXPECT_EQ(livePoints().size(), 1u);
}

// The document refuses an item (its contour table cannot grow): what was
// read stays, nothing after it is read, and the message says the import
// stopped.
TEST_F(DwgImportTest, RefusedItemStopsTheImportWithAMessage) {
    DDynArray<ContourLine>& storage = currentDocument->contours.storage;
    ASSERT_EQ(currentDocument->contours.count, 0);
    // No spare room may be left in the table, since a lock only stops it from growing; with
    // capacity to spare the first contour would still fit.
    ASSERT_TRUE(storage.resize(0));
    storage.lock();
    const std::string before = "0\nPOINT\n8\n0\n10\n1\n20\n1\n30\n3\n";
    const std::string after = "0\nPOINT\n8\n0\n10\n2\n20\n2\n30\n4\n";
    // Older messages are taken out first, so the last one found below comes from this import.
    takeMessages();
    const int result = open(drawing(before + kLevelLine + kLevelLine + after), true);
    // Unlocked before the checks, because a failing ASSERT leaves the test at once and would leave
    // the table locked.
    storage.unlock();
    // Stopping halfway is not a failed read: the result is 0, and only the message tells of it.
    EXPECT_EQ(result, 0);
    const std::vector<PointItem> found = livePoints();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_DOUBLE_EQ(found[0].position.z, 3.0);
    EXPECT_EQ(currentDocument->contours.count, 0);
    const std::vector<std::string> messages = takeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("plan.DXF"), std::string::npos) << messages.back();
    EXPECT_NE(messages.back().find("the import stopped there"), std::string::npos) << messages.back();
}

// File > Open of a drawing kilometres wide: the new document's plan view is
// fitted to its items, which are drawn there.  (The fit also takes in the
// document's origin marker at (0, 0), which this drawing surrounds.)
TEST_F(DwgImportTest, OpenedItemsAreDrawnFittedInTheView) {
    ASSERT_TRUE(loadPaletteTable());
    const std::string path = writeFile("wide.DXF",
                                       drawing("0\nLINE\n8\n0\n10\n-2000\n20\n-1000\n11\n2000\n21\n-1000\n"
                                               "0\nLINE\n8\n0\n10\n-2000\n20\n-1000\n11\n-2000\n21\n1000\n"
                                               "0\nCIRCLE\n8\n0\n10\n1500\n20\n500\n40\n500\n"));
    // OpenDocumentFile also raises the 3D question, and here the answer has to be queued by hand
    // because the fixture's own open is not used.
    dt::pushMessageBoxAnswer(dt::IDNO);
    ASSERT_TRUE(OpenDocumentFile(path));
    dt::clearMessageBoxAnswers();
    OpenDocument* shown = activeDocument();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->record.get(), currentDocument);
    const std::vector<LineItem> lines = io_test::liveRecords<LineItem>(currentDocument->lines);
    const std::vector<CircleItem> circles = io_test::liveRecords<CircleItem>(currentDocument->circles);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(circles.size(), 1u);
    dt::Rect client;
    dt::GetClientRect(shown->window, &client);
    // The extremes start the wrong way round, left at the right edge and right at 0, so the first
    // point taken sets them.
    int left = client.right, right = 0, top = client.bottom, bottom = 0;
    // Takes a world point to the screen, requires it to lie inside the window, and widens the
    // covered range by it.
    auto take = [&](double x, double y) {
        const dt::Point d = worldToDevice(x, y);
        EXPECT_GE(d.x, 0);
        EXPECT_LE(d.x, client.right);
        EXPECT_GE(d.y, 0);
        EXPECT_LE(d.y, client.bottom);
        left = std::min(left, d.x), right = std::max(right, d.x);
        top = std::min(top, d.y), bottom = std::max(bottom, d.y);
    };
    for (const LineItem& l : lines) {
        take(l.start.x, l.start.y);
        take(l.end.x, l.end.y);
    }
    const CircleItem& c = circles[0];
    // Two opposite corners of the circle's box, (2000, 1000) and (1000, 0). With the lines they
    // span the whole drawing, 4000 by 2000. A fit that keeps proportions is bound by one direction
    // only, so filling 3/5 of either the width or the height is enough.
    take(c.centre.x + c.radius, c.centre.y + c.radius);
    take(c.centre.x - c.radius, c.centre.y - c.radius);
    // Fitted: the drawing fills most of the width or of the height.
    EXPECT_TRUE(right - left > client.right * 3 / 5 || bottom - top > client.bottom * 3 / 5)
        << left << ".." << right << " x " << top << ".." << bottom << " in " << client.right << " x "
        << client.bottom;
    // Drawn: the middle of the long line differs from the bare paper.
    const std::vector<dt::Color> drawn = clientPixels(shown->window);
    fillViewBackground();
    const std::vector<dt::Color> paper = clientPixels(shown->window);
    const dt::Point mid = worldToDevice((lines[0].start.x + lines[0].end.x) / 2, lines[0].start.y);
    bool marked = false;
    // The neighbours are looked at too, since rounding can put the line one pixel away from the
    // computed middle.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Pixels are stored row by row, client.right to a row. A negative index turns into a
            // huge number here and is dropped by the size check on the next line.
            const std::size_t at = static_cast<std::size_t>((mid.y + dy) * client.right + mid.x + dx);
            if (at < drawn.size()) marked = marked || drawn[at] != paper[at];
        }
    EXPECT_TRUE(marked) << "the line is drawn at " << mid.x << ", " << mid.y;
}

// An array of 10^10 copies of a block whose member is never placed (a fill)
// ends at the import's copy limit instead of running for hours; the
// inserts after it are skipped and counted.
TEST_F(DwgImportTest, HugeBlockArrayStopsAtTheCopyLimit) {
    const std::string blocks =
        block("F", 0, "0\nSOLID\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n0\n23\n1\n") +
        block("P", 0, "0\nPOINT\n8\n0\n10\n1\n20\n0\n30\n0\n");
    // The first insert asks for 100000 columns by 100000 rows; the second is an ordinary single
    // one that would place a point if it were reached.
    const std::string inserts =
        "0\nINSERT\n8\n0\n2\nF\n10\n0\n20\n0\n30\n0\n70\n100000\n71\n100000\n"
        "0\nINSERT\n8\n0\n2\nP\n10\n0\n20\n0\n30\n0\n";
    ASSERT_EQ(open(drawing(inserts, blocks), false), 0);
    // The copy that passes the limit is counted before the import stops placing, hence one more
    // than the limit.
    EXPECT_EQ(dwgImport.placedCopies, kMaxPlacedCopies + 1);
    EXPECT_TRUE(livePoints().empty());
    // Both inserts count: the array that was cut off and the one after it.
    EXPECT_EQ(lastImportSkippedCount(), 2);
}

TEST_F(DwgImportTest, DimensionsByType) {
    // Type 0, with measured points (0,0) and (10,0) and the dimension line through (10,5). Both
    // points are carried onto that line, which gives (0,5) and (10,5).
    const std::string linear =
        "0\nDIMENSION\n8\n0\n70\n0\n10\n10\n20\n5\n30\n0\n13\n0\n23\n0\n33\n0\n14\n10\n24\n0\n34\n0\n";
    // Type 3 gives two opposite points of the circle, (0,0) and (6,8). They are 10 apart, so the
    // radius kept is 5.
    const std::string diameter = "0\nDIMENSION\n8\n0\n70\n3\n10\n0\n20\n0\n30\n0\n15\n6\n25\n8\n35\n0\n";
    const std::string ordinate = "0\nDIMENSION\n8\n0\n2\n*D1\n70\n6\n10\n0\n20\n0\n30\n0\n";
    // The two sides run from (0,0) to (1,0) and from (0,1) to (1,1). Being parallel they never
    // meet, so the angle has no vertex and the drawing's own block *D2 stands in.
    const std::string parallel =
        "0\nDIMENSION\n8\n0\n2\n*D2\n70\n2\n13\n0\n23\n0\n14\n1\n24\n0\n15\n0\n25\n1\n"
        "10\n1\n20\n1\n16\n2\n26\n2\n";
    const std::string blocks =
        block("*D1", 1,
              "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n0\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n3\n") +
        block("*D2", 1, "0\nLINE\n8\n0\n10\n7\n20\n0\n11\n8\n21\n0\n");
    ASSERT_EQ(open(drawing(linear + diameter + ordinate + parallel, blocks), false), 0);
    const std::vector<DimensionRecord> dims = io_test::liveRecords<DimensionRecord>(
        currentDocument->dimensions);
    // Only the linear and the diameter dimension become dimension records; the other two add their
    // block's lines and text instead.
    ASSERT_EQ(dims.size(), 2u);
    EXPECT_NEAR(dims[0].p1.x, 0.0, 1e-9);
    EXPECT_NEAR(dims[0].p1.y, 5.0, 1e-9);
    EXPECT_NEAR(dims[0].p2.x, 10.0, 1e-9);
    EXPECT_NEAR(dims[0].p2.y, 5.0, 1e-9);
    EXPECT_EQ(dimensionSubKind(dims[0].props.flags), DimensionSubKind::PointToPoint);
    EXPECT_NEAR(dims[1].radius, 5.0, 1e-9);
    EXPECT_EQ(dimensionSubKind(dims[1].props.flags), DimensionSubKind::Radius);
    // The ordinate one and the parallel angular one arrive as their blocks.
    EXPECT_EQ(io_test::liveRecords<LineItem>(currentDocument->lines).size(), 2u);
    int texts = 0;
    for (int i = 0; i < currentDocument->texts.count; ++i)
        if (currentDocument->texts.storage.elementAt(i)->header.state >= StateNormal) ++texts;
    EXPECT_EQ(texts, 1);
}

// A bulge belongs to the segment that starts at its vertex, so the bulge of 1 at (2,0) is a half
// circle to (4,0) with centre (3,0) and radius 1. It runs counterclockwise below the chord, from
// 180 to 360 degrees.
TEST_F(DwgImportTest, PolylineWithBulgeGivesArcThenRuns) {
    const std::string poly =
        "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n10\n0\n20\n0\n30\n0\n"
        "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n0\nVERTEX\n8\n0\n10\n2\n20\n0\n30\n0\n42\n1\n"
        "0\nVERTEX\n8\n0\n10\n4\n20\n0\n30\n0\n0\nVERTEX\n8\n0\n10\n4\n20\n2\n30\n0\n0\nSEQEND\n8\n0\n";
    ASSERT_EQ(open(drawing(poly), false), 0);
    const std::vector<CircleItem> arcs = io_test::liveRecords<CircleItem>(currentDocument->circles);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0].centre.x, 3.0, 1e-9);
    EXPECT_NEAR(arcs[0].centre.y, 0.0, 1e-9);
    EXPECT_NEAR(arcs[0].radius, 1.0, 1e-9);
    EXPECT_NEAR(arcs[0].startAngle, 180.0, 1e-9);
    EXPECT_NEAR(arcs[0].endAngle, 360.0, 1e-9);
    const std::vector<VertexListItem> lists = io_test::liveRecords<VertexListItem>(
        currentDocument->vertexLists);
    ASSERT_EQ(lists.size(), 2u);
    // The straight run after the arc is stored first and the one before it second, so the list
    // does not follow the order of the drawing.
    const std::vector<Point3D> first = polylinePoints(lists[0]), second = polylinePoints(lists[1]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_DOUBLE_EQ(first[0].x, 4.0);
    EXPECT_DOUBLE_EQ(first[1].y, 2.0);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_DOUBLE_EQ(second[0].x, 0.0);
    EXPECT_DOUBLE_EQ(second[1].x, 2.0);
}

TEST_F(DwgImportTest, ClosedLwpolylineAtZeroIsAZeroLevelContourOnYes) {
    // Neither polyline gives an elevation, so the level is 0. On Yes the closed triangle still
    // becomes a contour, on layer 101; the second polyline has a single vertex and cannot form a
    // line.
    const std::string lw =
        "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n0\n20\n0\n10\n5\n20\n0\n10\n5\n20\n5\n"
        "0\nLWPOLYLINE\n8\n0\n90\n1\n70\n0\n10\n0\n20\n0\n";
    ASSERT_EQ(open(drawing(lw, "", "", "AC1015"), true), 0);
    ASSERT_EQ(contours().size(), 1u);
    EXPECT_EQ(contours()[0]->props.layerId, 101);
    EXPECT_DOUBLE_EQ(contours()[0]->level, 0.0);
    // The one-vertex polyline makes no empty item and is counted.
    EXPECT_EQ(lastImportSkippedCount(), 1);
    const std::vector<std::string> messages = takeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(": 1 LWPOLYLINE could not be used"), std::string::npos) << messages.back();
}

// The counts by type go where the message puts them, whatever the file's
// name holds.
TEST_F(DwgImportTest, SkippedCountsKeepOutOfTheFilesName) {
    const std::string lw = "0\nLWPOLYLINE\n8\n0\n90\n1\n70\n0\n10\n0\n20\n0\n";
    // The name holds a %s. Were it put into the message before the counts are formatted in, the
    // counts would land inside the name.
    ASSERT_EQ(open(drawing(lw, "", "", "AC1015"), false, "50%s.DXF"), 0);
    const std::vector<std::string> messages = takeMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "\"50%s.DXF\" was read in part: 1 LWPOLYLINE could not be used and were skipped.");
}

TEST_F(DwgImportTest, PolylineStateIsResetAtEachImport) {
    // The first drawing ends inside an open POLYLINE.
    ASSERT_EQ(open(drawing("0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n0\nVERTEX\n8\n0\n10\n1\n20\n1\n"), false), 0);
    // These vertices have no POLYLINE of their own. If the open one were carried over from the
    // import before, they would be joined to it and make an item at SEQEND.
    ASSERT_EQ(open(drawing("0\nVERTEX\n8\n0\n10\n5\n20\n5\n0\nVERTEX\n8\n0\n10\n6\n20\n6\n0\nSEQEND\n8\n0\n"),
                   false),
              0);
    EXPECT_TRUE(io_test::liveRecords<VertexListItem>(currentDocument->vertexLists).empty());
}

// A spline of control points alone follows them (two make a straight
// line, whatever degree it claims); one of a single point makes no item and
// is counted.
TEST_F(DwgImportTest, SplineWithoutFitPointsFollowsItsControlPoints) {
    // It claims degree 3 but has just two control points, (0,0) and (1,1), too few for a cubic;
    // every point of the result must lie on x = y.
    const std::string spline =
        "0\nSPLINE\n8\n0\n70\n8\n71\n3\n73\n2\n10\n0\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n";
    ASSERT_EQ(open(drawing(spline, "", "", "AC1015"), false), 0);
    const std::vector<VertexListItem> lists = io_test::liveRecords<VertexListItem>(
        currentDocument->vertexLists);
    ASSERT_EQ(lists.size(), 1u);
    const std::vector<Point3D> points = polylinePoints(lists[0]);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front().x, 0.0);
    EXPECT_EQ(points.back().x, 1.0);
    for (const Point3D& p : points) EXPECT_NEAR(p.x, p.y, 1e-12);
    EXPECT_EQ(lastImportSkippedCount(), 0);
    const std::string single = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n73\n1\n10\n0\n20\n0\n30\n0\n";
    ASSERT_EQ(open(drawing(single, "", "", "AC1015"), false), 0);
    // The count belongs to the last import alone: it was 0 after the first spline and is 1 now,
    // although both went into the same document.
    EXPECT_EQ(lastImportSkippedCount(), 1);
}

// Type 4 gives the centre (0,0) and a point (3,4) on the circle, so the radius is 5. The insert
// scales x by 2 and y by 1, and the radius takes the 2, giving 10 rather than 5 or the mean 7.5.
TEST_F(DwgImportTest, PlacedDimensionRadiusScalesLikeAnArc) {
    const std::string blocks = block("R", 0,
                                     "0\nDIMENSION\n8\n0\n70\n4\n10\n0\n20\n0\n30\n0\n15\n3\n25\n4\n35\n0\n");
    ASSERT_EQ(open(drawing("0\nINSERT\n8\n0\n2\nR\n10\n0\n20\n0\n30\n0\n41\n2\n42\n1\n43\n1\n", blocks), false),
              0);
    const std::vector<DimensionRecord> dims = io_test::liveRecords<DimensionRecord>(
        currentDocument->dimensions);
    ASSERT_EQ(dims.size(), 1u);
    EXPECT_NEAR(dims[0].radius, 10.0, 1e-9);
}

TEST_F(DwgImportTest, MtextDropsItsFormatCodesAndBreaksAtP) {
    // In the file the text reads {\fArial;Site}\PPlan. The braces and the font code up to its
    // semicolon vanish, and \P becomes a line break inside one text, not the start of a second
    // one.
    const std::string mtext = "0\nMTEXT\n8\n0\n10\n1\n20\n2\n40\n2.5\n71\n5\n1\n{\\fArial;Site}\\PPlan\n";
    ASSERT_EQ(open(drawing(mtext, "", "", "AC1015"), false), 0);
    std::vector<std::string> texts;
    for (int i = 0; i < currentDocument->texts.count; ++i) {
        const DBText* t = currentDocument->texts.storage.elementAt(i);
        if (t && t->header.state >= StateNormal) texts.push_back(t->text.text());
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Site\nPlan");
}

TEST_F(DwgImportTest, FilesThatCannotBeReadFailNamingTheLine) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"cut.DXF", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n", "Line 7"},
        {"binary.DXF", "AutoCAD Binary DXF\r\n", "binary"},
        {"foreign.DXF", "just some text\n", "Line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that exactly one message per failed file can be required
        // below.
        takeMessages();
        EXPECT_EQ(open(c.bytes, false, c.name), -1);
        const std::vector<std::string> messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.name), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
    }
    // A file that does not exist gives the same -1 as one that cannot be read.
    EXPECT_EQ(importAndRefit((std::string(folder_) + "/missing.DXF").c_str(), kFileTypeDxfPlan), -1);
}

TEST_F(DwgImportTest, EzdxfDrawingOpensAsANewDocumentWithItsLayers) {
    const std::string path = folder_ + "/peer.DXF";
    ASSERT_TRUE(ezdxf_peer::makeDrawing("R2000", path));
    // Kept to show that opening makes a new document instead of adding to the current one, as the
    // import calls in the other tests do.
    const DocumentRecord* before = currentDocument;
    dt::pushMessageBoxAnswer(dt::IDNO);
    ASSERT_TRUE(OpenDocumentFile(path));
    dt::clearMessageBoxAnswers();
    ASSERT_NE(currentDocument, before);
    // A new untitled document: saving it asks for a name.
    OpenDocument* shown = activeDocument();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->record.get(), currentDocument);
    EXPECT_EQ(shown->untitled, 1);
    EXPECT_NE(layerIdByName("WALLS"), -1);
    EXPECT_NE(layerIdByName("LOCKED"), -1);
    EXPECT_FALSE(io_test::liveRecords<LineItem>(currentDocument->lines).empty());
    EXPECT_FALSE(io_test::liveRecords<CircleItem>(currentDocument->circles).empty());
    // The property bar lists the drawing's layers.
    ASSERT_NE(currentDocument->propertyBar, nullptr);
    PopupListWControl* list = currentDocument->propertyBar->layerList();
    ASSERT_NE(list, nullptr);
    bool walls = false;
    // Every row is searched, so the place of the layer in the list does not matter.
    for (int row = 0; row < list->rowCount(); ++row) walls = walls || list->rowText(row) == "WALLS";
    EXPECT_TRUE(walls);
}

// Damaged copies of the fuzz seeds (bytes changed, lines cut, the file cut
// short) end the import without a crash or a hang.
TEST_F(DwgImportTest, DamagedDrawingsEndTheImport) {
    // A fixed seed makes the generator give the same numbers on each run, so a failing round can
    // be repeated.
    std::mt19937 random(7979);
    for (const char* seed : {"r12_no.seed", "r2000_yes.seed"}) {
        std::ifstream in(std::string(LUMBRIX_SOURCE_DIR) + "/tests/io/dxf_corpus/" + seed, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(original.size(), 100u);
        for (int round = 0; round < 25; ++round) {
            std::string bytes = original.substr(1);
            // Eight damages a round, each one of three kinds: a byte overwritten, up to 39 bytes
            // removed, or up to 59 bytes of the file repeated at another place.
            for (int k = 0; k < 8; ++k) {
                const std::size_t at = random() % bytes.size();
                switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(random() % 256);
                    break;
                case 1:
                    bytes.erase(at, random() % 40);
                    break;
                default:
                    bytes.insert(at, bytes.substr(random() % bytes.size(), random() % 60));
                    break;
                }
            }
            // Every fifth round also cuts the file at a random length, which may be 0, so an empty
            // file can occur too.
            if (round % 5 == 0) bytes.resize(random() % bytes.size());
            SCOPED_TRACE(round);
            const std::string path = writeFile("damaged.DXF", bytes);
            // Odd rounds answer Yes and even ones No, so the damage reaches both ways of
            // importing.
            dt::pushMessageBoxAnswer(round % 2 ? dt::IDYES : dt::IDNO);
            // The result is not looked at: a damaged drawing may still be read in part or be
            // refused. What counts is that the call returns.
            DwgImport(path.c_str(), kFileTypeDxfPlan);
            dt::clearMessageBoxAnswers();
            takeMessages();
        }
    }
    // The real check is getting this far; the document must also have outlived all the rounds.
    EXPECT_NE(currentDocument, nullptr);
}

// At most 254 bytes remain, and the name gives way so that the suffix stays whole. A name of 260
// with the suffix 123 is cut to 254 - 3 = 251 and then extended to 254. Were the suffix cut
// instead, renamed blocks could clash again.
TEST(SuffixedBlockName, CutsTheNameBeforeTheWholeSuffix) {
    struct Case {
        std::string name, suffix, expected;
    } cases[] = {
        {"DOOR", "", "DOOR"},
        {"DOOR", "12", "DOOR12"},
        {std::string(300, 'A'), "", std::string(254, 'A')},
        {std::string(254, 'A'), "7", std::string(253, 'A') + "7"},
        {std::string(260, 'A'), "123", std::string(251, 'A') + "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::string got = suffixedBlockName(c.name, c.suffix);
        EXPECT_EQ(got, c.expected);
        // Strictly less, so a buffer of that size still has room for the closing zero.
        EXPECT_LT(got.size(), kImportedBlockNameBytes);
    }
}

// A bulge is the tangent of a quarter of the arc's angle, so 1 and -1 are half circles around the
// chord's middle (1,0). Positive runs counterclockwise from the first point: 180 to 360. Negative
// runs clockwise, so the stored arc starts at the second point instead: 0 to 180. The end stays
// above the start, 360 and not 0.
TEST(BulgeSegment, MatchesTheClosedForms) {
    CurveSegment s;
    bulgeSegment(s, {0, 0, 0}, {2, 0, 0}, -1.0);
    EXPECT_NEAR(s.centre.x, 1.0, 1e-12);
    EXPECT_NEAR(s.startAngle, 0.0, 1e-9);
    EXPECT_NEAR(s.endAngle, 180.0, 1e-9);
    bulgeSegment(s, {0, 0, 0}, {2, 0, 0}, 1.0);
    EXPECT_NEAR(s.startAngle, 180.0, 1e-9);
    EXPECT_NEAR(s.endAngle, 360.0, 1e-9);
}

}  // namespace

namespace {

// ezdxf's bulge_to_arc judges the arcs of 1,000 random bulges: centre,
// radius, start angle and sweep.
TEST(BulgeSegment, MatchesEzdxfOnRandomCases) {
    std::mt19937 random(79);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0), bulge(-3.0, 3.0);
    std::string cases;
    std::vector<CurveSegment> ours;
    for (int i = 0; i < 1000; ++i) {
        const Point3D a{coordinate(random), coordinate(random), 0},
            b{coordinate(random), coordinate(random), 0};
        double g = bulge(random);
        // A bulge near zero is almost a straight line, whose radius grows without bound; such
        // cases are replaced by an ordinary arc.
        if (std::fabs(g) < 1e-3) g = 0.5;
        CurveSegment s;
        bulgeSegment(s, a, b, g);
        ours.push_back(s);
        char line[200];
        // 17 significant digits carry a double through text unchanged, so both sides compute from
        // the same numbers.
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g %.17g\n", a.x, a.y, b.x, b.y, g);
        cases += line;
    }
    // The process id keeps test processes running side by side from writing the same file.
    const std::string path = ::testing::TempDir() + "/bulges-" + std::to_string(::getpid()) + ".txt";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(cases.c_str(), f);
    std::fclose(f);
    // bulge_to_arc returns centre, start, end and radius with angles in radians. The script prints
    // the radius before the angles and turns those into degrees, which is the order read back
    // below.
    const pil::PythonRun peer = pil::runPython(
        "import sys, math\nfrom ezdxf.math import bulge_to_arc\n"
        "for line in open(sys.argv[1]):\n"
        "    ax, ay, bx, by, g = map(float, line.split())\n"
        "    c, s, e, r = bulge_to_arc((ax, ay), (bx, by), g)\n"
        "    print('%.17g %.17g %.17g %.17g %.17g' % (c.x, c.y, r, math.degrees(s), math.degrees(e)))\n",
        path);
    // Removed before the result is checked, so a failing run leaves no file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(peer.ok) << peer.output;
    std::istringstream in(peer.output);
    // The script prints one line per case in the order of the input, so the arcs and the answers
    // are matched by position.
    for (const CurveSegment& s : ours) {
        double cx, cy, r, start, end;
        ASSERT_TRUE(in >> cx >> cy >> r >> start >> end);
        // The tolerance grows with the radius, as a flat arc puts its centre far away. A chord of
        // 283 with a bulge of 0.001 has a radius near 70,000 and is allowed about 0.007.
        const double tol = 1e-7 * std::max(1.0, r);
        EXPECT_NEAR(s.centre.x, cx, tol);
        EXPECT_NEAR(s.centre.y, cy, tol);
        EXPECT_NEAR(s.radius, r, tol);
        // The added 720 keeps fmod's argument positive: from 350 to 10 the difference is -340,
        // which becomes 380 and then a sweep of 20.
        const double sweep = std::fmod(end - start + 720.0, 360.0);
        // Start angles are compared around the circle. The shift by 180 puts equal angles in the
        // middle of the range, so 359.9999999 against 0 gives a tiny difference and not one of
        // nearly 360.
        EXPECT_NEAR(std::fmod(s.startAngle - start + 720.0 + 180.0, 360.0) - 180.0, 0.0, 1e-6);
        EXPECT_NEAR(std::fmod(s.endAngle - s.startAngle, 360.0), sweep, 1e-6);
    }
}

}  // namespace
