/*
 * Exercises the model store directly: vertices and edges are made by handle, gathered into loop
 * lists and offered to add3DFace, which sorts a loop into a walk, numbers the edges and vertices
 * it uses and records a direction. The tests then read back references, tags, links and counts.
 * Much of the checking concerns refusals, where a face that cannot be made must leave those shared
 * tables as they were. Handles and list items count from 1 with 0 for none, whereas get3DFace
 * takes an index from 0.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "site_model_fixture.h"

namespace {

// The vertex the walk reaches at the end of edge k.
Site3DHandle farEnd(Site3DHandle e, int ref) { return ref > 0 ? get3DEdgeEnd(e) : get3DEdgeStart(e); }

}  // namespace

TEST_F(SiteModelTest, HandlesListsAndTablesGiveNothingForNone) {
    const Site3DHandle a = vertex(1, 2, 3);
    const Site3DHandle b = vertex(1, 2, 3);
    // Edges connect by handle and not by position, so faces share an edge only when they are given
    // the same handle.
    EXPECT_NE(a, b);  // equal points are not merged
    // An edge with a missing end is refused before it takes a record, which the count of 0 below
    // confirms.
    EXPECT_EQ(add3DEdge(0, a), 0);
    EXPECT_EQ(add3DEdge(a, 0), 0);
    EXPECT_EQ(site3DEdgeCount(), 0);
    EXPECT_EQ(get3DVertexTag(0), 0);
    EXPECT_EQ(get3DVertexPoint(99).x, 0.0);
    set3DEdgeTag(0, 5);  // stores nothing, does not crash
    EXPECT_EQ(get3DEdgeTag(0), 0);

    IntList l = loop({});
    // Zero is what intListItem returns for a position outside the list, so it cannot be stored as
    // an item.
    EXPECT_EQ(intListAppend(l, 0), -1);
    EXPECT_EQ(intListCount(l), 0);
    EXPECT_EQ(intListAppend(nullptr, 4), -1);
    EXPECT_EQ(intListItem(l, 1), 0);

    // Face indices run from 0 to the count less one, so the count itself is already outside; here
    // there are no faces and it is 0.
    EXPECT_EQ(get3DFace(get3DFaceCount()), nullptr);
    EXPECT_EQ(get3DFace(-1), nullptr);
    EXPECT_EQ(get3DEdgeOfRef(0), 0);
    EXPECT_EQ(get3DFaceKind(nullptr), 0);
}

TEST_F(SiteModelTest, IntListKeepsOrderThroughGrowthAndRemoval) {
    IntList l = loop({});
    // Appending returns a position from 0, while reading and removing count from 1: the value 1
    // reports 0 and is then item 1.
    for (int v = 1; v <= 1000; ++v) ASSERT_EQ(intListAppend(l, v), v - 1);
    // Removing item 1 leaves 2 to 1000, and removing item 999 then takes the 1000. That leaves 998
    // items, so the third call falls past the end.
    intListRemoveAt(l, 1);
    intListRemoveAt(l, 999);
    intListRemoveAt(l, 999);  // past the count now: nothing
    ASSERT_EQ(intListCount(l), 998);
    EXPECT_EQ(intListItem(l, 1), 2);
    EXPECT_EQ(intListItem(l, 998), 999);
    intListClear(l);
    EXPECT_EQ(intListCount(l), 0);
}

TEST_F(SiteModelTest, UnusedEdgeKeepsTagZeroAndStaysOutOfTheReferenceTable) {
    const Site3DHandle p[4] = {vertex(0, 0), vertex(1, 0), vertex(0, 1), vertex(5, 5)};
    const Site3DHandle e1 = add3DEdge(p[0], p[1]);
    const Site3DHandle e2 = add3DEdge(p[1], p[2]);
    // Made between the used edges, so edge handles and reference numbers drift apart: e3 has
    // handle 4 but a reference no higher than 3.
    const Site3DHandle unused = add3DEdge(p[2], p[3]);
    const Site3DHandle e3 = add3DEdge(p[2], p[0]);
    add3DFace(loop({e1, e2, e3}), 1, kOrientUp, 1, 0);
    ASSERT_EQ(get3DFaceCount(), 1);
    EXPECT_EQ(get3DEdgeTag(unused), 0);
    EXPECT_EQ(get3DEdgeLinkA(unused), -1);
    EXPECT_EQ(get3DEdgeLinkB(unused), -1);
    // These counts cover what faces use, not what the store holds: four corner vertices exist, but
    // only three belong to the face.
    const ModelCounts c = site3DModelCounts();
    EXPECT_EQ(c.edgeRefCount, 3);
    EXPECT_EQ(c.vertexCount, 3);
    EXPECT_EQ(c.normalCount, 1);
    EXPECT_EQ(c.faceEdgeRefTotal, 3);
    for (int r = 1; r <= 3; ++r) EXPECT_NE(get3DEdgeOfRef(r), unused);
    EXPECT_EQ(get3DVertexTag(p[3]), 0);
}

TEST_F(SiteModelTest, FaceFiftyOneGrowsTheTableToOneHundredSlots) {
    ASSERT_EQ(get3DFaceSlotCount(), 50);
    for (int i = 0; i < 51; ++i) {
        const Site3DHandle a = vertex(i, 0), b = vertex(i + 1, 0), c = vertex(i, 1);
        add3DFace(loop({add3DEdge(a, b), add3DEdge(b, c), add3DEdge(c, a)}), 1, kOrientUp, 1, i);
        // The fiftieth face (i = 49) still fits in 50 slots; the next one doubles the table.
        EXPECT_EQ(get3DFaceSlotCount(), i < 50 ? 50 : 100) << i;
    }
    ASSERT_EQ(get3DFaceCount(), 51);
    // The tag is the face's number from 1, one more than its index, while the group is the last
    // argument of add3DFace, given back unchanged.
    EXPECT_EQ(get3DFaceTag(get3DFace(50)), 51);
    EXPECT_EQ(get3DFaceGroup(get3DFace(50)), 50);
}

// A triangle offered in every order of its edges, each edge in either
// direction: the references follow the walk from item 1's start.
TEST_F(SiteModelTest, TriangleReferencesFollowTheWalkInAnyEdgeOrder) {
    // next_permutation stops after the last sorted order, so starting from 0, 1, 2 is what brings
    // all six. With eight flip patterns that makes 48 triangles.
    std::array<int, 3> order = {0, 1, 2};
    int trial = 0;
    do {
        // Each bit of flips turns one edge round: 5, binary 101, turns edges 0 and 2 and leaves
        // edge 1.
        for (int flips = 0; flips < 8; ++flips, ++trial) {
            // Fresh vertices and edges each time keep the triangles unconnected even where their
            // coordinates coincide, so no earlier face can influence the direction.
            const Site3DHandle v[3] = {vertex(trial, 0), vertex(trial + 1, 0), vertex(trial, 1)};
            Site3DHandle e[3];
            for (int k = 0; k < 3; ++k)
                e[k] = (flips >> k) & 1 ? add3DEdge(v[(k + 1) % 3], v[k]) : add3DEdge(v[k], v[(k + 1) % 3]);
            const IntList l = loop({e[order[0]], e[order[1]], e[order[2]]});
            const int before = get3DFaceCount();
            add3DFace(l, 1, kOrientByNeighbours, 1, 0);
            ASSERT_EQ(get3DFaceCount(), before + 1);
            Handle f = get3DFace(before);
            ASSERT_EQ(get3DFaceEdgeCount(f), 3);
            // The sign of a reference is the direction of travel, positive from the edge's start
            // to its end; its magnitude is the number get3DEdgeOfRef looks up.
            const std::int32_t* refs = handleData<std::int32_t>(get3DFaceEdgeRefs(f));
            EXPECT_GT(refs[0], 0) << "item 1 runs forwards";
            EXPECT_EQ(get3DEdgeOfRef(refs[0]), intListItem(l, 1));
            const std::vector<Site3DHandle> corners = walkCorners(f);
            EXPECT_EQ(corners[0], get3DEdgeStart(intListItem(l, 1)));
            for (int k = 0; k < 3; ++k) {
                const Site3DHandle edge = get3DEdgeOfRef(std::abs(refs[k]));
                EXPECT_EQ(farEnd(edge, refs[k]), corners[(k + 1) % 3]) << "trial " << trial << " k " << k;
                // Links store the face number counted from 1, hence the index plus one.
                EXPECT_EQ(get3DEdgeLinkA(edge), before + 1);
                EXPECT_EQ(get3DEdgeUseCount(edge), 1);
            }
            // Without a neighbour the walk stands as it is, even when it runs clockwise, as it
            // does when only edge 0 is flipped and comes first.
            EXPECT_EQ(is3DFaceReversed(f), 0);
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(SiteModelTest, SecondFaceRunsTheSharedEdgeTheOtherWayAndAThirdIsRefused) {
    const Site3DHandle a = vertex(0, 0), b = vertex(1, 0), c = vertex(0, 1), d = vertex(1, 1),
                       e = vertex(-1, -1);
    const Site3DHandle ab = add3DEdge(a, b), bc = add3DEdge(b, c), ca = add3DEdge(c, a);
    const Site3DHandle bd = add3DEdge(b, d), dc = add3DEdge(d, c);
    add3DFace(loop({ab, bc, ca}), 1, kOrientByNeighbours, 1, 0);
    // Offered so that its walk runs b -> c as the first face's does.
    add3DFace(loop({bc, dc, bd}), 1, kOrientByNeighbours, 1, 0);
    ASSERT_EQ(get3DFaceCount(), 2);
    // The first link goes to the face that used the edge first, the second to the later one. With
    // both taken the edge has no place for a third face.
    EXPECT_EQ(get3DEdgeLinkA(bc), 1);
    EXPECT_EQ(get3DEdgeLinkB(bc), 2);
    EXPECT_EQ(get3DEdgeUseCount(bc), 2);
    // Read as the exporters read them, the two faces run bc in opposite
    // directions.
    auto runsBtoC = [&](Handle f) {
        // The corners must be read as the exporters take them: in stored walk order both faces run
        // b to c, and only the reversed flag tells them apart.
        const std::vector<Site3DHandle> k = outerCorners(f);
        for (std::size_t i = 0; i < k.size(); ++i)
            if (k[i] == b && k[(i + 1) % k.size()] == c) return true;
        return false;
    };
    EXPECT_NE(runsBtoC(get3DFace(0)), runsBtoC(get3DFace(1)));
    EXPECT_EQ(is3DFaceReversed(get3DFace(1)), 1);

    // Taken before the refused face, so that any reference or vertex number it had claimed would
    // show as a difference. The two new edges do not count until a face uses them.
    const ModelCounts before = site3DModelCounts();
    const Site3DHandle ce = add3DEdge(c, e), eb = add3DEdge(e, b);
    add3DFace(loop({ce, eb, bc}), 1, kOrientByNeighbours, 1, 0);
    EXPECT_EQ(get3DFaceCount(), 2);
    const ModelCounts after = site3DModelCounts();
    EXPECT_EQ(after.edgeRefCount, before.edgeRefCount);
    EXPECT_EQ(after.vertexCount, before.vertexCount);
    EXPECT_EQ(get3DEdgeTag(ce), 0);
    EXPECT_EQ(get3DEdgeUseCount(ce), 0);
    EXPECT_EQ(get3DVertexTag(e), 0);
}

TEST_F(SiteModelTest, OrientationModesFaceUpOrDown) {
    struct Case {
        bool clockwise;
        int mode;
        int reversed;
    };
    // The flag is set when the walk disagrees with the mode: a counter-clockwise loop faces up
    // already, so kOrientUp leaves it alone and kOrientDown reverses it.
    const Case cases[] = {{false, kOrientUp, 0},
                          {true, kOrientUp, 1},
                          {false, kOrientDown, 1},
                          {true, kOrientDown, 0}};
    int i = 0;
    for (const Case& c : cases) {
        const Site3DHandle a = vertex(10 * i, 0), b = vertex(10 * i + 4, 0), d = vertex(10 * i + 4, 3);
        // The clockwise loop runs d, b, a and the other a, b, d over the same three points. Item 1
        // sets the walk's direction, so the first edge matters most here.
        const Site3DHandle first = c.clockwise ? add3DEdge(d, b) : add3DEdge(a, b);
        const Site3DHandle second = c.clockwise ? add3DEdge(b, a) : add3DEdge(b, d);
        const Site3DHandle third = c.clockwise ? add3DEdge(a, d) : add3DEdge(d, a);
        add3DFace(loop({first, second, third}), 2, c.mode, 1, 0);
        Handle f = get3DFace(i);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(is3DFaceReversed(f), c.reversed) << i;
        EXPECT_EQ(get3DFaceOrientMode(f), c.mode);
        EXPECT_EQ(get3DFaceBody(f), 2);
        // A face's normal is kept as a vertex record, so it is read through a vertex handle. It
        // follows the walk and not the mode: a clockwise loop gives -1 even where kOrientUp
        // reverses the face.
        const Point3D n = get3DVertexPoint(get3DFaceNormal(f));
        EXPECT_NEAR(n.z, c.clockwise ? -1.0 : 1.0, 1e-12);
        ++i;
    }
}

TEST_F(SiteModelTest, DirectionAngles) {
    struct Case {
        Point3D to;
        double degrees;
    };
    // Angles run counter-clockwise from the x axis within one turn, so straight down the y axis is
    // 270 and not -90. A purely vertical direction has no angle in plan and gives 180.
    const Case cases[] = {{{1, 1, 0}, 45}, {{0, -1, 0}, 270}, {{-1, 0, 0}, 180}, {{0, 1, 0}, 90},
                          {{2, 0, 0}, 0},  {{0, 0, 5}, 180},  {{1, -1, 0}, 315}, {{-1, 1, 0}, 135}};
    for (const Case& c : cases)
        EXPECT_NEAR(directionAngle({0, 0, 0}, c.to), c.degrees, 1e-9) << c.to.x << c.to.y;
}

TEST_F(SiteModelTest, LoopThatDoesNotCloseLeavesNoTrace) {
    const Site3DHandle a = vertex(0, 0), b = vertex(1, 0), c = vertex(1, 1), d = vertex(0, 1);
    // The edge from d back to a is left out, so the walk ends at d without reaching its start.
    const Site3DHandle ab = add3DEdge(a, b), bc = add3DEdge(b, c), cd = add3DEdge(c, d);
    add3DFace(loop({ab, bc, cd}), 1, kOrientUp, 1, 0);
    EXPECT_EQ(get3DFaceCount(), 0);
    const ModelCounts counts = site3DModelCounts();
    EXPECT_EQ(counts.edgeRefCount, 0);
    EXPECT_EQ(counts.vertexCount, 0);
    EXPECT_EQ(counts.normalCount, 0);
    EXPECT_EQ(counts.faceEdgeRefTotal, 0);
    // The edges must read as unused again, or a later face offered the same edges would find them
    // partly taken.
    for (Site3DHandle e : {ab, bc, cd}) {
        EXPECT_EQ(get3DEdgeTag(e), 0);
        EXPECT_EQ(get3DEdgeUseCount(e), 0);
        EXPECT_EQ(get3DEdgeLinkA(e), -1);
        EXPECT_EQ(get3DEdgeSign(e), 0);
    }
    EXPECT_EQ(get3DFaceEdgeCount(nextFaceSlot()), 0);  // the slot stays empty
    EXPECT_EQ(site3DVertexCount(), 4);                 // no normal vertex was made
}

TEST_F(SiteModelTest, CollinearFirstCornersTakeTheLoopNormalAndALineMakesNoFace) {
    // (0,0) -> (1,0) -> (2,0) lie on one line; the loop runs counter-clockwise.
    const Site3DHandle a = vertex(0, 0), b = vertex(1, 0), c = vertex(2, 0), d = vertex(2, 2), e = vertex(0, 2);
    // The first two edges have a zero cross product, so a normal taken from the first three
    // corners alone would have no direction.
    add3DFace(loop({add3DEdge(a, b), add3DEdge(b, c), add3DEdge(c, d), add3DEdge(d, e), add3DEdge(e, a)}), 1,
              kOrientByNeighbours, 1, 0);
    ASSERT_EQ(get3DFaceCount(), 1);
    const Point3D n = get3DVertexPoint(get3DFaceNormal(get3DFace(0)));
    EXPECT_NEAR(n.z, 1.0, 1e-12);

    // Every corner on one line: no normal, no face.
    const Site3DHandle p = vertex(5, 5), q = vertex(6, 6), r = vertex(7, 7);
    // The loop does close, p to q to r and back, so it is refused for its missing normal and not
    // for a gap.
    add3DFace(loop({add3DEdge(p, q), add3DEdge(q, r), add3DEdge(r, p)}), 1, kOrientUp, 1, 0);
    EXPECT_EQ(get3DFaceCount(), 1);
    EXPECT_EQ(get3DVertexTag(p), 0);
}

TEST_F(SiteModelTest, FullStoreRefusesOnceWithAMessageAndNeverReusesAHandle) {
    setModelRecordLimit(5);
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(vertex(i, 0), i);
    // Using the last of the five records does not make the model full; only a refused request
    // does.
    EXPECT_FALSE(site3DModelFull());
    EXPECT_EQ(vertex(6, 0), 0);
    EXPECT_EQ(vertex(7, 0), 0);
    EXPECT_TRUE(site3DModelFull());
    EXPECT_EQ(site3DVertexCount(), 5);
    // Two vertices were refused, but the user is told once; the fixture emptied the log
    // beforehand.
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_NE(desktop::messageBoxLog().back().text.find("too large"), std::string::npos);
    // Vertices and edges have separate room under the same limit, so five edges still fit after
    // the vertices ran out.
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(add3DEdge(1, 2), i);
    EXPECT_EQ(add3DEdge(1, 2), 0);
    EXPECT_EQ(site3DEdgeCount(), 5);
    EXPECT_EQ(get3DEdgeStart(5), 1);
}

// The first segment of records grows by doubling; once it is full the model
// is large and each later segment is made whole (65,536 records), without
// moving or changing a record already made.
TEST_F(SiteModelTest, RecordsPastTheFirstSegmentComeInWholeSegmentsAndKeepTheirValues) {
    constexpr int kSegment = 65536;
    // That is 131,075 vertices, three more than two segments hold, so the limit becomes three
    // whole segments, 196,608.
    const int vertices = 2 * kSegment + 3;
    for (int i = 1; i <= vertices; ++i) ASSERT_EQ(vertex(i, -i, 0.5 * i), i);
    EXPECT_EQ(modelVertexLimit(), 3 * kSegment);
    for (int i = 1; i <= kSegment + 1; ++i) ASSERT_EQ(add3DEdge(i, i + 1), i);
    EXPECT_EQ(modelEdgeLimit(), 2 * kSegment);
    // The samples sit on both sides of the segment borders, where a wrong split of the handle into
    // segment and offset would show first.
    for (int i : {1, kSegment, kSegment + 1, 2 * kSegment, vertices}) {
        const Point3D p = get3DVertexPoint(i);
        EXPECT_EQ(p.x, i);
        EXPECT_EQ(p.y, -i);
        EXPECT_EQ(p.z, 0.5 * i);
        EXPECT_EQ(get3DVertexTag(i), 0);
    }
    for (int e : {1, kSegment, kSegment + 1}) {
        EXPECT_EQ(get3DEdgeStart(e), e);
        EXPECT_EQ(get3DEdgeEnd(e), e + 1);
        EXPECT_EQ(get3DEdgeLinkA(e), -1);
        EXPECT_EQ(get3DEdgeTag(e), 0);
    }
}

TEST_F(SiteModelTest, HiddenLineIsAHiddenEdgeOfTwoNewVertices) {
    // The progress record is shared state, so it is reset here for the counter to show just this
    // one line.
    modelProgress() = ModelProgress{};
    EXPECT_EQ(add3DHiddenLine({0, 0, 1}, {3, 4, 2}), 1);
    ASSERT_EQ(intListCount(hiddenLineList()), 1);
    const Site3DHandle e = intListItem(hiddenLineList(), 1);
    EXPECT_EQ(is3DEdgeHidden(e), 1);
    EXPECT_EQ(get3DVertexPoint(get3DEdgeEnd(e)).y, 4.0);
    EXPECT_EQ(modelProgress().counter, 1);
}

// A face of many edges outgrows the room its record keeps for triangles: its
// edge list and references still read back in walk order.
TEST_F(SiteModelTest, LongLoopKeepsEveryEdgeAndReference) {
    constexpr int kSides = 40;
    std::vector<Site3DHandle> corners, edges;
    for (int k = 0; k < kSides; ++k) {
        const double a = 2.0 * M_PI * k / kSides;
        corners.push_back(vertex(10.0 * std::cos(a), 10.0 * std::sin(a)));
    }
    for (int k = 0; k < kSides; ++k) edges.push_back(add3DEdge(corners[k], corners[(k + 1) % kSides]));
    // Edge 0 stays in front and the other 39 run backwards. The walk starts at item 1, so it still
    // begins at corner 0 and must find each next edge by its ends.
    std::reverse(edges.begin() + 1, edges.end());  // offered out of walk order
    add3DFace(loop(edges), 1, kOrientUp, 1, 0);
    ASSERT_EQ(get3DFaceCount(), 1);
    Handle f = get3DFace(0);
    ASSERT_EQ(get3DFaceEdgeCount(f), kSides);
    // One 32-bit reference per side, 160 bytes in all.
    EXPECT_EQ(getHandleSize(get3DFaceEdgeRefs(f)), kSides * 4);
    const std::vector<Site3DHandle> walk = walkCorners(f);
    for (int k = 0; k < kSides; ++k) {
        EXPECT_EQ(walk[k], corners[k]) << k;
        // This is the model's only face, so references are numbered from 1 along its walk, and the
        // face's own edge list has been put into the same order.
        EXPECT_EQ(intListItem(get3DFaceEdgeList(f), k + 1), get3DEdgeOfRef(k + 1)) << k;
    }
    EXPECT_EQ(is3DFaceReversed(f), 0);
}

// A reference array handed to a face is the model's: replacing it and
// closing the model free it (the leak checker of the sanitizer run holds
// this), and a face's own list outlives a caller's disposal of its Handle.
TEST_F(SiteModelTest, FaceOwnsTheArraysItIsGiven) {
    Handle f = nextFaceSlot();
    Handle given = newHandle(3 * 4);
    handleData<std::int32_t>(given)[1] = 7;
    set3DFaceEdgeRefs(f, given);
    // The face keeps the very Handle it was given and no copy, so the caller must not dispose of
    // it.
    EXPECT_EQ(get3DFaceEdgeRefs(f), given);
    // From here on the Handle in given is no longer valid, because replacing the array frees it.
    set3DFaceEdgeRefs(f, newHandle(5 * 4));  // the first array goes
    EXPECT_EQ(getHandleSize(get3DFaceEdgeRefs(f)), 20);
    Handle own = new3DFaceEdgeRefs(f, 2);
    EXPECT_EQ(get3DFaceEdgeRefs(f), own);
    // A new array starts zeroed, so the 7 written to the first one does not reappear.
    EXPECT_EQ(handleData<std::int32_t>(own)[1], 0);
    set3DFaceEdgeRefs(f, newHandle(4));  // kept until the model closes

    add3DFaceEdge(f, 9);
    IntList edges = get3DFaceEdgeList(f);
    // This disposes of the caller's list and clears the caller's variable, while the face still
    // reads 9 from its own.
    disposeIntList(edges);
    EXPECT_EQ(edges, nullptr);
    EXPECT_EQ(intListItem(get3DFaceEdgeList(f), 1), 9);
}
