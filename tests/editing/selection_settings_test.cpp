// The settings of the selection: gathering (the all-equal flags of the
// common property-block fields and of the kinds' own values, the kinds'
// filters, the layer question of the first item, the property bar's view of
// the whole selection) and applying a record as one undoable operation that
// replaces only the items that do not hold its values yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "editing/clipboard_fixture.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/block_model_records.h"
#include "database/hatch_helpers.h"
#include "database/operation_serials.h"
#include "database/plateau_records.h"
#include "plateaus/plateau_table.h"
#include "roads/lane_records.h"
#include "view3d/view_buffers.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/record_access.h"
#include "database/table_walk.h"
#include "database/text_records.h"
#include "records/vertex_lists.h"
#include "desktop/message_box.h"
#include "database/dimension_records.h"
#include "editing/selection_apply.h"
#include "editing/selection_settings.h"
#include "database/text_item.h"

namespace {

// The database's own document set-up (layers, line styles, nothing drawn on
// insertion, an empty message box log).
class SelectionSettingsTest : public ClipboardDocumentTest {
protected:
    // Inserts the record and selects what went in.
    static void insertSelected(ItemHeader& h) {
        // A negative return means nothing was stored. The ASSERT macros return from this helper
        // alone, so after a failure here the calling test still runs on, without its item.
        const long at = insertItem(&h);
        ASSERT_GE(at, 0);
        int count = 0;
        // The selection is set on the record found in the table by kind and slot, because
        // gathering and applying work on the document and not on the caller's local record.
        ItemHeader* in = kindRecordHeader(h.kind, static_cast<int>(at), count);
        ASSERT_NE(in, nullptr);
        in->state = StateSelected;
    }
    static void addLine(std::int32_t colour, std::int32_t layer, std::int32_t style = 0) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.props.colour = colour;
        l.props.layerId = layer;
        l.props.lineStyle = style;
        l.end = {10, 0, 0};
        insertSelected(l.header);
    }
    static void addCircle(double radius) {
        CircleItem c;
        c.header.kind = Kind::Circle;
        c.radius = radius;
        insertSelected(c.header);
    }
    // The owner kind decides whether the text counts as a plain one: 0 does, while
    // Kind::ContourLine makes it a contour label, which gathering passes over.
    static void addText(double height, std::int32_t ownerKind, const char* face) {
        DBText t;
        t.header.ownerKind = ownerKind;
        t.text.assign("label");
        t.font.height = height;
        // At most the size of the field is copied and no terminating zero is added. A name of 32
        // characters is therefore stored unterminated, and a shorter one depends on the rest of
        // the field already being zero.
        std::memcpy(t.font.face, face, std::min<std::size_t>(std::strlen(face), sizeof t.font.face));
        insertSelected(t.header);
    }

    // The live records of the table, by index.
    static std::vector<ItemHeader*> live(ItemTable table) {
        // A state above 0 covers unselected items (1) as well as selected ones. The pointers lead
        // to the table's own records, so writing through them changes the document, and the tests
        // collect them again after an apply or an undo instead of keeping old ones.
        std::vector<ItemHeader*> out;
        forEachRecord(table, [&](ItemHeader& h, int) {
            if (h.state > 0) out.push_back(&h);
        });
        return out;
    }
    static void addPoint(double z, std::uint32_t flags, std::int32_t colour) {
        PointItem p;
        p.header.kind = Kind::Point;
        // The fixed id lets a test see whether a point was changed under its own id or replaced by
        // a new record.
        p.header.itemId = 40;
        p.position = {1, 2, z};
        p.props.colour = colour;
        p.props.flags = flags;
        insertSelected(p.header);
    }
    static void addFill(std::uint32_t flags) {
        HatchItem f;
        initHatchRecord(&f);
        // The first corner is repeated as the fifth point, which closes the square.
        const Point3D corners[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i) setHatchPoint(&f, corners[i], i, 0);
        f.props.flags = flags;
        // A fill carries two property blocks. The bar's colour goes to hatchProps, while props
        // holds the flags and the fill's own pen, so the tests check both blocks separately.
        f.hatchProps.colour = 2;
        f.fillMode = 1;
        insertSelected(f.header);
        // A failed assertion inside insertSelected returns only to this point, so the local record
        // is freed whether or not the insertion succeeded.
        freeHatchRecord(&f);
    }
    static void addBlockModel() {
        BlockModelItem b;
        initBlockModelRecord(&b);
        b.header.kind = Kind::BlockModel;
        const Point3D corners[] = {{20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}};
        for (int i = 0; i < 4; ++i) setBlockModelNode(&b, corners[i], i);
        // The colour that the property bar changes on a block model is the one in props2, so this
        // value of 4 is what an undo has to bring back.
        b.props2.colour = 4;
        insertSelected(b.header);
        freeBlockModelRecord(&b);
    }
};

// The first line sets colour 3 and layer 111. The second has colour 5, so the colour flag is
// cleared while the value stays 3; the layers agree and keep their flag.
TEST_F(SelectionSettingsTest, TheFirstItemsValueStaysAndDifferingFieldsLoseTheirFlags) {
    addLine(3, 111);
    addLine(5, 111);
    CommonSettings s;
    ASSERT_TRUE(gatherSelectionSettings(Kind::Line, s));
    EXPECT_FALSE(s.colourEqual);
    EXPECT_TRUE(s.layerEqual);
    EXPECT_TRUE(s.lineStyleEqual);
    EXPECT_EQ(s.colour, 3);
    // The start value of -1 shows whether a getter wrote anything: it fills its argument only when
    // the flag of that field is set.
    std::int32_t colour = -1, layer = -1;
    EXPECT_FALSE(s.getColour(colour));
    EXPECT_EQ(colour, -1);  // untouched without the flag
    EXPECT_TRUE(s.getLayer(layer));
    EXPECT_EQ(layer, 111);
}

// One selected line with style 7 has nothing to differ from, yet the style flag stays unset while
// the colour flag is set. The limit lies in the style value itself and not in a comparison between
// items.
TEST_F(SelectionSettingsTest, ALineStyleAboveFiveIsNeverCommon) {
    addLine(3, 111, 7);
    CommonSettings s;
    ASSERT_TRUE(gatherSelectionSettings(Kind::Line, s));
    EXPECT_FALSE(s.lineStyleEqual);
    EXPECT_TRUE(s.colourEqual);
}

// Only a line is selected, so gathering for arcs returns false and must not reset the caller's
// record: the radius of 4.0 put in beforehand is still there afterwards.
TEST_F(SelectionSettingsTest, NothingOfTheKindSelectedLeavesTheRecordAsItWas) {
    addLine(3, 111);
    ArcSettings s;
    s.radius = 4.0;
    EXPECT_FALSE(gatherSelectionSettings(Kind::Arc, s));
    EXPECT_FALSE(s.common.colourEqual);
    EXPECT_EQ(s.radius, 4.0);
    CommonSettings crossing;
    EXPECT_FALSE(gatherSelectionSettings(Kind::Crossing, crossing));
}

TEST_F(SelectionSettingsTest, RadiiWithinTheToleranceAreCommon) {
    struct Case {
        double second;
        bool equal;
    };
    // The second radius differs from 2.0 by 0.000000005 in the first case and by 0.00000002 in the
    // second, so the tolerance has to lie between these two. The gathered radius remains that of
    // the first circle in both.
    for (const Case c : {Case{2.000000005, true}, Case{2.00000002, false}}) {
        // The database is set up anew for each case; otherwise the circles of the first round
        // would still be selected and gathered in the second.
        releaseDocumentDatabase();
        initDocumentDatabase();
        addCircle(2.0);
        addCircle(c.second);
        ArcSettings s;
        ASSERT_TRUE(gatherSelectionSettings(Kind::Arc, s));
        EXPECT_EQ(s.radiusEqual, c.equal) << c.second;
        EXPECT_EQ(s.radius, 2.0);
    }
}

// Arc polylines are gathered under Kind::Arc along with circles but have no single radius to give.
// The call succeeds and fills the common fields, and the radius flag stays unset.
TEST_F(SelectionSettingsTest, AnArcPolylineAloneGivesTheCommonFieldsButNoRadius) {
    VertexListItem p;
    p.header.kind = Kind::ArcPolyline;
    p.props.colour = 9;
    insertSelected(p.header);
    ArcSettings s;
    ASSERT_TRUE(gatherSelectionSettings(Kind::Arc, s));
    EXPECT_TRUE(s.common.colourEqual);
    EXPECT_EQ(s.common.colour, 9);
    EXPECT_FALSE(s.radiusEqual);
    // With a circle selected as well the circle starts the record and the
    // polyline only updates the common fields.
    addCircle(3.0);
    // A fresh record is used so that nothing from the first gathering remains. The polyline was
    // inserted first, yet the radius is the circle's 3.0; its colour 9 differs from the circle's,
    // which clears the colour flag.
    ArcSettings both;
    ASSERT_TRUE(gatherSelectionSettings(Kind::Arc, both));
    EXPECT_TRUE(both.radiusEqual);
    EXPECT_EQ(both.radius, 3.0);
    EXPECT_FALSE(both.common.colourEqual);
}

TEST_F(SelectionSettingsTest, ContourLabelsAreNotGatheredAsTexts) {
    addText(2.5, 0, "Serif");
    // The label differs from the plain text in both height and face, so counting it would clear
    // sizeEqual and faceEqual at once.
    addText(4.0, Kind::ContourLine, "Mono");
    TextSettings s;
    ASSERT_TRUE(gatherSelectionSettings(Kind::Text, s));
    EXPECT_TRUE(s.sizeEqual);
    EXPECT_EQ(s.size, 2.5);
    EXPECT_TRUE(s.faceEqual);
    EXPECT_STREQ(s.face, "Serif");
    // A count of zero shows that gathering has released the locks it took on the text storage. A
    // lock left behind by an early exit for skipped labels would show up here.
    const int textLocks = doc_.texts.storage._data.lockCount;
    EXPECT_EQ(textLocks, 0);
}

// The stored faces fill their 32 bytes without a zero, so comparing them has to stop at 32 bytes.
// The copy in the settings needs room for its terminator and therefore keeps 31 characters.
TEST_F(SelectionSettingsTest, AFaceFillingAll32BytesIsCopiedTerminatedAndComparedWithin32) {
    const char full[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";  // 32 characters, no room for the zero
    addText(2.5, 0, full);
    addText(2.5, 0, full);
    TextSettings s;
    ASSERT_TRUE(gatherSelectionSettings(Kind::Text, s));
    EXPECT_TRUE(s.faceEqual);
    EXPECT_EQ(std::strlen(s.face), 31u);
    char out[kFaceBytes];
    // The buffer is filled with a non-zero character so that a getter which failed to write the
    // terminator would be noticed by the length check, instead of being helped by a zero already
    // there.
    std::memset(out, 'x', sizeof out);
    ASSERT_TRUE(s.getFace(out));
    EXPECT_EQ(std::strlen(out), 31u);
}

// Gathering asks about the hidden layer of the first item. After the answer No it still returns
// true, since a line is selected, but sets no common flag, and the layer remains hidden.
TEST_F(SelectionSettingsTest, ALineOnAHiddenLayerAnsweredNoLeavesEveryCommonFlagUnset) {
    ASSERT_TRUE(setLayerVisible(false, 111));
    addLine(3, 111);
    // The answer has to be queued before gathering, because the question is asked during that
    // call.
    desktop::pushMessageBoxAnswer(desktop::IDNO);
    CommonSettings s;
    EXPECT_TRUE(gatherSelectionSettings(Kind::Line, s));
    EXPECT_FALSE(s.penWidthEqual || s.layerEqual || s.colourEqual || s.lineStyleEqual || s.flagsEqual);
    ASSERT_EQ(desktop::messageBoxLog().size(), 1u);
    EXPECT_EQ(desktop::messageBoxLog()[0].text,
              "The preferred layer is hidden ! Do you want to make it visible to place your element on it ?");
    EXPECT_FALSE(isLayerVisible(111));
}

// The bar looks at the whole selection across kinds. The line could take a line style but the
// point cannot, so the style is switched off for both, while their equal colours stay common.
TEST_F(SelectionSettingsTest, ALineAndA3DPointKeepTheBarOffTheLineStyleButNotOffSiteFeatures) {
    addLine(3, 111);
    PointItem point;
    point.header.kind = Kind::Point;
    point.props.colour = 3;
    point.props.layerId = 111;
    point.props.flags = 0x10000;
    insertSelected(point.header);
    CommonSettings s;
    // Two of these start at the opposite of the expected result, so the call has to write them:
    // lineStyleApplies must become false and always must become true.
    bool noSiteFeature = true, lineStyleApplies = true, always = false;
    ASSERT_TRUE(commonSettingsOfSelection(s, noSiteFeature, lineStyleApplies, always));
    EXPECT_TRUE(always);
    EXPECT_FALSE(lineStyleApplies);
    EXPECT_TRUE(noSiteFeature);
    EXPECT_TRUE(s.colourEqual);
    EXPECT_EQ(doc_.points.storage._data.lockCount, 0);
}

// Sub-kind and Static share one flag word. The first three sub-kinds count as static by
// themselves; the other four are checked without the Static bit, and three of those again with it.
// An empty word does not count.
TEST_F(SelectionSettingsTest, DimensionsCountAsStaticBySubKind) {
    using namespace DimensionSubKind;
    struct Case {
        std::uint32_t flags;
        bool counts;
    };
    const Case cases[] = {
        {PointToPoint, true},
        {Angular, true},
        {Elevation, true},
        {Diameter, false},
        {Radius, false},
        {ItemLength, false},
        {Bearing, false},
        {Bearing | Static, true},
        {ItemLength | Static, true},
        {Diameter | Static, true},
        {0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(dimensionCountsAsStatic(c.flags), c.counts) << std::hex << c.flags;
}

// The slopes are gathered per segment and across lanes: 8 and 6 in the first lane, 10 in the
// second. The first value, 8, stays as maxSlope without its flag, and the lowest, 6, is kept
// separately. The minimum slope is -2 throughout, so it is common and also the highest minimum.
TEST_F(SelectionSettingsTest, RoadSegmentsGiveTheLowestMaximumSlopeAndOnlyPathsLanesArePaths) {
    const double maxSlopes[] = {8.0, 6.0, 10.0};
    for (int l = 0; l < 2; ++l) {
        DBLane lane;
        // These lanes are written straight into the table without insertSelected, so the selected
        // state and the id have to be set by hand.
        lane.header.state = StateSelected;
        lane.header.itemId = l + 1;
        ASSERT_TRUE(lane.segments.reset(3, 0));
        // The first lane takes indices 0 and 1 of maxSlopes, the second takes index 2 alone.
        for (int i = (l == 0 ? 0 : 2); i < (l == 0 ? 2 : 3); ++i) {
            DBLaneSegment seg;
            seg.props.flags = LaneSegmentFlag::Road;
            seg.maxSlope = maxSlopes[i];
            seg.minSlope = -2.0;
            seg.slantUp = 30.0;
            ASSERT_TRUE(lane.segments.append(seg));
        }
        // The table is not grown here, so the free slot must be confirmed before the count is
        // raised and the record written.
        ASSERT_LT(doc_.lanes.count, keyedTableCapacity<DBLane>(doc_.lanes));
        const int index = doc_.lanes.count++;
        keyedTableRecord<DBLane>(doc_.lanes, index)->assign(lane);
    }
    RoadSettings road;
    ASSERT_TRUE(gatherSelectionSettings(Kind::Road, road));
    EXPECT_FALSE(road.maxSlopeEqual);
    EXPECT_EQ(road.maxSlope, 8.0);
    EXPECT_EQ(road.lowestMaxSlope, 6.0);
    EXPECT_EQ(road.highestMinSlope, -2.0);
    EXPECT_TRUE(road.minSlopeEqual);
    EXPECT_TRUE(road.slantUpEqual);
    // The segments carry the Road flag and none is a path's, so gathering for paths finds nothing
    // although the same lanes are selected.
    PathSettings path;
    EXPECT_FALSE(gatherSelectionSettings(Kind::Path, path));
    // The property bar sees the segments, which are site features.
    CommonSettings bar;
    bool noSiteFeature = true, lineStyleApplies = true, always = false;
    EXPECT_TRUE(commonSettingsOfSelection(bar, noSiteFeature, lineStyleApplies, always));
    EXPECT_FALSE(noSiteFeature);
    EXPECT_FALSE(lineStyleApplies);
}

// Side 0 holds the downward faces and side 1 the upward ones. Differences within a single plateau
// are enough to lose a flag: -30, -40, -30 has no common slant, while 25 three times has one.
TEST_F(SelectionSettingsTest, APlateauSideWhoseFacesDifferHasNoCommonSlant) {
    PlateauItem plateau;
    initPlateauRecord(&plateau);
    plateau.header.kind = Kind::Plateau;
    const Point3D corners[] = {{0, 0, 3}, {10, 0, 3}, {10, 10, 3}};
    for (int i = 0; i < 3; ++i) setPlateauNode(&plateau, corners[i], i);
    const double down[] = {-30.0, -40.0, -30.0};
    for (int i = 0; i < 3; ++i) {
        SlopeFace face;
        face.angle = down[i];
        setPlateauSlopeFace(&plateau, face, i, 0);
        face.angle = 25.0;
        setPlateauSlopeFace(&plateau, face, i, 1);
    }
    insertSelected(plateau.header);
    freePlateauRecord(&plateau);
    PlateauSettings s;
    ASSERT_TRUE(gatherSelectionSettings(Kind::Plateau, s));
    EXPECT_FALSE(s.slantDownEqual);
    EXPECT_TRUE(s.slantUpEqual);
    EXPECT_EQ(s.slantUp, 25.0);
    EXPECT_TRUE(s.elevationEqual);
}

// ---- applying --------------------------------------------------------------------------------

TEST_F(SelectionSettingsTest, OnlyLinesThatDifferAreReplacedAndOneUndoRestoresExactlyThose) {
    // The link id records the original colour, giving 503, 506 and 503, so a replacement can be
    // traced to its source after the colours have become the same.
    for (int colour : {3, 6, 3}) {
        LineItem l;
        l.header.kind = Kind::Line;
        l.header.linkId = 500 + colour;
        l.props.colour = colour;
        l.end = {10, 0, 0};
        insertSelected(l.header);
    }
    const std::vector<ItemHeader*> before = live(ItemTable::Lines);
    ASSERT_EQ(before.size(), 3u);
    // Ids and serials are copied as values before the apply, because the pointers lead into the
    // table that the apply is about to change.
    const std::int32_t keptId = before[1]->itemId, keptSerial = before[1]->serial;
    const std::int32_t oldIds[] = {before[0]->itemId, before[2]->itemId};
    CommonSettings colour;
    // A set flag marks a field as one to apply. The other flags stay unset, so a line is replaced
    // only if its colour is not yet 6.
    colour.colourEqual = true;
    colour.colour = 6;
    applySettingsToSelection(Kind::Line, colour, true);

    const LineItem* kept = tableRecord<LineItem>(doc_.lines, 1);
    EXPECT_EQ(kept->header.itemId, keptId);
    EXPECT_EQ(kept->header.serial, keptSerial);
    EXPECT_EQ(kept->header.state, StateSelected);
    const std::vector<ItemHeader*> after = live(ItemTable::Lines);
    ASSERT_EQ(after.size(), 3u);
    int replaced = 0;
    for (ItemHeader* h : after) {
        EXPECT_EQ(recordAs<LineItem>(*h).props.colour, 6);
        EXPECT_EQ(h->state, StateSelected);
        // The untouched line is recognised by its address in slot 1. The other two must have new
        // ids but keep the link id, so links to them still hold after the replacement.
        if (h == &kept->header) continue;
        ++replaced;
        EXPECT_NE(h->itemId, oldIds[0]);
        EXPECT_NE(h->itemId, oldIds[1]);
        EXPECT_EQ(h->linkId, 503);  // both replaced lines had colour 3
    }
    EXPECT_EQ(replaced, 2);

    // Both replacements belong to one operation, so a single undo has to bring back both old
    // records under their old ids, next to the line that was never replaced.
    undoRedoLastOperation();
    const std::vector<ItemHeader*> undone = live(ItemTable::Lines);
    ASSERT_EQ(undone.size(), 3u);
    std::vector<std::int32_t> colours, ids;
    for (ItemHeader* h : undone) {
        colours.push_back(recordAs<LineItem>(*h).props.colour);
        ids.push_back(h->itemId);
    }
    // Both lists are sorted before comparing, so the check does not depend on which slots the
    // restored records occupy.
    std::sort(ids.begin(), ids.end());
    std::vector<std::int32_t> expected = {oldIds[0], oldIds[1], keptId};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(std::count(colours.begin(), colours.end(), 3), 2);
}

// The two refusals differ in what happens to the selection: the line on the locked layer stays
// selected, while the section line (flag 0x10000) goes back to state 1, live but unselected.
// Neither gets the new colour.
TEST_F(SelectionSettingsTest, ALockedLayerLineIsUntouchedAndASectionLineIsDeselected) {
    addLine(3, 102);
    ASSERT_TRUE(setLayerLocked(true, 102));
    LineItem section;
    section.header.kind = Kind::Line;
    section.props.colour = 3;
    section.props.flags = 0x10000;
    section.end = {0, 10, 0};
    insertSelected(section.header);
    CommonSettings colour;
    colour.colourEqual = true;
    colour.colour = 8;
    applySettingsToSelection(Kind::Line, colour, true);
    const LineItem* locked = tableRecord<LineItem>(doc_.lines, 0);
    const LineItem* sectionLine = tableRecord<LineItem>(doc_.lines, 1);
    // Two records as before means that no replacement was added for either line.
    EXPECT_EQ(doc_.lines.count, 2);
    EXPECT_EQ(locked->props.colour, 3);
    EXPECT_EQ(locked->header.state, StateSelected);
    EXPECT_EQ(sectionLine->props.colour, 3);
    EXPECT_EQ(sectionLine->header.state, 1);
}

// A change of colour alone is made without giving the point a new id. Of its flags, 0x10000 stays
// and 0x40 gives way to 0x80, so 0x10040 becomes 0x10080.
TEST_F(SelectionSettingsTest, A3DPointsColourAloneKeepsItsIdAndElevation) {
    addPoint(10.0, 0x10000 | 0x40, 3);
    PointSettings s;
    s.common.colourEqual = true;
    s.common.colour = 9;
    s.common.layerEqual = true;  // never written to a point, so never a reason to replace it
    s.common.layer = 102;
    applySettingsToSelection(Kind::Point, s, true);
    const std::vector<ItemHeader*> points = live(ItemTable::Points);
    ASSERT_EQ(points.size(), 1u);
    const PointItem& p = recordAs<PointItem>(*points[0]);
    EXPECT_EQ(p.header.itemId, 40);
    EXPECT_EQ(p.position.z, 10.0);
    EXPECT_EQ(p.props.colour, 9);
    EXPECT_EQ(p.props.flags, 0x10000u | 0x80u);
    EXPECT_NE(p.props.layerId, 102);
    EXPECT_EQ(doc_.points.storage._data.lockCount, 0);
}

TEST_F(SelectionSettingsTest, AnElevationWithinTheToleranceChangesNothingAndARealOneMarksThePoint) {
    // A point whose elevation really changes takes this colour from the document settings, so the
    // expected result below is 14 and not the original 3.
    doc_.settings.changedPointColour = 14;
    addPoint(10.0, 0x20000 | 0x5, 3);
    PointSettings s;
    s.elevationEqual = true;
    // The difference from 10.0 is 0.000000005, small enough to count as already holding the value:
    // no second record appears and the build stamp stays 0.
    s.elevation = 10.000000005;
    const std::int32_t serial = doc_.currentSerial;
    applySettingsToSelection(Kind::Point, s, true);
    EXPECT_EQ(doc_.points.count, 1);  // nothing replaced
    EXPECT_EQ(doc_.buildAttemptStamp.current, 0);

    // This difference is real. The flags go from 0x20005 to 0x400c5: 0x20000 gives way to 0x40000,
    // 0x5 is kept and both bits of 0xc0 are set. The build stamp takes the serial of this
    // operation.
    s.elevation = 12.5;
    applySettingsToSelection(Kind::Point, s, true);
    EXPECT_GT(doc_.currentSerial, serial);
    const std::vector<ItemHeader*> points = live(ItemTable::Points);
    ASSERT_EQ(points.size(), 1u);
    const PointItem& p = recordAs<PointItem>(*points[0]);
    EXPECT_EQ(p.position.z, 12.5);
    EXPECT_EQ(p.props.flags, 0x40000u | 0x5u | 0xc0u);
    EXPECT_EQ(p.props.colour, 14);
    EXPECT_EQ(doc_.buildAttemptStamp.current, doc_.currentSerial);
}

TEST_F(SelectionSettingsTest, AreaTextOnMakesOneLabelAndOffDeletesIt) {
    addFill(0);
    FillSettings on;
    on.areaTextEqual = true;
    // The setting holds the flag bit itself as it appears in the fill's flags, not a plain 1; 0
    // stands for switched off.
    on.areaText = 0x100000;
    applySettingsToSelection(Kind::Hatch, on, true);
    ASSERT_EQ(live(ItemTable::Hatches).size(), 1u);
    const ItemHeader& fill = *live(ItemTable::Hatches)[0];
    EXPECT_NE(recordAs<HatchItem>(fill).props.flags & 0x100000u, 0u);
    std::vector<ItemHeader*> labels = live(ItemTable::Texts);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->linkId, fill.linkId);
    // The link must not be zero, since the comparison above would also succeed if neither the
    // label nor the fill were linked at all.
    EXPECT_NE(fill.linkId, 0);
    // Applying the same again changes nothing.
    applySettingsToSelection(Kind::Hatch, on, true);
    EXPECT_EQ(live(ItemTable::Texts).size(), 1u);

    // Switching off leaves areaTextEqual set, because the flag says that the field is to be
    // applied and the value 0 says what to apply. The label has to go together with the fill's
    // bit.
    FillSettings off = on;
    off.areaText = 0;
    applySettingsToSelection(Kind::Hatch, off, true);
    EXPECT_TRUE(live(ItemTable::Texts).empty());
    EXPECT_EQ(recordAs<HatchItem>(*live(ItemTable::Hatches)[0]).props.flags & 0x100000u, 0u);
    EXPECT_EQ(doc_.texts.storage._data.lockCount, 0);
}

// Three kinds in three tables are changed by one call, and the colour goes to a different property
// block depending on the kind. The serial rises by exactly one and the new records share it, which
// lets one undo restore them together.
TEST_F(SelectionSettingsTest, TheBarsColourReachesLinesAFillAndABlockModelAsOneOperation) {
    addLine(3, 111);
    addFill(0);
    addBlockModel();
    const std::int32_t serial = doc_.currentSerial;
    CommonSettings bar;
    bar.colourEqual = true;
    bar.colour = 12;
    applyCommonSettingsToSelection(bar);
    EXPECT_EQ(doc_.currentSerial, serial + 1);
    const std::vector<ItemHeader*> lines = live(ItemTable::Lines), fills = live(ItemTable::Hatches),
                                   models = live(ItemTable::BlockModels);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(recordAs<LineItem>(*lines[0]).props.colour, 12);
    EXPECT_EQ(recordAs<HatchItem>(*fills[0]).hatchProps.colour, 12);
    EXPECT_EQ(recordAs<HatchItem>(*fills[0]).props.colour, 1);  // the fill's own pen stays
    EXPECT_EQ(recordAs<BlockModelItem>(*models[0]).props2.colour, 12);
    for (const ItemHeader* h : {lines[0], fills[0], models[0]}) EXPECT_EQ(h->serial, doc_.currentSerial);

    undoRedoLastOperation();
    EXPECT_EQ(recordAs<LineItem>(*live(ItemTable::Lines)[0]).props.colour, 3);
    EXPECT_EQ(recordAs<HatchItem>(*live(ItemTable::Hatches)[0]).hatchProps.colour, 2);
    EXPECT_EQ(recordAs<BlockModelItem>(*live(ItemTable::BlockModels)[0]).props2.colour, 4);
}

// The text holds alignment 1 and the settings ask for 3, so the text counts as differing and is
// replaced under a new id. The font does not accept 3, and the new record therefore still has 1.
TEST_F(SelectionSettingsTest, AnAlignmentOutsideTheFontsChoicesLeavesTheFontsButReplacesTheText) {
    addText(2.5, 0, "Serif");
    ItemHeader& text = *live(ItemTable::Texts)[0];
    // The alignment is written into the stored record because addText has no argument for it.
    recordAs<DBText>(text).font.alignment = 1;
    const std::int32_t id = text.itemId;
    TextSettings s;
    s.alignmentEqual = true;
    s.alignment = 3;
    applySettingsToSelection(Kind::Text, s, true);
    const std::vector<ItemHeader*> texts = live(ItemTable::Texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0]->itemId, id);
    EXPECT_EQ(recordAs<DBText>(*texts[0]).font.alignment, 1);
    EXPECT_EQ(texts[0]->state, StateSelected);
    EXPECT_EQ(doc_.texts.storage._data.lockCount, 0);
}

// Making the linked dimension static cuts it loose: owner kind and link become 0 and the sub-kind
// becomes PointToPoint, without the Static bit. The line loses its link 31 only when no other
// dimension uses it, so it ends at 0 in the first case and stays at 31 in the second.
TEST_F(SelectionSettingsTest, ALinkedBearingDimensionMadeStaticTurnsPointToPoint) {
    struct Case {
        bool otherDimension;  // a second, unselected dimension measures the same line
        std::int32_t lineLink;
    };
    for (const Case c : {Case{false, 0}, Case{true, 31}}) {
        SCOPED_TRACE(c.otherDimension);
        releaseDocumentDatabase();
        initDocumentDatabase();
        addLine(3, 111);
        // The line gets the link id that the dimensions below carry; this shared number is what
        // ties them to it.
        recordAs<LineItem>(*live(ItemTable::Lines)[0]).header.linkId = 31;
        for (int n = 0; n < (c.otherDimension ? 2 : 1); ++n) {
            DimensionRecord d;
            initDimensionRecord(&d);
            d.header.kind = Kind::Dimension;
            d.header.ownerKind = Kind::Line;
            d.header.linkId = 31;
            d.props.flags = DimensionSubKind::Bearing;
            d.p2 = {10, 0, 0};
            insertSelected(d.header);
        }
        // Only the first dimension is selected.
        if (c.otherDimension) tableRecord<DimensionRecord>(doc_.dimensions, 1)->header.state = 1;
        // The line is deselected too, leaving the first dimension as the only selected item.
        for (ItemHeader* h : live(ItemTable::Lines)) h->state = 1;
        DimensionSettings s;
        s.staticEqual = true;
        s.isStatic = 1;
        applySettingsToSelection(Kind::Dimension, s, true);
        // The changed dimension is searched for by its selected state and not by slot, since a
        // replacement may be stored elsewhere. The second dimension has state 1 and cannot be
        // mistaken for it.
        const DimensionRecord* changed = nullptr;
        for (ItemHeader* h : live(ItemTable::Dimensions))
            if (h->state == StateSelected) changed = &recordAs<DimensionRecord>(*h);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->props.flags, DimensionSubKind::PointToPoint);
        EXPECT_EQ(changed->header.ownerKind, 0);
        EXPECT_EQ(changed->header.linkId, 0);
        const std::vector<ItemHeader*> lines = live(ItemTable::Lines);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->linkId, c.lineLink);
    }
}

// Each drawing has its section line, so a recalculation would store it
// anew: the one that holds the settings keeps its slot, id and serial.
TEST_F(SelectionSettingsTest, SectionDrawingsThatHoldTheSettingsStaySelectedAndKeepTheirIds) {
    // The two rounds give scale 2 with link 200 and id 20, and scale 5 with link 500 and id 50.
    // The differing links pair each drawing with its own section line.
    for (double scale : {2.0, 5.0}) {
        const std::int32_t link = static_cast<std::int32_t>(scale * 100);
        LineItem line;
        line.header.kind = Kind::Line;
        line.header.linkId = link;
        line.props.flags = 0x10000;
        line.start = {0, scale, 0};
        line.end = {10, scale, 0};
        // The section line is inserted without being selected, so the selection consists of the
        // drawings alone.
        ASSERT_GE(insertItem(&line.header), 0);
        SectionDrawingItem d;
        initSectionDrawing(&d);
        d.header.kind = Kind::SectionDrawing;
        d.header.itemId = static_cast<std::int32_t>(scale * 10);
        d.header.ownerKind = Kind::Line;
        d.header.linkId = link;
        d.horizontalScale = scale;
        insertSelected(d.header);
        freeSectionDrawing(&d);
    }
    const SectionDrawingItem* holding = tableRecord<SectionDrawingItem>(doc_.sectionDrawings, 1);
    ASSERT_EQ(holding->header.itemId, 50);
    const std::int32_t holdingSerial = holding->header.serial;
    SectionSettings s;
    s.scaleEqual = true;
    // The drawing with id 50 already has this scale and must be left alone, while the one with id
    // 20 has to be replaced under another id.
    s.scale = 5.0;
    applySettingsToSelection(Kind::SectionDrawing, s, true);
    const std::vector<ItemHeader*> drawings = live(ItemTable::SectionDrawings);
    ASSERT_EQ(drawings.size(), 2u);
    int kept = 0;
    for (const ItemHeader* h : drawings) {
        EXPECT_EQ(h->state, StateSelected);
        EXPECT_EQ(recordAs<SectionDrawingItem>(*h).horizontalScale, 5.0);
        if (h->itemId == 50) ++kept;
        EXPECT_NE(h->itemId, 20);
    }
    EXPECT_EQ(kept, 1);
    // The record is fetched again after the apply, so that the check reads slot 1 as it is now and
    // not through a pointer taken earlier.
    holding = tableRecord<SectionDrawingItem>(doc_.sectionDrawings, 1);
    EXPECT_EQ(holding->header.itemId, 50);
    EXPECT_EQ(holding->header.serial, holdingSerial);
    EXPECT_EQ(holding->header.state, StateSelected);
}

// A colour change turns the plot's flag 0x40 into 0x80 and leaves the build stamp at 0. A new base
// level sets both bits, giving 0xc0, and moves the stamp to the current serial. The plateau with
// flag 0x40000 keeps its colour 3 through the same bar operation.
TEST_F(SelectionSettingsTest, HousePlotsTakeColourAndBaseLevelAndRoadPlateausNeverChange) {
    const Point3D corners[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    HousePlotItem plot;
    initHousePlotRecord(&plot);
    plot.header.kind = Kind::HousePlot;
    plot.baseLevel = 4.0;
    plot.props.flags = 0x40;
    for (int i = 0; i < 3; ++i) setHousePlotNode(&plot, corners[i], i);
    insertSelected(plot.header);
    freeHousePlotRecord(&plot);
    PlateauItem road;
    initPlateauRecord(&road);
    road.header.kind = Kind::Plateau;
    road.props.flags = 0x40000;
    road.props.colour = 3;
    for (int i = 0; i < 3; ++i) setPlateauNode(&road, corners[i], i);
    insertSelected(road.header);
    freePlateauRecord(&road);

    CommonSettings bar;
    bar.colourEqual = true;
    bar.colour = 11;
    applyCommonSettingsToSelection(bar);
    ItemHeader* h = live(ItemTable::HousePlots)[0];
    EXPECT_EQ(recordAs<HousePlotItem>(*h).props.colour, 11);
    EXPECT_EQ(recordAs<HousePlotItem>(*h).props.flags, 0x80u);
    EXPECT_EQ(recordAs<HousePlotItem>(*h).baseLevel, 4.0);
    EXPECT_EQ(doc_.buildAttemptStamp.current, 0);
    ASSERT_EQ(live(ItemTable::Plateaus).size(), 1u);
    EXPECT_EQ(recordAs<PlateauItem>(*live(ItemTable::Plateaus)[0]).props.colour, 3);

    HousePlotSettings level;
    level.baseLevelEqual = true;
    level.baseLevel = 9.0;
    applySettingsToSelection(Kind::HousePlot, level, true);
    // The plot is looked up again because the apply may have put a new record in place of the one
    // h pointed to.
    h = live(ItemTable::HousePlots)[0];
    EXPECT_EQ(recordAs<HousePlotItem>(*h).baseLevel, 9.0);
    EXPECT_EQ(recordAs<HousePlotItem>(*h).props.flags, 0xc0u);
    EXPECT_EQ(h->state, StateSelected);
    EXPECT_EQ(doc_.buildAttemptStamp.current, doc_.currentSerial);
}

// A plateau of three faces a side (down -30, up 25) at level 3, selected.
void addPlateau(double level, std::uint32_t flags = 0) {
    // This function stands outside the fixture, so it cannot use the protected insertSelected or
    // doc_; it selects the stored record itself through currentDocument.
    PlateauItem plateau;
    initPlateauRecord(&plateau);
    plateau.header.kind = Kind::Plateau;
    plateau.level = level;
    plateau.props.flags = flags;
    // Four nodes with the first repeated close the triangle, which gives the three edges that the
    // three faces on each side belong to.
    const Point3D corners[] = {{0, 0, level}, {10, 0, level}, {10, 10, level}, {0, 0, level}};
    for (int i = 0; i < 4; ++i) setPlateauNode(&plateau, corners[i], i);
    for (int i = 0; i < 3; ++i) {
        SlopeFace face;
        face.angle = -30.0;
        setPlateauSlopeFace(&plateau, face, i, 0);
        face.angle = 25.0;
        setPlateauSlopeFace(&plateau, face, i, 1);
    }
    const long at = insertItem(&plateau.header);
    // The local record is freed before the assertion, which would otherwise leave the function
    // without freeing it when the insertion fails.
    freePlateauRecord(&plateau);
    ASSERT_GE(at, 0);
    tableRecord<PlateauItem>(currentDocument->plateaus, static_cast<int>(at))->header.state = StateSelected;
}

// Side 0 gives the downward angles and side 1 the upward ones. Reading stops at the first face
// that cannot be fetched, so a missing face shows up as a shorter list in the comparison. A
// fetched face is freed once its angle has been taken.
std::vector<double> faceAngles(const PlateauItem& p, int side) {
    std::vector<double> out;
    for (int i = 0; i < p.facesPerSide; ++i) {
        SlopeFace face{};
        if (!getPlateauSlopeFace(&p, face, i, side)) break;
        out.push_back(face.angle);
        freeSlopeFace(&face);
    }
    return out;
}

// A new elevation is written into a copy with a new id, marks its shape
// changed for the next build, rebuilds the plateau table and refreshes what
// depends on the plateaus (here the document's elevation range); one Undo
// brings the plateau back at its level.
TEST_F(SelectionSettingsTest, APlateauElevationIsWrittenMarkedAndRefreshedAndOneUndoTakesItBack) {
    addPlateau(3.0);
    const std::int32_t id = live(ItemTable::Plateaus)[0]->itemId;
    // The impossible value makes the refresh visible: only a recalculation during the apply can
    // turn -99 into 12.
    doc_.maxElevation = -99.0;  // the refresh sets it from the plateaus
    PlateauSettings s;
    s.elevationEqual = true;
    s.elevation = 12.0;
    applySettingsToSelection(Kind::Plateau, s, true);

    ASSERT_EQ(live(ItemTable::Plateaus).size(), 1u);
    const PlateauItem& raised = recordAs<PlateauItem>(*live(ItemTable::Plateaus)[0]);
    EXPECT_EQ(raised.level, 12.0);
    EXPECT_NE(raised.header.itemId, id);
    EXPECT_EQ(raised.header.state, StateSelected);
    EXPECT_EQ(raised.props.flags & 0xc0u, 0xc0u);
    EXPECT_EQ(faceAngles(raised, 0), (std::vector<double>{-30.0, -30.0, -30.0}));
    EXPECT_EQ(doc_.buildAttemptStamp.current, doc_.currentSerial);
    EXPECT_EQ(doc_.maxElevation, 12.0);
    bool inTable = false;
    // The plateau table is separate from the item table, so the new level is looked for among its
    // outlines as well; a table that was not rebuilt would not contain 12.
    for (int i = 0; i < plateauRecordCount(); ++i)
        for (int j = 0; j < plateauOutlineCount(i); ++j) {
            LevelPolyline outline;
            getPlateauOutline(i, j, outline);
            inTable = inTable || outline.level == 12.0;
        }
    EXPECT_TRUE(inTable) << "the plateau table holds the new level";

    undoRedoLastOperation();
    ASSERT_EQ(live(ItemTable::Plateaus).size(), 1u);
    EXPECT_EQ(recordAs<PlateauItem>(*live(ItemTable::Plateaus)[0]).level, 3.0);
    EXPECT_EQ(live(ItemTable::Plateaus)[0]->itemId, id);
}

// The one selected plateau whose faces differ from the angles the dialog
// keeps for it is replaced by OK alone, taking those angles, and counts as
// a changed plateau; plateaus built for roads or crossings never change.
TEST_F(SelectionSettingsTest, OnePlateauWithEditedFacesIsReplacedOnOkAloneAndRoadPlateausNever) {
    addPlateau(3.0);
    // The angles have to be saved while the plateau is selected and before the face is edited.
    // Reversing the two steps would save the 50 as well, and there would be no difference left for
    // OK to act on.
    saveSelectedPlateauSlopes();
    PlateauItem& stored = recordAs<PlateauItem>(*live(ItemTable::Plateaus)[0]);
    SlopeFace steeper;
    steeper.angle = 50.0;
    // The middle upward face is changed directly in the stored record, giving 25, 50, 25 against
    // the saved 25, 25, 25.
    setPlateauSlopeFace(&stored, steeper, 1, 1);
    const std::int32_t id = stored.header.itemId;
    doc_.maxElevation = -99.0;
    // The settings have no flag set, so the difference in the faces is the sole reason for the
    // replacement. The result takes the saved angles, and the 50 is gone.
    applySettingsToSelection(Kind::Plateau, PlateauSettings{}, true);
    ASSERT_EQ(live(ItemTable::Plateaus).size(), 1u);
    const PlateauItem& replaced = recordAs<PlateauItem>(*live(ItemTable::Plateaus)[0]);
    EXPECT_NE(replaced.header.itemId, id);
    EXPECT_EQ(faceAngles(replaced, 1), (std::vector<double>{25.0, 25.0, 25.0}));
    EXPECT_EQ(doc_.maxElevation, 3.0) << "refreshed as a changed plateau";

    for (std::uint32_t built : {0x20000u, 0x40000u}) {
        SCOPED_TRACE(built);
        releaseDocumentDatabase();
        initDocumentDatabase();
        addPlateau(3.0, built);
        const std::int32_t builtId = live(ItemTable::Plateaus)[0]->itemId;
        // Both an elevation and a colour are requested that the plateau does not hold. With either
        // of the two flags it must still keep its id and its level.
        PlateauSettings s;
        s.elevationEqual = true;
        s.elevation = 12.0;
        s.common.colourEqual = true;
        s.common.colour = 9;
        applySettingsToSelection(Kind::Plateau, s, true);
        ASSERT_EQ(live(ItemTable::Plateaus).size(), 1u);
        EXPECT_EQ(live(ItemTable::Plateaus)[0]->itemId, builtId);
        EXPECT_EQ(recordAs<PlateauItem>(*live(ItemTable::Plateaus)[0]).level, 3.0);
    }
}

// The boundary is replaced under a new id, its flag 0x40 gives way to 0x80, and it stays selected.
// One undo brings the old colour back.
TEST_F(SelectionSettingsTest, TheSiteBoundaryTakesTheColourAndTheThreeDViewIsOutOfDate) {
    BoundaryItem boundary;
    boundary.header.kind = Kind::SiteBoundary;
    boundary.header.itemId = 60;
    boundary.props.colour = 3;
    boundary.props.flags = 0x40;
    insertSelected(boundary.header);
    // The view is marked valid first, so that the invalid mark checked below can only come from
    // the apply.
    doc_.view3D.valid = kView3DValid;
    CommonSettings bar;
    bar.colourEqual = true;
    bar.colour = 7;
    applyCommonSettingsToSelection(bar);
    const std::vector<ItemHeader*> regions = live(ItemTable::Boundaries);
    ASSERT_EQ(regions.size(), 1u);
    const BoundaryItem& changed = recordAs<BoundaryItem>(*regions[0]);
    EXPECT_EQ(changed.props.colour, 7);
    EXPECT_EQ(changed.props.flags, 0x80u);
    EXPECT_NE(changed.header.itemId, 60);
    EXPECT_EQ(changed.header.state, StateSelected);
    EXPECT_EQ(doc_.view3D.valid, kView3DInvalid);
    undoRedoLastOperation();
    EXPECT_EQ(recordAs<BoundaryItem>(*live(ItemTable::Boundaries)[0]).props.colour, 3);
}

}  // namespace
