// Hiding the origin point sets the hidden flag of the first point flagged
// as the origin and of no other point.
#include <gtest/gtest.h>

#include "database/item_drawing.h"
#include "insertion_fixture.h"

namespace {

class OriginPointTest : public InsertionDocumentTest {
protected:
    OriginPointTest() : InsertionDocumentTest(false) {}
    long insertPoint(double x, std::uint32_t flags) {
        PointItem p;
        p.header.kind = Kind::Point;
        p.position = {x, 1, 0};
        p.props.flags = flags;
        return insertItem(&p.header);
    }
    std::uint32_t flagsOf(long index) {
        return doc_.points.storage.elementAt(static_cast<int>(index))->props.flags;
    }
};

}  // namespace

TEST_F(OriginPointTest, OnlyTheFirstOriginPointIsHiddenAndShownAgain) {
    const long plain = insertPoint(1, 0);
    const long origin = insertPoint(2, ItemFlag::OriginPoint);
    const long second = insertPoint(3, ItemFlag::OriginPoint);
    setOriginPointHidden(true);
    EXPECT_TRUE(flagsOf(origin) & ItemFlag::Hidden);
    EXPECT_FALSE(flagsOf(plain) & ItemFlag::Hidden);
    EXPECT_FALSE(flagsOf(second) & ItemFlag::Hidden);
    setOriginPointHidden(false);
    EXPECT_FALSE(flagsOf(origin) & ItemFlag::Hidden);
}
