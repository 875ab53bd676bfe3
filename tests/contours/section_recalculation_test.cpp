// Recalculating sections: the replaced section drawing, its generated fills
// made around the seeds, the user fills put back on the new outline, the
// commands over all, one or the selected sections, and Undo.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contour_test_support.h"
#include "contours/section_recalculation.h"
#include "database/area_labels.h"
#include "database/item_deletion.h"
#include "database/item_drawing.h"
#include "database/operation_serials.h"
#include "records/vertex_lists.h"
#include "section_test_support.h"

namespace {

using namespace section_test;

// Counts the table-record redraws and highlight toggles.
class DrawCounter : public ItemDrawObserver {
public:
    // Installs itself as the draw observer and keeps the one it replaces, so only drawing within
    // this object's lifetime is recorded.
    DrawCounter() : previous_(setItemDrawObserver(this)) {}
    // Puts the former observer back, also when a failed assertion leaves the test early.
    ~DrawCounter() override { setItemDrawObserver(previous_); }
    // A copy would restore the former observer a second time, and possibly while the original is
    // still counting.
    DrawCounter(const DrawCounter&) = delete;
    DrawCounter& operator=(const DrawCounter&) = delete;
    void redrawn(ItemKind kind, int index, int mode) override { redraws.push_back({kind, index, mode}); }
    // A highlight has no draw mode, so the field is filled with 0.
    void highlighted(ItemKind kind, int index) override { highlights.push_back({kind, index, 0}); }
    struct Call {
        ItemKind kind;
        int index;
        int mode;
    };
    std::vector<Call> redraws, highlights;

private:
    ItemDrawObserver* previous_;
};

// A planar graph given by its points and edges.
void fillGraph(SectionFillGraph& g, const std::vector<Point2D>& pts,
               const std::vector<std::pair<int, int>>& es) {
    // The graph is filled through the lists that graph() hands out, so what is written here ends
    // up in g.
    FillGraph fg = g.graph();
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) {
        const Point3D p{pts[i].x, pts[i].y, 0.0};
        setCurveVertex(fg.points, &p, i);
    }
    for (int i = 0; i < static_cast<int>(es.size()); ++i) {
        // An edge names its two end points by their index in pts. The indices are stored in 16
        // bits, which is ample for these small graphs.
        const IndexTriple t{static_cast<std::int16_t>(es[i].first), static_cast<std::int16_t>(es[i].second), 1};
        setCurveVertex(fg.edges, &t, i);
    }
}

// Two squares side by side: 0..10 and 10..20 by 0..10.
void twoSquares(SectionFillGraph& g) {
    // The first six edges run round the outer rim. The last one, from point 1 at (10, 0) to point
    // 4 at (10, 10), is the wall that splits it into two rings.
    fillGraph(g, {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}},
              {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 4}});
}

struct Box {
    // The box starts inverted so that the first point sets all four sides; an outline without
    // points leaves it that way.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};
Box outlineBox(const HatchItem& f) {
    Box b;
    for (int i = 0; i < f.outlineCount; ++i) {
        Point3D p;
        // The last argument selects the list: 0 reads the outline points, 1 the end points of the
        // hatch lines.
        getHatchPoint(&f, p, i, 0);
        b.minX = std::min(b.minX, p.x), b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y), b.maxY = std::max(b.maxY, p.y);
    }
    return b;
}

class SectionRecalculationTest : public contour_test::ContourDocumentTest {
protected:
    void SetUp() override {
        ContourDocumentTest::SetUp();
        // Every test starts in an operation of its own; tests about deletion or Undo open another
        // one after their set-up.
        newOperationSerial();
    }
};

TEST_F(SectionRecalculationTest, GeneratedFillsAroundTheSeeds) {
    const int line = insertSectionLine({0, 0}, {120, 0}, 21);
    // The section drawing is tied to its line by the shared id 21, and its fills are looked up by
    // the same id.
    const int section = insertSectionDrawing(21, {});
    ASSERT_GE(line, 0);
    SectionFillGraph g;
    twoSquares(g);
    // The third seed lies in no ring: no fill for it.
    makeSectionFills(g, section, 21, {{5, 5}, {15, 5}, {30, 5}}, 120.0, false);
    const auto fills = liveSectionFills(21);
    ASSERT_EQ(fills.size(), 2u);
    // The fills come in the order of their seeds: (5, 5) lies in the square from 0 to 10, (15, 5)
    // in the one from 10 to 20.
    const double lows[] = {0.0, 10.0};
    for (std::size_t k = 0; k < fills.size(); ++k) {
        const HatchItem& f = *fills[k];
        EXPECT_EQ(f.spacing, 2.0);
        EXPECT_EQ(f.angle, 90.0);
        EXPECT_EQ(f.props.colour, 36);
        EXPECT_EQ(f.hatchProps.colour, 36);
        EXPECT_EQ(f.outlineProps.colour, 36);
        EXPECT_EQ(f.props.layerId, 77);  // the section's layer
        EXPECT_TRUE(f.props.flags & sectionGeneratedFlag);
        EXPECT_EQ(f.header.ownerKind, Kind::SectionDrawing);
        EXPECT_EQ(f.fillMode, 1);
        EXPECT_EQ(f.outlineOff, 1);
        // Sharing the section's serial puts the fill in the same operation, so that both are
        // undone together.
        EXPECT_EQ(f.header.serial, sectionAt(section)->header.serial);
        const Box b = outlineBox(f);
        EXPECT_EQ(b.minX, lows[k]);
        EXPECT_EQ(b.maxX, lows[k] + 10.0);
        // Vertical hatch lines 2.0 apart across a 10 wide square.
        EXPECT_GE(f.hatchPointCount, 8);
        // Hatch points are stored in pairs, one pair for each line, so an odd count would mean a
        // line without its end.
        EXPECT_EQ(f.hatchPointCount % 2, 0);
        Point3D a, c;
        getHatchPoint(&f, a, 0, 1);
        getHatchPoint(&f, c, 1, 1);
        // Both ends of the first hatch line share their x, which is what an angle of 90 has to
        // give.
        EXPECT_NEAR(a.x, c.x, 1e-9);
    }
}

TEST_F(SectionRecalculationTest, RestorePointIsTheRightMostUserVertical) {
    SectionDrawingItem s;
    initSectionDrawing(&s);
    // Of these members only x = 5 and x = 40 qualify. The line at x = 90 lies further right but
    // carries the generated flag, and the one from x = 60 to 70 is slanted.
    std::vector<LineItem> members = {memberLine({5, 0}, {5, 8}), memberLine({40, 2}, {40, 6}),
                                     memberLine({90, 0}, {90, 9}, sectionGeneratedFlag),
                                     memberLine({60, 0}, {70, 10})};
    for (LineItem& m : members) addToSectionDrawing(&s, &m.header);
    Point2D p{};
    ASSERT_TRUE(sectionRestorePoint(s, p));
    EXPECT_EQ(p.x, 40);
    // The point is the middle of the chosen line: (2 + 6) / 2 = 4.
    EXPECT_EQ(p.y, 4);
    freeSectionDrawing(&s);
    // The record is emptied and set up again to show that a section without lines yields no point.
    initSectionDrawing(&s);
    EXPECT_FALSE(sectionRestorePoint(s, p));
    freeSectionDrawing(&s);
}

TEST_F(SectionRecalculationTest, UserFillsEachFindTheirOwnArea) {
    // Two user fills, one in each square, and one left over in neither: the
    // first two follow their squares, the third goes to the restore point.
    insertSectionDrawing(31, {});
    std::vector<HatchItem> fills(3);
    // The first outline lies within the left square, the second within the right one, and the
    // third, from 50 to 60, in neither.
    makeFill(fills[0], {{1, 1}, {9, 1}, {9, 9}, {1, 9}});
    makeFill(fills[1], {{12, 2}, {18, 2}, {18, 8}});
    makeFill(fills[2], {{50, 50}, {60, 50}, {60, 60}});
    const std::int32_t colours[] = {4, 5, 6};
    for (int k = 0; k < 3; ++k) {
        // Owner kind and link id tie the fill to section 31, under which it is looked up again
        // below.
        fills[k].header.ownerKind = Kind::SectionDrawing;
        fills[k].header.linkId = 31;
        fills[k].props.colour = colours[k];
        fills[k].spacing = 1.5;
        fills[k].angle = 45.0;
    }
    SectionFillGraph g;
    twoSquares(g);
    // The restore point lies in the right square, so that is where the fill without an area of its
    // own must go.
    const Point2D restore{15, 5};
    restoreUserFills(g, fills, &restore, 31, false);

    const auto live = liveSectionFills(31);
    ASSERT_EQ(live.size(), 3u);
    // The third entry is 10 again, because the second and the third fill share the right square.
    const double lows[] = {0.0, 10.0, 10.0};
    for (int k = 0; k < 3; ++k) {
        const HatchItem& f = *live[static_cast<std::size_t>(k)];
        // The colours 4, 5 and 6 tell the fills apart, which also shows that they are put back in
        // their old order.
        EXPECT_EQ(f.props.colour, colours[k]);
        EXPECT_EQ(f.spacing, 1.5);
        EXPECT_EQ(f.angle, 45.0);
        // A restored fill must not carry the generated flag, as the flag is what separates the
        // program's fills from the user's.
        EXPECT_FALSE(f.props.flags & sectionGeneratedFlag);
        const Box b = outlineBox(f);
        // The fill takes the whole ring it was found in: an outline from 1 to 9 comes back as 0 to
        // 10.
        EXPECT_EQ(b.minX, lows[k]) << k;
        EXPECT_EQ(b.maxX, lows[k] + 10.0) << k;
        EXPECT_EQ(b.minY, 0.0);
        EXPECT_EQ(b.maxY, 10.0);
        EXPECT_GT(f.hatchPointCount, 0);
    }
}

TEST_F(SectionRecalculationTest, UserFillWithoutAnyOutlineIsPutBackUnchanged) {
    insertSectionDrawing(32, {});
    std::vector<HatchItem> fills(1);
    makeFill(fills[0], {{50, 50}, {60, 50}, {60, 60}});
    fills[0].header.ownerKind = Kind::SectionDrawing;
    fills[0].header.linkId = 32;
    fills[0].props.colour = 9;
    SectionFillGraph g;
    twoSquares(g);
    // With no restore point and an outline outside both squares there is no new area to take. The
    // fill is then kept with its old outline instead of being lost.
    restoreUserFills(g, fills, nullptr, 32, false);
    const auto live = liveSectionFills(32);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->props.colour, 9);
    // The count is four although makeFill was given three corners; putting the fill back must not
    // change it.
    EXPECT_EQ(live[0]->outlineCount, 4);
    const Box b = outlineBox(*live[0]);
    EXPECT_EQ(b.minX, 50);
    EXPECT_EQ(b.maxY, 60);
}

TEST_F(SectionRecalculationTest, AreaLabelOfAUserFillFollowsItsNewOutline) {
    insertSectionDrawing(33, {});
    std::vector<HatchItem> fills(1);
    makeFill(fills[0], {{11, 1}, {19, 1}, {19, 9}, {11, 9}});
    fills[0].header.ownerKind = Kind::SectionDrawing;
    fills[0].header.linkId = 33;
    fills[0].props.flags |= fillAreaLabelFlag;
    // The old label: made for the old outline (64 square metres) in an
    // earlier operation, deleted by this one together with the section.
    ASSERT_EQ(hatchAreaLabel(&fills[0], true, -1), 64.0);
    int label = -1;
    for (int i = 0; i < doc_->texts.count; ++i)
        if (doc_->texts.storage.elementAt(i)->header.linkId == 33) label = i;
    ASSERT_GE(label, 0);
    // A new serial separates the making of the old label from its deletion, as in a real
    // recalculation.
    newOperationSerial();
    deleteItem(Kind::Text, label, false);
    // A deleted record keeps its slot and only its state turns negative, so the old text can still
    // be read by index.
    ASSERT_LT(doc_->texts.storage.elementAt(label)->header.state, 0);

    SectionFillGraph g;
    twoSquares(g);
    restoreUserFills(g, fills, nullptr, 33, false);
    int liveLabels = 0;
    for (int i = 0; i < doc_->texts.count; ++i) {
        const DBText* t = doc_->texts.storage.elementAt(i);
        // Skips the texts of other items and the old label, which is still in the table but
        // deleted.
        if (t->header.linkId != 33 || t->header.state <= 0) continue;
        ++liveLabels;
        // The new outline is the whole right square, 10 by 10, so the label has to show 100 and no
        // longer 64.
        EXPECT_NE(std::string(t->text.text()).find("100.00"), std::string::npos) << t->text.text();
    }
    // One live label means that a new one was made and the old one did not come back beside it.
    EXPECT_EQ(liveLabels, 1);
}

TEST_F(SectionRecalculationTest, CalculateSectionReplacesTheDrawingAndKeepsUserFills) {
    const int line = insertSectionLine({0, 0}, {120, 0}, 41);
    const LineItem marker = markerLine();
    // The old drawing gets a marker line, an anchor and the selected state, so the checks below
    // can tell what is carried over from what is computed anew.
    const int old = insertSectionDrawing(41, {marker}, {300, 400}, StateSelected);
    insertSectionFill(41, {{0, 0}, {10, 0}, {10, 10}}, true);
    // Colour 12, spacing 4 and angle 15 are the settings the user's fill must still have
    // afterwards.
    insertSectionFill(41, {{20, 0}, {30, 0}, {30, 10}}, false, 12, 4.0, 15.0);
    // Another section's fill stays.
    insertSectionDrawing(42, {});
    insertSectionFill(42, {{0, 0}, {10, 0}, {10, 10}}, true);
    // The recalculation needs a serial of its own, otherwise it could not be told apart from the
    // insertions above.
    newOperationSerial();

    const int now = calculateSection(line, old, false);
    ASSERT_GE(now, 0);
    // The section gets a new record while the old one stays in its slot as deleted, which is what
    // Undo relies on.
    EXPECT_NE(now, old);
    EXPECT_LT(sectionAt(old)->header.state, 0);
    const SectionDrawingItem* s = sectionAt(now);
    // Selection and anchor are taken from the old record; the lines are not, as the missing marker
    // shows further down.
    EXPECT_EQ(s->header.state, StateSelected);
    EXPECT_EQ(s->header.ownerKind, Kind::Line);
    EXPECT_EQ(s->header.linkId, 41);
    EXPECT_EQ(s->header.serial, doc_->currentSerial);
    EXPECT_EQ(s->anchorPoint.x, 300);
    EXPECT_EQ(s->anchorPoint.y, 400);
    EXPECT_EQ(s->props.layerId, 77);
    EXPECT_FALSE(holdsMarkerLine(now));

    // The user's fill is back with its settings; the generated one is gone
    // until the drawing's seeds make it again.
    int users = 0;
    for (const HatchItem* f : liveSectionFills(41)) {
        // Generated fills are passed over here, since their number depends on the seeds of the new
        // drawing.
        if (f->props.flags & sectionGeneratedFlag) continue;
        ++users;
        EXPECT_EQ(f->props.colour, 12);
        EXPECT_EQ(f->spacing, 4.0);
        EXPECT_EQ(f->angle, 15.0);
        // The fill that was put back is a record of this operation, not the old one left in place.
        EXPECT_EQ(f->header.serial, doc_->currentSerial);
    }
    EXPECT_EQ(users, 1);
    // The fill of section 42 is a generated one and would be gone if the deletion did not look at
    // the link id.
    EXPECT_EQ(liveSectionFills(42).size(), 1u);
}

TEST_F(SectionRecalculationTest, UndoBringsTheOldSectionBack) {
    const int line = insertSectionLine({0, 0}, {120, 0}, 51);
    const int old = insertSectionDrawing(51, {markerLine()});
    const int generated = insertSectionFill(51, {{0, 0}, {10, 0}, {10, 10}}, true);
    const int user = insertSectionFill(51, {{20, 0}, {30, 0}, {30, 10}}, false);
    // Undo works on the last operation, so the set-up must not share its serial with the
    // recalculation.
    newOperationSerial();
    const int now = calculateSection(line, old, false);
    ASSERT_GE(now, 0);

    undoRedoLastOperation();
    EXPECT_GT(sectionAt(old)->header.state, 0);
    EXPECT_TRUE(holdsMarkerLine(old));
    // After Undo the new record is no longer live but may still occupy its slot, so its state is
    // checked and not its absence.
    EXPECT_LE(sectionAt(now)->header.state, 0);
    EXPECT_GT(fillAt(generated)->header.state, 0);
    EXPECT_GT(fillAt(user)->header.state, 0);
    // Exactly two: the original fills are live again, and the copy of the user's fill made by the
    // recalculation is not.
    EXPECT_EQ(liveSectionFills(51).size(), 2u);
    // The lookup from the line leads to the old record again, so later commands work on it.
    EXPECT_EQ(findSectionRecordOfLine(line), old);
}

TEST_F(SectionRecalculationTest, FindsTheLiveSectionOfALine) {
    const int line = insertSectionLine({0, 0}, {10, 0}, 61);
    const int other = insertSectionLine({0, 0}, {10, 0}, 62);
    // The deleted record comes first and has the same link id, so a search that ignored the state
    // would return it.
    const int dead = insertSectionDrawing(61, {});
    newOperationSerial();
    deleteItem(Kind::SectionDrawing, dead, false);
    insertSectionDrawing(62, {});
    const int live = insertSectionDrawing(61, {});
    EXPECT_EQ(findSectionRecordOfLine(line), live);
    // Both lines have the same geometry, so only the id can tell their sections apart.
    EXPECT_NE(findSectionRecordOfLine(other), live);
    EXPECT_EQ(findSectionRecordOfLine(-1), -1);
    // The count is the first index past the end; like -1 it is answered with -1.
    EXPECT_EQ(findSectionRecordOfLine(doc_->lines.count), -1);
}

TEST_F(SectionRecalculationTest, WithoutSectionItemsTheCommandsDoNothing) {
    insertSectionLine({0, 0}, {10, 0}, 71);
    const int fill = insertSectionFill(71, {{0, 0}, {10, 0}, {10, 10}}, true);
    // The observer goes in after the insertions, so only what the commands draw is recorded.
    DrawCounter draws;
    recalculateAllSections();
    recalculateSectionsByState(1, 1);
    // The argument is an index into the line table, here the one line inserted above, which has no
    // section.
    recalculateSection(0);
    // A generated fill whose section does not exist is left alone as well.
    EXPECT_GT(fillAt(fill)->header.state, 0);
    EXPECT_EQ(doc_->sectionDrawings.count, 0);
    EXPECT_TRUE(draws.redraws.empty());
}

TEST_F(SectionRecalculationTest, RecalculatingAllDrawsNothing) {
    insertSectionLine({0, 0}, {10, 0}, 81);
    insertSectionLine({0, 5}, {10, 5}, 82);
    // One section is selected and one is not, so the drawing of selected items and their
    // highlights are covered too.
    const int a = insertSectionDrawing(81, {}, {}, StateSelected);
    const int b = insertSectionDrawing(82, {});
    newOperationSerial();
    DrawCounter draws;
    // The switch has to be on at the start, or finding it on at the end would prove nothing.
    ASSERT_TRUE(drawOnInsert);
    recalculateAllSections();
    // Nothing drawn, the inserted drawings included; the switch is back on.
    EXPECT_TRUE(draws.redraws.empty());
    EXPECT_TRUE(draws.highlights.empty());
    EXPECT_TRUE(drawOnInsert);
    // Both old records are deleted, so the silence above is not due to the command having done
    // nothing.
    EXPECT_LT(sectionAt(a)->header.state, 0);
    EXPECT_LT(sectionAt(b)->header.state, 0);
    // Indices 0 and 1 are the two lines in the order of insertion; each has a live section again.
    EXPECT_GE(findSectionRecordOfLine(0), 0);
    EXPECT_GE(findSectionRecordOfLine(1), 0);
}

TEST_F(SectionRecalculationTest, SelectedSectionStaysSelected) {
    const int line = insertSectionLine({0, 0}, {10, 0}, 91);
    const int old = insertSectionDrawing(91, {}, {}, StateSelected);
    newOperationSerial();
    DrawCounter draws;
    recalculateSection(line);
    const int now = findSectionRecordOfLine(line);
    ASSERT_GE(now, 0);
    EXPECT_NE(now, old);
    EXPECT_EQ(sectionAt(now)->header.state, StateSelected);
    // Two toggles are expected: the first takes the highlight off the old record, the second puts
    // it on the new one.
    ASSERT_EQ(draws.highlights.size(), 2u);
    EXPECT_EQ(draws.highlights[0].index, old);
    EXPECT_EQ(draws.highlights[1].index, now);
}

TEST_F(SectionRecalculationTest, ByStateTwoRecomputesOnlyTheSelected) {
    insertSectionLine({0, 0}, {10, 0}, 101);
    insertSectionLine({0, 5}, {10, 5}, 102);
    const int selected = insertSectionDrawing(101, {}, {}, StateSelected);
    // The unselected section belongs to another line and must come through without being replaced
    // or redrawn.
    const int plain = insertSectionDrawing(102, {});
    newOperationSerial();
    DrawCounter draws;
    // The first argument, 2, limits the command to sections in the selected state; here that is
    // one of the two.
    recalculateSectionsByState(2, 1);
    EXPECT_LT(sectionAt(selected)->header.state, 0);
    EXPECT_EQ(sectionAt(plain)->header.state, StateNormal);
    const int now = findSectionRecordOfLine(0);
    EXPECT_EQ(sectionAt(now)->header.state, StateSelected);
    // Erased first (the old one), drawn after (the new one), both
    // highlighted around it.
    bool erasedOld = false, drewNew = false;
    for (const auto& c : draws.redraws) {
        // Redraws of other kinds, such as fills, are ignored; their indices belong to other tables
        // and could match by chance.
        if (c.kind != Kind::SectionDrawing) continue;
        // The flags gather over all calls, since the erasing and the drawing are recorded as
        // separate entries.
        erasedOld |= c.index == selected && c.mode == kDrawErase;
        drewNew |= c.index == now && c.mode == kDrawNormal;
        EXPECT_NE(c.index, plain);
    }
    EXPECT_TRUE(erasedOld);
    EXPECT_TRUE(drewNew);
}

}  // namespace
