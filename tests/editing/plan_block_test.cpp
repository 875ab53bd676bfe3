// The host CAD program's plan block, built byte by byte by Python's struct
// module (an independent writer of the layout): polygons become arcs and
// polylines, lines, arcs and splines come across, and blocks whose offsets,
// counts or lengths do not fit are read no further than they reach.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clipboard_fixture.h"
#include "database/table_walk.h"
#include "editing/clipboard_paste.h"
#include "editing/plan_block.h"
#include "app/clipboard_blocks.h"
#include "support/pil_images.h"

namespace {

// The Python that writes a block. make(records, version, order) builds the
// block; polygon(id, points, rings, arcs) and spline(id, ...) build data
// entries; table(entries) the data table record; rec(opcode, payload) one record.
constexpr const char* kPlanWriter = R"(
import struct, sys, math
def rec(op, payload): return struct.pack('<hI', op, len(payload)) + payload
def make(records, version=4900, order=0x5757):
    head = struct.pack('<IHHi', 0, order, 0, version) + bytes(248)
    return head + b''.join(records) + struct.pack('<hI', -2, 0)
def entry(id, typ, data, length=None):
    n = 16 + len(data) if length is None else length
    return struct.pack('<iiB', id, n, typ) + bytes(7) + data
def table(entries, count=None):
    n = len(entries) if count is None else count
    return rec(444, struct.pack('<i', n) + bytes(16) + b''.join(entries))
def polygon(points, rings, arcs, e=None, r=None, a=None):
    e = len(points) if e is None else e
    r = len(rings) if r is None else r
    a = len(arcs) if a is None else a
    p = 8
    s = 24 + 16 * len(points)
    q = s + 4 * len(rings)
    data = struct.pack('<iIiIiI', e, p, r, s, a, q)
    data += b''.join(struct.pack('<dd', x, y) for x, y in points)
    data += b''.join(struct.pack('<i', v) for v in rings)
    data += b''.join(struct.pack('<iid', f, t, w) for f, t, w in arcs)
    return data
def polyelem(id, colour=5):
    el = bytearray(176); struct.pack_into('<iB', el, 112, id, colour); return bytes(el)
def line(x0, y0, x1, y1, colour=3):
    el = bytearray(96); struct.pack_into('<b', el, 0, colour)
    struct.pack_into('<dddd', el, 48, x0, y0, x1, y1); return bytes(el)
def arcelem(op, cx, cy, r, a0, a1):
    size, at = (184, 80) if op == 422 else (208, 96)
    el = bytearray(size); struct.pack_into('<ddd', el, at, cx, cy, r)
    struct.pack_into('<dd', el, at + 40, a0, a1); return bytes(el)
def spline(points, tangents):
    n = len(points)
    data = struct.pack('<iIiI', n, 16, 0, 16 + 16 * n)
    data += b''.join(struct.pack('<dd', x, y) for x, y in points)
    data += b''.join(struct.pack('<ddd', *t) for t in tangents)
    return data
def splineelem(id, closed):
    el = bytearray(104); struct.pack_into('<i', el, 80, id); el[88] = closed; return bytes(el)
Q = 1.570796326795
rect = [(0,0),(2,0),(2,1),(0,1),(0,0)]
two = [(0,0),(2,0),(3,1),(3,3),(2,4),(0,4),(0,0)]
cases = {
 'quarter': make([table([entry(7, 1, polygon([(0,0),(1,1)], [0], [(1,2,Q)]))]), rec(408, polyelem(7))]),
 'quarter-negative': make([table([entry(7, 1, polygon([(0,0),(1,1)], [0], [(1,2,-Q)]))]), rec(408, polyelem(7))]),
 'rectangle': make([table([entry(7, 1, polygon(rect, [0], []))]), rec(408, polyelem(7))]),
 'two-arcs': make([table([entry(7, 1, polygon(two, [0], [(2,3,0.5),(4,5,0.5)]))]), rec(408, polyelem(7))]),
 'old-version': make([rec(421, line(0,0,1,1))], version=4899),
 'wrong-order': make([rec(421, line(0,0,1,1))], order=0x4D4D),
 'lines-and-arcs': make([rec(421, line(0,0,1,1) + line(2,2,3,3)), rec(422, arcelem(422, 1, 2, 3, 0.5, 0.5)),
                         rec(506, arcelem(506, 4, 5, 1, 1.0, 2.0))]),
 'spline': make([table([entry(3, 6, spline([(0,0),(4,0),(4,4)], [(1,1,0),(1,2,Q),(1,1,Q)]))]),
                 rec(424, splineelem(3, 1))]),
 'entry-of-length-0': make([table([entry(9, 1, b'', length=0)], count=0x7fffffff), rec(408, polyelem(7))]),
 'table-count-huge': make([table([entry(7, 1, polygon(rect, [0], []))], count=0x7fffffff), rec(408, polyelem(8))]),
 'points-beyond': make([table([entry(7, 1, polygon(rect, [0], [], e=0x7ffffff0))]), rec(408, polyelem(7))]),
 'rings-huge': make([table([entry(7, 1, polygon(rect, [0], [], r=0x40000000))]), rec(408, polyelem(7))]),
 'ring-start-beyond': make([table([entry(7, 1, polygon(rect, [0, 5, 99], []))]), rec(408, polyelem(7))]),
 'arcs-huge': make([table([entry(7, 1, polygon(rect, [0], [], a=0x10000000))]), rec(408, polyelem(7))]),
 'record-longer-than-block': make([rec(421, line(0,0,1,1))])[:-6] + struct.pack('<hI', 421, 0x7fffffff),
 'record-of-length-0': make([rec(421, b''), rec(421, line(0,0,1,1))]),
}
sys.stdout.write(cases[sys.argv[1]].hex())
)";

// Feeds plan blocks written by the Python script to the reader and checks the items that arrive in
// the document's paste block. A test names a case, blockBytes runs the script and decodes its
// output, paste hands the bytes to readPlanBlock, and pasted() or polylines() fetch the results by
// kind. The paste block is shared state that gathers members, so a test that counts the items of
// several blocks clears it between reads. The clipboard test goes through pasteFromClipboard
// instead, and the planEdgeArc test calls the arc calculation directly.
class PlanBlockTest : public ClipboardDocumentTest {
protected:
    // The bytes of the named block; empty when Python failed.
    static std::vector<std::uint8_t> blockBytes(const std::string& name) {
        // The name reaches the script as its first argument and picks the entry of its cases
        // table, so an unknown name makes the run fail.
        const pil::PythonRun run = pil::runPython(kPlanWriter, name);
        std::vector<std::uint8_t> block;
        if (!run.ok) {
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded here and the empty block makes paste return false.
            ADD_FAILURE() << run.output;
            return block;
        }
        // The script prints the block as hexadecimal text, two digits to a byte: "57" becomes
        // 0x57. Testing i + 1 keeps an odd last character out and also holds for empty output.
        for (std::size_t i = 0; i + 1 < run.output.size(); i += 2)
            block.push_back(
                static_cast<std::uint8_t>(std::strtoul(run.output.substr(i, 2).c_str(), nullptr, 16)));
        return block;
    }
    // Reads the named block into the paste block; false when Python failed.
    bool paste(const std::string& name) {
        const std::vector<std::uint8_t> block = blockBytes(name);
        if (block.empty()) return false;
        readPlanBlock(block.data(), block.size());
        return true;
    }
    std::vector<std::vector<Point3D>> polylines() {
        std::vector<std::vector<Point3D>> out;
        for (VertexListItem* v : pasted<VertexListItem>(Kind::Polyline)) {
            const Point3D* p = handleData<Point3D>(v->vertices);
            // The vertices are copied out of the handle, so the result stays usable after the
            // paste block is cleared.
            out.emplace_back(p, p + v->vertexCount);
        }
        return out;
    }
};

TEST_F(PlanBlockTest, AQuarterArcBulgedEitherWayFindsItsCentre) {
    struct Case {
        const char* name;
        double cx, cy, start, end;
    };
    // The chord from (0, 0) to (1, 1) is 1.414 long, and a sweep of 90 degrees gives the radius
    // 0.707 / sin 45 = 1. A positive sweep runs anticlockwise about (0, 1), from -90 to 0. A
    // negative one runs clockwise about (1, 0), from 180 to 90, and is stored with its ends
    // swapped as 90 to 180.
    const Case cases[] = {{"quarter", 0, 1, -90, 0}, {"quarter-negative", 1, 0, 90, 180}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Without this the arc of the first case would still be there and the second would count
        // two.
        clearBlockMembers(&doc_.pasteBlock);
        ASSERT_TRUE(paste(k.name));
        const auto arcs = pasted<CircleItem>(Kind::Arc);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_NEAR(arcs[0]->radius, 1.0, 1e-9);
        EXPECT_NEAR(arcs[0]->centre.x, k.cx, 1e-9);
        EXPECT_NEAR(arcs[0]->centre.y, k.cy, 1e-9);
        EXPECT_NEAR(arcs[0]->startAngle, k.start, 1e-7);
        EXPECT_NEAR(arcs[0]->endAngle, k.end, 1e-7);
        // The colour comes from the element that refers to the polygon by its id, not from the
        // polygon's entry in the data table.
        EXPECT_EQ(arcs[0]->props.colour, 5);
        EXPECT_TRUE(polylines().empty()) << "an arc followed by itself leaves no straight run";
    }
}

TEST_F(PlanBlockTest, AClosedRectangleRingIsOneFiveVertexPolyline) {
    ASSERT_TRUE(paste("rectangle"));
    EXPECT_TRUE(pasted<CircleItem>(Kind::Arc).empty());
    const auto runs = polylines();
    ASSERT_EQ(runs.size(), 1u);
    // The ring's points already repeat the first one at the end, so the five vertices are taken as
    // they are. With no arcs the ring is not split.
    ASSERT_EQ(runs[0].size(), 5u);
    EXPECT_DOUBLE_EQ(runs[0][2].x, 2.0);
    EXPECT_DOUBLE_EQ(runs[0][2].y, 1.0);
}

TEST_F(PlanBlockTest, TwoArcsBetweenStraightRunsGiveTwoArcsAndTwoPolylines) {
    // Arc ends count points from 1: (2, 3) is the edge from (2, 0) to (3, 1) and (4, 5) the one
    // from (3, 3) to (2, 4). What remains is split into two straight runs.
    ASSERT_TRUE(paste("two-arcs"));
    EXPECT_EQ(pasted<CircleItem>(Kind::Arc).size(), 2u);
    const auto runs = polylines();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 2u) << "(3,1) to (3,3)";
    // The second run passes the ring's closing point and goes on to the first arc: (2, 4), (0, 4),
    // (0, 0), (2, 0). The repeated (0, 0) is taken once.
    ASSERT_EQ(runs[1].size(), 4u) << "(2,4) round the corner to (2,0)";
    EXPECT_DOUBLE_EQ(runs[1][3].x, 2.0);
    EXPECT_DOUBLE_EQ(runs[1][3].y, 0.0);
}

TEST_F(PlanBlockTest, LinesArcsAndSplinesComeAcrossFromTheirElements) {
    ASSERT_TRUE(paste("lines-and-arcs"));
    const auto lines = pasted<LineItem>(Kind::Line);
    // Both lines sit in a single record, one element after the other, so the reader has to step
    // through the record's whole length.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[1]->end.x, 3.0);
    EXPECT_EQ(lines[0]->props.colour, 3);
    const auto arcs = pasted<CircleItem>(Kind::Arc);
    // The two arcs come from different record types, whose elements differ in size and in where
    // the centre and angles lie.
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_NEAR(arcs[0]->endAngle - arcs[0]->startAngle, 360.0, 1e-9) << "equal angles sweep the full circle";
    // The block holds radians and the item degrees: 1 radian is 57.296 degrees.
    EXPECT_NEAR(arcs[1]->startAngle, 1.0 * 57.29577951307855, 1e-9);
    EXPECT_DOUBLE_EQ(arcs[1]->centre.y, 5.0);

    clearBlockMembers(&doc_.pasteBlock);
    ASSERT_TRUE(paste("spline"));
    const auto splines = pasted<VertexListItem>(Kind::Spline);
    ASSERT_EQ(splines.size(), 1u);
    ASSERT_EQ(splines[0]->vertexCount, 3) << "two spans and the closing one";
    const CurveNode* n = handleData<CurveNode>(splines[0]->vertices);
    EXPECT_DOUBLE_EQ(n[1].start.x, 4.0);
    // A point's tangent data are the incoming length, the outgoing length and the direction in
    // radians. The middle point has 1, 2 and a quarter turn, so the tangent points along y, and
    // the node stores three times the length: 6 leaving the point and 3 arriving at it.
    EXPECT_NEAR(n[1].startTangent.y, 3.0 * 2.0, 1e-9);
    EXPECT_NEAR(n[0].endTangent.y, 3.0 * 1.0, 1e-9);
    // The closing span leads back to the first point, (0, 0).
    EXPECT_DOUBLE_EQ(n[2].end.x, 0.0);
}

// Edit > Paste reads a plan block on the clipboard when there is no own block,
// and moves what it read by the document's origin; an own block beside it is
// preferred.
TEST_F(PlanBlockTest, PasteReadsAPlanBlockOnlyWithoutAnOwnBlockAndMovesItByTheOrigin) {
    const std::vector<std::uint8_t> bytes = blockBytes("lines-and-arcs");
    ASSERT_FALSE(bytes.empty());
    // The clipboard is not emptied first, so whatever other format it holds stays beside the plan
    // block. The last part of the test depends on that.
    const auto placePlanBlock = [&] {
        ASSERT_TRUE(desktop::OpenClipboard(nullptr));
        desktop::HGLOBAL h = desktop::GlobalAlloc(desktop::GMEM_MOVEABLE, bytes.size());
        std::memcpy(desktop::GlobalLock(h), bytes.data(), bytes.size());
        desktop::GlobalUnlock(h);
        // From here the memory belongs to the clipboard and must not be freed by the test.
        desktop::SetClipboardData(desktop::RegisterClipboardFormat("PLAN"), h);
        desktop::CloseClipboard();
    };
    placePlanBlock();
    // The origin is subtracted from the block's coordinates: the line end (3, 3) arrives at (-97,
    // -47).
    doc_.originX = 100.0;
    doc_.originY = 50.0;
    pasteFromClipboard();
    const auto lines = pasted<LineItem>(Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(pasted<CircleItem>(Kind::Arc).size(), 2u);
    EXPECT_DOUBLE_EQ(lines[1]->end.x, 3.0 - 100.0);
    EXPECT_DOUBLE_EQ(lines[1]->end.y, 3.0 - 50.0);

    endPasteTool();
    LineItem own;
    own.header.kind = Kind::Line;
    own.end = {7, 7, 0};
    insertItem(&own.header);
    // Only selected items are copied, so the new line is selected before the copy.
    forEachRecord(ItemTable::Lines, [](ItemHeader& h, int) { h.state = StateSelected; });
    doc_.viewKind = kPlanView;
    ASSERT_TRUE(copyViewToClipboard());
    placePlanBlock();
    pasteFromClipboard();
    // The plan block would have given four members, two lines and two arcs.
    EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 1) << "the own block is read, not the plan block";
}

TEST_F(PlanBlockTest, AnOldVersionOrAnotherByteOrderReadsNothing) {
    // Both blocks hold a sound line record, so only the version or the byte order in the header
    // can be the reason that nothing arrives.
    for (const char* name : {"old-version", "wrong-order"}) {
        ASSERT_TRUE(paste(name));
        EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 0) << name;
    }
}

TEST_F(PlanBlockTest, OffsetsCountsAndLengthsThatDoNotFitReadNoFurther) {
    // The ring and arc counts are chosen to overflow: 0x40000000 rings of 4 bytes and 0x10000000
    // arcs of 16 bytes both come to 2^32, which is 0 in 32 bits and would pass a size check made
    // in that width. The huge table counts must end at the record's end, even when an entry has
    // length 0 or the id looked for is not in the table.
    const char* names[] = {"entry-of-length-0", "table-count-huge", "points-beyond", "rings-huge", "arcs-huge"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        clearBlockMembers(&doc_.pasteBlock);
        ASSERT_TRUE(paste(name));
        EXPECT_EQ(blockMemberCount(&doc_.pasteBlock), 0);
    }
    clearBlockMembers(&doc_.pasteBlock);
    ASSERT_TRUE(paste("ring-start-beyond"));
    // The ring starts are 0, 5 and 99, but the polygon has five points, so only the ring at 0 has
    // any.
    EXPECT_EQ(polylines().size(), 1u) << "the sound ring is read, the one past the points skipped";
    clearBlockMembers(&doc_.pasteBlock);
    ASSERT_TRUE(paste("record-longer-than-block"));
    // The sound line comes first and is kept; the record after it claims 0x7fffffff bytes.
    EXPECT_EQ(pasted<LineItem>(Kind::Line).size(), 1u) << "the walk ends at the record that overruns";
    clearBlockMembers(&doc_.pasteBlock);
    ASSERT_TRUE(paste("record-of-length-0"));
    EXPECT_EQ(pasted<LineItem>(Kind::Line).size(), 1u) << "an empty record moves the walk on";
}

TEST(PlanEdgeArc, NonFiniteOrHugeSweepsEndAtOnce) {
    // Taking off whole turns never brings an infinite sweep into range, and comparisons with NaN
    // are false, so both have to be refused before the sweep is reduced.
    PlanArc arc;
    EXPECT_FALSE(planEdgeArc({0, 0}, {1, 1}, INFINITY, arc));
    EXPECT_FALSE(planEdgeArc({0, 0}, {1, 1}, NAN, arc));
    EXPECT_FALSE(planEdgeArc({0, 0}, {0, 0}, 1.0, arc));
    // A sweep of 1e300 radians is reduced at once rather than by 1e299 subtractions.
    planEdgeArc({0, 0}, {1, 1}, 1e300, arc);
    // Four whole turns on top of the quarter are taken off, which leaves the arc of radius 1 from
    // the first test.
    EXPECT_TRUE(planEdgeArc({0, 0}, {1, 1}, 1.570796326795 + 4 * 6.28318530718, arc));
    EXPECT_NEAR(arc.radius, 1.0, 1e-6);
}

}  // namespace
