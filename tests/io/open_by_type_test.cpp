// Opening by type: the refused types, the readers not available, and the
// move of a drawing that lies far from the origin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_paths.h"
#include "import_fixture.h"
#include "database/large_coordinates.h"
#include "database/item_insertion.h"
#include "io/open_by_type.h"

namespace {

using OpenByTypeTest = io_test::ImportTest;

// The third column is text that must occur in the message. Most rows share one phrase, but
// kFileTypeTiff must mention Open Template and kFileTypeDwgPlan must mention DXF, so one common
// message for all the types would fail here.
TEST_F(OpenByTypeTest, TypesWithoutAReaderAreRefusedWithAMessage) {
    struct Case {
        int type;
        const char* name;
        const char* says;
    } cases[] = {
        {kFileTypeNone, "plain.TXT", "cannot be opened"},  {kFileTypeDxf3D, "model.DXF", "cannot be opened"},
        {kFileTypePlot, "plot.PDF", "cannot be opened"},   {kFileTypeTiff, "scan.TIF", "Open Template"},
        {kFileTypeDwg3D, "model.DWG", "cannot be opened"}, {kFileTypeBitmap, "view.BMP", "cannot be opened"},
        {kFileTypePict, "view.PICT", "cannot be opened"},  {kFileTypeDwgPlan, "plan.DWG", "DXF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The content is the same in every case, so a difference between the messages can come
        // only from the type and the name.
        const std::string path = writeFile(c.name, "0\nSECTION\n");
        EXPECT_EQ(importAndRefit(path.c_str(), c.type), -1);
        const std::vector<std::string> messages = takeMessages();
        // Exactly one message per refusal; the check has to stop the test, because messages[0] is
        // read next.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.name), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
    }
    EXPECT_TRUE(livePoints().empty());
}

TEST_F(OpenByTypeTest, TerrainModelPartThatCannotBeReadGivesItsAlert) {
    const std::string path = writeFile("part.ESM", "not a part");
    EXPECT_EQ(importAndRefit(path.c_str(), kFileTypeTerrainPart), -1);
    const std::vector<std::string> messages = takeMessages();
    ASSERT_FALSE(messages.empty());
    // Only the last message is checked, so the reader may report details of its own before the
    // alert.
    EXPECT_NE(messages.back().find("ESM"), std::string::npos) << messages.back();
}

TEST_F(OpenByTypeTest, FarDrawingMovesByWholeThousands) {
    const std::string path = writeFile("far.XYZ", "1;25000;-32000;5\n2;25801;-31998;7\n");
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 2);
    const std::vector<PointItem> points = livePoints();
    ASSERT_EQ(points.size(), 2u);
    // The mean of the two points is (25400.5, -31999). Cut towards zero to whole thousands it
    // gives the origin (25000, -31000); rounding down would give -32000 in y. So y = -32000
    // becomes -32000 + 31000 = -1000, and x = 25801 becomes 801.
    EXPECT_DOUBLE_EQ(points[0].position.x, 0.0);
    EXPECT_DOUBLE_EQ(points[0].position.y, -1000.0);
    EXPECT_DOUBLE_EQ(points[1].position.x, 801.0);
    EXPECT_DOUBLE_EQ(points[1].position.y, -998.0);
    // Heights take no part in the move: z stays as it was read.
    EXPECT_DOUBLE_EQ(points[1].position.z, 7.0);
    EXPECT_DOUBLE_EQ(currentDocument->originX, 25000.0);
    EXPECT_DOUBLE_EQ(currentDocument->originY, -31000.0);
    ASSERT_NE(originMarker(), nullptr);
    // The marker stands where the world's zero point lies in the moved drawing, which is the
    // origin with its signs reversed.
    EXPECT_DOUBLE_EQ(originMarker()->position.x, -25000.0);
    EXPECT_DOUBLE_EQ(originMarker()->position.y, 31000.0);
}

TEST_F(OpenByTypeTest, NearDrawingStaysAndOriginStartsCleared) {
    // A leftover origin shows that the import itself clears it, even when the drawing is not
    // moved.
    currentDocument->originX = 7.0;
    const std::string path = writeFile("near.XYZ", "1;19999;0;5\n2;19999;0;6\n");
    ASSERT_EQ(importAndRefit(path.c_str(), kFileTypePoints), 2);
    EXPECT_DOUBLE_EQ(livePoints()[0].position.x, 19999.0);
    EXPECT_EQ(currentDocument->originX, 0.0);
}

TEST_F(OpenByTypeTest, OriginMarkerGoesToTheWorldZeroPointAndHugeMeansDoNotOverflow) {
    ASSERT_NE(originMarker(), nullptr) << "a new document has its origin marker";
    PointItem far;
    far.header.kind = Kind::Point;
    far.props.flags = ItemFlag::PointSubKind1;
    // Both whole parts are beyond the range of a 32-bit integer, so the shift must do its
    // arithmetic in a wider type. The remainders 123.5 and -42 are what the points must keep.
    far.position = {5e9 + 123.5, -7e12 - 42.0, 1.0};
    ASSERT_GE(insertItem(&far.header), 0);
    ASSERT_GE(insertItem(&far.header), 0);
    ASSERT_TRUE(shiftLargeCoordinates());
    EXPECT_DOUBLE_EQ(currentDocument->originX, 5e9);
    EXPECT_DOUBLE_EQ(currentDocument->originY, -7e12);
    EXPECT_DOUBLE_EQ(originMarker()->position.x, -5e9);
    EXPECT_DOUBLE_EQ(originMarker()->position.y, 7e12);
    const std::vector<PointItem> points = livePoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].position.x, 123.5);
    EXPECT_DOUBLE_EQ(points[0].position.y, -42.0);
}

}  // namespace
