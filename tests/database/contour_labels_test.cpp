// The label of a contour line read through the lookup: the first live text
// tied to the contour, and the text table's lock given back.
#include <gtest/gtest.h>

#include <cstring>

#include "insertion_fixture.h"

#include "database/record_access.h"
#include "geometry/contour_labels.h"

namespace {

// The contour the tests ask about is a plain member that is not put in the document, so a lookup
// can reach its texts only through the link id each test sets.
class ContourLabelTest : public InsertionDocumentTest {
protected:
    ContourLabelTest() : InsertionDocumentTest(false) {}

    int insertLabel(std::int32_t link, double height, std::int32_t colour, const char* face,
                    ItemState state = StateNormal, std::int32_t ownerKind = Kind::ContourLine) {
        DBText t;
        t.header.kind = Kind::Text;
        t.header.ownerKind = ownerKind;
        t.header.linkId = link;
        t.header.state = state;
        t.props.colour = colour;
        t.font.height = height;
        std::strncpy(t.font.face, face, sizeof t.font.face - 1);
        return insertItem(Kind::Text, &t.header);
    }
    int textLocks() const { return doc_.texts.storage._data.lockCount; }

    ContourLine contour_;
};

TEST_F(ContourLabelTest, ReadsTheFirstLiveLabelAndGivesTheLockBack) {
    contour_.header.linkId = 6;
    // The first two rows must be passed over: one has link 6 but another owner kind, the other is
    // deleted. The third is the match, and the fourth would match too if the search ran on.
    insertLabel(6, 9.0, 3, "Other", StateNormal, Kind::Line);  // not a contour's
    insertLabel(6, 7.0, 4, "Deleted", StateDeleted);
    insertLabel(6, 2.75, 5, "Liberation Sans");
    insertLabel(6, 4.0, 6, "Second");
    const int locks = textLocks();
    // The stored height 2.75 comes back as 2, so the fraction is dropped and not rounded.
    EXPECT_EQ(getItemLabelHeight(contour_), 2);
    EXPECT_EQ(getItemLabelColour(contour_), 5);
    char face[40] = "x";
    getItemLabelFont(contour_, face, sizeof face);
    EXPECT_STREQ(face, "Liberation Sans");
    EXPECT_EQ(textLocks(), locks);

    DBText copy;
    int index = -1;
    // A successful find keeps the text table locked, and the unlock below pairs with it. Index 2
    // counts rows from zero, deleted ones included.
    ASSERT_TRUE(findItemLabel(contour_, &copy, &index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(textLocks(), locks + 1);  // the caller gives it back
    unlockKindTable(Kind::Text);
}

TEST_F(ContourLabelTest, WithoutALabelTheGettersGiveEmptyValues) {
    contour_.header.linkId = 8;
    insertLabel(9, 2.0, 5, "Elsewhere");
    const int locks = textLocks();
    // Starting from "x" shows that the getter writes an empty string itself when nothing matches.
    char face[8] = "x";
    getItemLabelFont(contour_, face, sizeof face);
    EXPECT_STREQ(face, "");
    EXPECT_EQ(getItemLabelHeight(contour_), 0);
    EXPECT_EQ(getItemLabelColour(contour_), 0);
    EXPECT_EQ(textLocks(), locks);
}

}  // namespace
