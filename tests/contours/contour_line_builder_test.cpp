#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "contours/contour_line_builder.h"
#include "database/contour_line_ops.h"

namespace {

// A wavy chain of `count` cubic nodes, node j from x = j to x = j + 1.
std::vector<CurveNode> wavyChain(int count) {
    std::vector<CurveNode> nodes(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        CurveNode& n = nodes[static_cast<std::size_t>(j)];
        n.start = Point3D{double(j), std::sin(j * 0.7), 2.0};
        n.end = Point3D{j + 1.0, std::sin((j + 1) * 0.7), 2.0};
        n.startTangent = Point3D{1.0, 0.7 * std::cos(j * 0.7), 0.0};
        n.endTangent = Point3D{1.0, 0.7 * std::cos((j + 1) * 0.7), 0.0};
    }
    return nodes;
}

void expectSameLine(const ContourLine& got, const ContourLine& want, int count) {
    ASSERT_EQ(got.pieceCount, want.pieceCount) << count;
    EXPECT_EQ(std::memcmp(got.box, want.box, sizeof got.box), 0) << count;
    EXPECT_EQ(got.smooth, want.smooth);
    EXPECT_EQ(got.level, want.level);
    for (int i = 0; i < want.pieceCount; ++i) {
        const ContourPiece& a = *got.pieces.elementAt(i);
        const ContourPiece& b = *want.pieces.elementAt(i);
        EXPECT_EQ(std::memcmp(&a.start, &b.start, 4 * sizeof(Point2D)), 0) << count << " piece " << i;
        ASSERT_EQ(a.vertexCount, b.vertexCount) << count << " piece " << i;
        for (int k = 0; k < b.vertexCount; ++k)
            EXPECT_EQ(std::memcmp(a.vertices.elementAt(k), b.vertices.elementAt(k), sizeof(ContourVertex)), 0)
                << count << " piece " << i << " vertex " << k;
    }
}

// A line reused for a chain of another length (its pieces kept, none
// counted, as the tracer recycles them) gets the pieces, vertices and box a
// fresh line gets; storage that had to grow holds just the new pieces, and
// storage large enough is kept.
TEST(ContourLineBuilder, ReusedLineIsBuiltAsAFreshOneWithStorageGrownOnce) {
    struct Case {
        int before, count, limit;
    };
    const Case cases[] = {{8, 10, 10}, {3, 40, 40}, {10, 10, 10}, {12, 5, 12}, {1, 2, 2}};
    ContourLineBuilder builder;
    for (const Case& c : cases) {
        const std::vector<CurveNode> first = wavyChain(c.before), second = wavyChain(c.count);
        ContourLine line;
        ASSERT_TRUE(builder.build(first.data(), c.before, 1.0, 0.5, line));
        ASSERT_EQ(line.pieces._limit, c.before);
        static const ContourLine fresh;
        copyContourScalars(&line, fresh);
        line.pieces._count = 0;
        ASSERT_TRUE(builder.build(second.data(), c.count, 2.0, 0.5, line));
        EXPECT_EQ(line.pieces._limit, c.limit) << c.count;
        ContourLine want;
        ASSERT_TRUE(builder.build(second.data(), c.count, 2.0, 0.5, want));
        EXPECT_EQ(want.pieces._limit, c.count);
        expectSameLine(line, want, c.count);
        freeContourLine(&line);
        freeContourLine(&want);
    }
}

// A chain is kept when the diagonal of its nodes' end points reaches the
// smallest extent; a point that is not a number widens nothing.  A chain too
// small leaves the line as it was.
TEST(ContourLineBuilder, ChainIsKeptByTheDiagonalOfItsEndPoints) {
    const double nan = std::nan("");
    auto node = [](double x0, double y0, double x1, double y1) {
        CurveNode n;
        n.start = Point3D{x0, y0, 0.0};
        n.end = Point3D{x1, y1, 0.0};
        n.startTangent = Point3D{x1 - x0, y1 - y0, 0.0};
        n.endTangent = n.startTangent;
        return n;
    };
    struct Case {
        const char* name;
        std::vector<CurveNode> nodes;
        double minExtent;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"diagonal 5 reaches 5", {node(1, 1, 2, 3), node(2, 3, 4, 5)}, 5.0, true},
        {"diagonal 5 misses 5.0001", {node(1, 1, 2, 3), node(2, 3, 4, 5)}, 5.0001, false},
        {"far corner in a middle node", {node(0, 0, 1, 1), node(1, 1, -3, 4), node(-3, 4, 0, 0)}, 5.0, true},
        {"not a number widens nothing",
         {node(0, 0, 3, 4), node(3, 4, 1, 2), node(1, 2, nan, nan)},
         5.0001,
         false},
        {"not a number beside a wide box", {node(0, 0, 3, 4), node(3, 4, nan, nan)}, 5.0, true},
    };
    ContourLineBuilder builder;
    for (const Case& c : cases) {
        ContourLine line;
        setContourLevel(&line, -7.0);
        const bool kept = builder.build(c.nodes.data(), static_cast<int>(c.nodes.size()), 1.0, c.minExtent,
                                        line);
        EXPECT_EQ(kept, c.kept) << c.name;
        if (!c.kept) {
            EXPECT_EQ(line.level, -7.0) << c.name;
            EXPECT_EQ(line.pieceCount, 0) << c.name;
        } else {
            EXPECT_EQ(line.pieceCount, static_cast<int>(c.nodes.size())) << c.name;
        }
        freeContourLine(&line);
    }
}

// A line whose piece storage cannot take the chain is not built, though it
// still holds the pieces of an earlier chain with a box of its own; once the
// storage is free again the same line is built as a fresh one.
TEST(ContourLineBuilder, ALineThatCannotTakeThePiecesIsNotBuilt) {
    ContourLineBuilder builder;
    const std::vector<CurveNode> first = wavyChain(2), second = wavyChain(6);
    ContourLine line;
    ASSERT_TRUE(builder.build(first.data(), 2, 1.0, 0.5, line));
    line.pieces.lock();
    EXPECT_FALSE(builder.build(second.data(), 6, 2.0, 0.5, line));
    line.pieces.unlock();
    ASSERT_TRUE(builder.build(second.data(), 6, 2.0, 0.5, line));
    ContourLine want;
    ASSERT_TRUE(builder.build(second.data(), 6, 2.0, 0.5, want));
    expectSameLine(line, want, 6);
    freeContourLine(&line);
    freeContourLine(&want);
}

}  // namespace
