// The drawing's mean point and the positions of surveyed 3D points.
#include <gtest/gtest.h>

#include "database/drawing_mean.h"
#include "document_fixture.h"

namespace {

// The tests write records straight into the document's point table instead of inserting them, so
// flags and state reach the code under test exactly as given.
class DrawingMeanTest : public DocumentTest {
protected:
    // Appends a 3D point with the flags word and state; its index.
    int addPoint(double x, double y, double z, std::uint32_t flags, ItemState state = StateNormal) {
        GrowableTable<PointItem>& t = doc_->points;
        const int index = t.count;
        // The storage is resized and its own count raised before elementAt, so the new index is in
        // range. The table's count follows last, once the record is filled in.
        EXPECT_TRUE(t.storage.resize(index + 1));
        t.storage.setCount(index + 1);
        PointItem* p = t.storage.elementAt(index);
        p->header.kind = Kind::Point;
        p->header.state = state;
        p->props.flags = flags;
        p->position = {x, y, z};
        t.count = index + 1;
        return index;
    }
};

TEST_F(DrawingMeanTest, MeanOfTheMarkedPointsWithZeroHeight) {
    addPoint(25000.0, -32000.0, 5.0, ItemFlag::PointSubKind1);
    addPoint(25801.0, -31998.0, 7.0, ItemFlag::PointSubKind2);
    addPoint(1e6, 1e6, 0.0, 0);  // a point of no sub-kind is not a sample
    const Point3D mean = computeDrawingMeanPoint();
    // (25000 + 25801) / 2 = 25400.5 and (-32000 - 31998) / 2 = -31999. Were the unmarked point
    // sampled too, x would be 1050801 / 3 = 350267. The heights 5 and 7 are ignored, and z is
    // plain 0.
    EXPECT_DOUBLE_EQ(mean.x, 25400.5);
    EXPECT_DOUBLE_EQ(mean.y, -31999.0);
    EXPECT_EQ(mean.z, 0.0);
}

TEST_F(DrawingMeanTest, EmptyDrawingAndNoDocumentGiveTheOrigin) {
    Point3D mean = computeDrawingMeanPoint();
    EXPECT_EQ(mean.x, 0.0);
    EXPECT_EQ(mean.y, 0.0);
    currentDocument = nullptr;
    mean = computeDrawingMeanPoint();
    EXPECT_EQ(mean.x, 0.0);
    // The global is put back before the fixture is torn down and the next test starts.
    currentDocument = doc_;
}

TEST_F(DrawingMeanTest, PointPositionTellsSurveyedOthersAndBeyond) {
    addPoint(1, 2, 3, ItemFlag::PointSubKind1);
    addPoint(4, 5, 6, ItemFlag::PointSubKind2 | 0x7);
    addPoint(7, 8, 9, ItemFlag::PointSubKind3);  // set by hand: not surveyed
    // The deleted and free records still fill slots 3 and 4. Those indexes therefore answer
    // NotSurveyed, while 6, one past the last slot, answers BeyondTable.
    addPoint(10, 11, 12, ItemFlag::PointSubKind1, StateDeleted);
    addPoint(13, 14, 15, ItemFlag::PointSubKind1, StateFree);
    addPoint(16, 17, 18, ItemFlag::PointSubKind1, StateSelected);
    struct Case {
        int index;
        PointLookup result;
        double x;
    } cases[] = {
        {0, PointLookup::Surveyed, 1},     {1, PointLookup::Surveyed, 4},
        {2, PointLookup::NotSurveyed, -1}, {3, PointLookup::NotSurveyed, -1},
        {4, PointLookup::NotSurveyed, -1}, {5, PointLookup::Surveyed, 16},
        {6, PointLookup::BeyondTable, -1}, {-1, PointLookup::BeyondTable, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The -1 start value shows whether the output was written: it must survive in each case
        // that is not Surveyed.
        Point3D out{-1, -1, -1};
        EXPECT_EQ(getPointPosition(c.index, out), c.result);
        EXPECT_EQ(out.x, c.x);
    }
}

}  // namespace
