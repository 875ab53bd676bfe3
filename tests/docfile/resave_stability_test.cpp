// Save, open and save again gives the same bytes: what the reader places
// again from a record (the corners of a text box, the lists of the terrain
// model without the records kept for an undo) is written as it will place
// it, and opening a document far out moves nothing.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "database/dimension_records.h"
#include "database/drawing_shift.h"
#include "database/item_insertion.h"
#include "database/large_coordinates.h"
#include "reader_fixture.h"
#include "records/item_records.h"
#include "terrain/sde_interpreter.h"
#include "terrain/surface_build.h"
#include "terrain/terrain_model.h"

namespace {

namespace fs = std::filesystem;

class ResaveStabilityTest : public ReaderDocumentTest {
protected:
    // The current document saved; fails the test when the save fails.
    static Bytes saved() {
        const StreamRun run = runStream(false);
        EXPECT_TRUE(run.pass1 && run.pass2 && run.counted == run.written);
        return run.bytes;
    }
    // The stream opened as a document is, large coordinates moved as on
    // opening a file, then saved again; empty when the read fails.
    Bytes reopenedAndSaved(const Bytes& stream) {
        newDocument();
        doc_.originX = doc_.originY = 0.0;
        if (!readStream(stream)) return {};
        shiftLargeCoordinates();
        return saved();
    }
    // The current document saved, opened and saved again gives the same
    // bytes, and once more after that.
    void expectStableResave() {
        const Bytes first = saved();
        const Bytes second = reopenedAndSaved(first);
        ASSERT_FALSE(second.empty()) << "the saved document did not open";
        EXPECT_EQ(differingOffsets(first, second).size(), 0u) << first.size() << " and " << second.size();
        EXPECT_EQ(first.size(), second.size());
        const Bytes third = reopenedAndSaved(second);
        EXPECT_TRUE(third == second);
    }
    static Bytes corpusFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static fs::path corpus() { return fs::path(LUMBRIX_SOURCE_DIR) / "tests" / "docfile" / "corpus"; }

    // A 3D point new to the surface.
    static void addSpot(double x, double y, double z) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.header.state = 1;
        p.props.layerId = 113;
        p.props.flags = SurfaceBits::PointNew;
        p.position = Point3D{x, y, z};
        ASSERT_GE(insertItem(&p.header), 0);
    }
};

// A point-to-point dimension whose text box was never placed: its corners
// are all 0 in memory, and the reader places them from the box's reference
// point.
TEST_F(ResaveStabilityTest, ADimensionWhoseTextBoxCornersAreZero) {
    DimensionRecord d;
    initDimensionRecord(&d);
    d.header.kind = Kind::Dimension;
    d.header.state = 1;
    d.props.flags = DimensionSubKind::PointToPoint;
    d.p1 = d.p3 = Point3D{0, 0, 0};
    d.p2 = d.p4 = Point3D{200, 80, 0};
    d.text.text.assign("215.41");
    ASSERT_GE(insertItem(&d.header), 0);
    DimensionRecord* placed = tableRecord<DimensionRecord>(doc_.dimensions, doc_.dimensions.count - 1);
    ASSERT_NE(placed, nullptr);
    placed->text.box.setReference(100, 40, 12.5, 2.5, 513);
    for (Point2D& c : placed->text.box.corner) c = Point2D{};
    placed->text.box.invalidate();
    expectStableResave();
}

// Texts mirrored as Select All and Mirror mirror contour labels: the
// corners come from the mirrored centre, the reference point from them,
// and the reader's corners from the reference point differ in the last
// bits.
TEST_F(ResaveStabilityTest, MirroredTexts) {
    LineItem axis;
    axis.start = Point3D{13.7, -2.1, 0};
    axis.end = Point3D{31.3, 97.9, 0};
    const double length = std::hypot(axis.end.x - axis.start.x, axis.end.y - axis.start.y);
    const Point2D normal{-(axis.end.y - axis.start.y) / length, (axis.end.x - axis.start.x) / length};
    for (int i = 0; i < 12; ++i) {
        DBText& t = placeText("102.5", 8, 1);
        t.header.state = 1;
        t.box.setReference(1234.567 + 37.1 * i, 987.654 - 11.3 * i, 7.3, 1.9, i % 2 ? 513 : 257);
        t.box.setAngle(0.37 * i + 0.1);
        ASSERT_TRUE(t.box.validate());
        t.box.mirror(axis, normal);
    }
    expectStableResave();
}

// The second build keeps the first build's chain records hidden for its
// undo; the reader drops them onto the free list.
TEST_F(ResaveStabilityTest, ASurfaceBuiltTwice) {
    unsigned seed = 7;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 10000) / 100.0;
    };
    for (int i = 0; i < 40; ++i) {
        const double x = next(), y = next();
        addSpot(x, y, 10 + 0.1 * x + 0.05 * y + next() / 50);
    }
    for (int build = 0; build < 2; ++build) {
        int result = 0;
        ASSERT_EQ(buildSurfaceFromFeatures(result), 1);
    }
    int hidden = 0;
    for (std::int32_t i = 0; i < doc_.terrain->chains._count; ++i)
        hidden += (doc_.terrain->chains.at(i).flags & ChainFlag::Hidden) != 0;
    ASSERT_GT(hidden, 0) << "the first build's records are kept for its undo";
    expectStableResave();
}

// Every corpus document opened and saved, then opened and saved again,
// gives the same bytes; so does each of them moved out to 1e100, where whole
// thousands can no longer be taken off exactly.
TEST_F(ResaveStabilityTest, CorpusDocumentsAsTheyAreAndFarOut) {
    int compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus())) {
        if (entry.path().extension() != ".rxq" || entry.path().filename() == "cut.rxq") continue;
        for (const bool farOut : {false, true}) {
            SCOPED_TRACE(entry.path().filename().string() + (farOut ? " far out" : ""));
            newDocument();
            ASSERT_TRUE(readStream(corpusFile(entry.path())));
            shiftLargeCoordinates();
            if (farOut) shiftDrawing(1e100, -1e100);
            expectStableResave();
            ++compared;
        }
    }
    EXPECT_GE(compared, 30);
}

// A document saved tens of kilometres out (beyond the large-coordinate
// limit, with whole thousands exactly taken off) is moved towards the origin
// as it opens, once: the origin record keeps the move (in the file too), and
// the document so moved saves, opens and saves again to the same bytes
// without moving again.
TEST_F(ResaveStabilityTest, CorpusDocumentsMovedInOnceOpened) {
    int compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus())) {
        if (entry.path().extension() != ".rxq" || entry.path().filename() == "cut.rxq") continue;
        SCOPED_TRACE(entry.path().filename().string());
        newDocument();
        ASSERT_TRUE(readStream(corpusFile(entry.path())));
        shiftLargeCoordinates();
        Point2D before;
        computeDrawingCentroid(before);
        if (before.x == 0.0 && before.y == 0.0) continue;  // nothing to move
        shiftDrawing(54321.0, -76543.0);
        const Bytes out = saved();
        const Bytes moved = reopenedAndSaved(out);
        ASSERT_FALSE(moved.empty()) << "the saved document did not open";
        EXPECT_NE(doc_.originX, 0.0);
        EXPECT_NE(doc_.originY, 0.0);
        const Point2D origin{doc_.originX, doc_.originY};
        Point2D after;
        computeDrawingCentroid(after);
        EXPECT_LT(std::fabs(after.x), kLargeCoordinateLimit);
        EXPECT_LT(std::fabs(after.y), kLargeCoordinateLimit);
        EXPECT_TRUE(reopenedAndSaved(moved) == moved);
        // The file keeps the origin record; no second move adds to it.
        EXPECT_EQ(doc_.originX, origin.x);
        EXPECT_EQ(doc_.originY, origin.y);
        ++compared;
    }
    EXPECT_GE(compared, 4);
}

}  // namespace
