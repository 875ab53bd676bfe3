/*
 * Checks the factory defaults a new document starts with and the two routes between defaults and
 * items. initItemFromDefaults fills an item from the default of its kind and, when asked, takes an
 * id from the table's counter; setDefaultsFromItem carries chosen settings of an item back into
 * the document's defaults. The tests alter one side, run one of the two calls and look at the
 * other side, with doc_ as the shared state. The units switch has to be set before the document
 * database is created, because the values are read from a database built afterwards.
 */
#include "database/item_defaults.h"

#include <cstring>
#include <string>

#include "database/document_services.h"
#include "database/blocks.h"
#include "database/document_tables.h"
#include "database/hatch_helpers.h"
#include "geometry/dimension_helpers.h"
#include "records/vertex_lists.h"
#include "document_tables_fixture.h"

namespace {

// Pairs a text for the units switch with the answer factoryDefaultsImperial must give for it.
struct UnitsCase {
    const char* text;
    bool imperial;
};

class FactoryDefaultsTest : public NewDocumentTest {
protected:
    void TearDown() override {
        // The switch outlives the document: the units test sets it, then releases and rebuilds the
        // database, and the value still counts. Without this reset its last setting would reach
        // later tests in the same process.
        setUnitsSwitch("1");
        NewDocumentTest::TearDown();
    }
};

}  // namespace

TEST_F(FactoryDefaultsTest, UnitsSwitchChoosesImperialOrMetricValues) {
    // An exact "1" selects imperial. "0", "2" and "abc" all fall to metric, so the switch is not
    // read as a general truth value.
    const UnitsCase cases[] = {{"1", true}, {"0", false}, {"2", false}, {"abc", false}, {"", false}};
    for (const UnitsCase& c : cases) {
        SCOPED_TRACE(c.text);
        setUnitsSwitch(c.text);
        EXPECT_EQ(factoryDefaultsImperial(), c.imperial);
        // The defaults are filled while the database is created, so it is rebuilt after each
        // change of the switch.
        releaseDocumentDatabase();
        initDocumentDatabase();

        CircleItem circle;
        initItemFromDefaults(Kind::Circle, &circle.header, true);
        // The imperial lengths are round foot values expressed in metres: 50 x 0.3048 = 15.24
        // here, and below 10 feet give 3.048, 3 feet 0.9144 and 6 feet 1.8288. The metric values
        // are round numbers of their own, not conversions.
        EXPECT_DOUBLE_EQ(circle.radius, c.imperial ? 15.24 : 15.0);
        HatchItem hatch;
        initItemFromDefaults(Kind::Hatch, &hatch.header, true);
        EXPECT_DOUBLE_EQ(hatch.spacing, c.imperial ? 2.116667 : 2.0);
        EXPECT_DOUBLE_EQ(hatch.angle, 45.0);
        // The hatch was filled from a default and holds buffers of its own, so each round of the
        // loop releases them.
        freeHatchRecord(&hatch);

        EXPECT_DOUBLE_EQ(doc_->defaultRoad.width, c.imperial ? 3.048 : 3.0);
        EXPECT_DOUBLE_EQ(doc_->defaultPath.width, c.imperial ? 0.9144 : 1.0);
        EXPECT_DOUBLE_EQ(doc_->defaultBlockModel.wallHeight, c.imperial ? 1.8288 : 2.0);
        EXPECT_DOUBLE_EQ(doc_->defaultDimension.witnessLength, c.imperial ? 4.8768 : 5.0);
        EXPECT_DOUBLE_EQ(doc_->defaultDimension.markerSize, c.imperial ? 3.175 : 3.0);
        EXPECT_DOUBLE_EQ(doc_->defaultDimension.text.font.height, c.imperial ? 3.880556 : 4.0);
        if (c.imperial) {
            EXPECT_DOUBLE_EQ(doc_->defaultText.font.height, 1.058333);
        }
    }
}

TEST_F(FactoryDefaultsTest, LayersAndColoursOfTheDefaults) {
    struct Case {
        const char* name;
        // A reference, so the table reads the document's own defaults instead of copies; it holds
        // good as long as the document lives.
        const PropertyBlock& props;
        std::int32_t layer;
        std::int32_t colour;
    };
    const DocumentRecord& d = *doc_;
    const Case cases[] = {
        {"point", d.defaultPoint.props, 113, 1},
        {"hotspot", d.defaultHotspot.props, 116, 10},
        {"line", d.defaultLine.props, 117, 1},
        {"circle", d.defaultCircle.props, 119, 1},
        {"arc", d.defaultArc.props, 119, 1},
        {"text", d.defaultText.props, 122, 1},
        {"polyline", d.defaultPolyline.props, 118, 1},
        {"spline", d.defaultSpline.props, 120, 1},
        {"freehand", d.defaultFreehand.props, 121, 1},
        {"hatch", d.defaultHatch.props, 123, 1},
        {"dimension", d.defaultDimension.props, 124, 1},
        {"section", d.defaultSectionDrawing.props, 115, 1},
        {"road", d.defaultRoad.props, 112, 1},
        {"path", d.defaultPath.props, 112, 1},
        {"block model", d.defaultBlockModel.props, 112, 91},
        {"plateau", d.defaultPlateau.props, 112, 42},
        {"house plot", d.defaultHousePlot.props, 112, 72},
        {"contour", d.defaultContour.props, 114, 42},
        {"boundary", d.defaultBoundary.props, 112, 43},
        {"lane segment", d.defaultLaneSegment.props, 112, 1},
        {"lane", d.defaultLane.props, 112, 1},
        {"crossing", d.defaultCrossing.props, 112, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.props.layerId, c.layer);
        EXPECT_EQ(c.props.colour, c.colour);
    }
    // A block model carries two property blocks with separate colours: 91 in props, checked in the
    // table above, and 5 in props2.
    EXPECT_EQ(d.defaultBlockModel.props2.colour, 5);
    EXPECT_EQ(d.defaultBlockModel.roofType, 2);
    EXPECT_EQ(d.defaultPlateau.crossingKey, -1);
    EXPECT_EQ(d.defaultPlateau.makeSlopes, 1);
    EXPECT_EQ(d.defaultRoad.reservedWord1, -1);
    EXPECT_EQ(d.defaultRoad.makeSlopes, 1);
    EXPECT_EQ(d.defaultBoundary.gridBColumns, 75);
    EXPECT_EQ(d.defaultBoundary.gridARows, 75);
    // This default is taken from measuredSpeedClass() and not from a constant, so the test asks
    // the same function. That needs the function to give the same answer on both calls.
    EXPECT_EQ(d.defaultBoundary.gridCColumns, measuredSpeedClass());
    EXPECT_DOUBLE_EQ(d.defaultBoundary.extentMax.x, 100.0);
    EXPECT_DOUBLE_EQ(d.defaultSectionDrawing.horizontalScale, 1.0);
    EXPECT_DOUBLE_EQ(d.defaultLaneSegment.values[3], 1.0);
    EXPECT_DOUBLE_EQ(d.defaultCrossing.values[2], 1.0);
    EXPECT_EQ(d.defaultDimension.text.box.alignment, 513);
    EXPECT_EQ(d.defaultDimension.witnessMode, 3);
    EXPECT_EQ(d.defaultDimension.markerKind, 10);
    EXPECT_EQ(d.defaultContour.pieceCount, 0);
}

// Hotspot names a default, not a kind of stored record: the item comes out as Kind::Point, and
// HotspotFlag together with the hotspot layer 116 tells it from a plain point, whose default layer
// is 113.
TEST_F(NewDocumentTest, PointFromTheHotspotDefaultIsAFlaggedPoint) {
    PointItem p;
    initItemFromDefaults(Kind::Hotspot, &p.header, true);
    EXPECT_EQ(p.header.kind, Kind::Point);
    EXPECT_EQ(p.props.flags, ItemFlag::HotspotFlag);
    EXPECT_EQ(p.props.layerId, 116);
}

TEST_F(NewDocumentTest, ArcPolylineTakesTheSplineDefaultWithItsOwnKind) {
    // The two defaults get different colours so that the result shows its source: 77 can come from
    // the spline default, 5 would mean the polyline default was used.
    doc_->defaultSpline.props.colour = 77;
    doc_->defaultPolyline.props.colour = 5;
    VertexListItem v;
    initItemFromDefaults(Kind::ArcPolyline, &v.header, true);
    EXPECT_EQ(v.header.kind, Kind::ArcPolyline);
    EXPECT_EQ(v.props.colour, 77);
    EXPECT_EQ(v.header.itemId, 1);
    ASSERT_NE(v.vertices, nullptr);
    EXPECT_EQ(v.vertexCount, 0);
    // The record owns a new empty vertex list, not the default's.
    EXPECT_NE(v.vertices, doc_->defaultSpline.vertices);
    freeVertexList(&v);
}

// The font settings are copied, but the string must be a separate one: changing the new text may
// not alter the template in the document.
TEST_F(NewDocumentTest, NewTextGetsItsOwnStringAndTheDefaultFont) {
    std::strcpy(doc_->defaultText.font.face, "Courier");
    doc_->defaultText.text.assign("template");
    DBText t;
    initItemFromDefaults(Kind::Text, &t.header, true);
    EXPECT_STREQ(t.font.face, "Courier");
    EXPECT_STREQ(t.text.text(), "template");
    t.text.assign("changed");
    EXPECT_STREQ(doc_->defaultText.text.text(), "template");
}

// Zero-filled storage (as a generic record holder lays out) takes the
// default's header and property block, not the factory ones of a freshly
// constructed text.
TEST_F(NewDocumentTest, TextIntoZeroFilledStorageKeepsTheDefaultsSettings) {
    // Layer 123 and colour 9 differ from the factory text values 122 and 1, so a result built from
    // factory settings would be noticed.
    doc_->defaultText.props.layerId = 123;
    doc_->defaultText.props.colour = 9;
    alignas(DBText) unsigned char storage[sizeof(DBText)] = {};
    auto* t = reinterpret_cast<DBText*>(storage);
    initItemFromDefaults(Kind::Text, &t->header, false);
    EXPECT_EQ(t->header.kind, Kind::Text);
    EXPECT_EQ(t->props.layerId, 123);
    EXPECT_EQ(t->props.colour, 9);
    // A byte array runs no destructor for the text placed in it, so the text's own string is
    // released by an explicit call.
    t->~DBText();
}

// Both kinds use the same record type, but assignItemId returns 0 for DimensionVariant and leaves
// the counter alone. Changing the kind to Dimension on the same record then yields id 1 and moves
// nextId to 2.
TEST_F(NewDocumentTest, DimensionOfKindSixteenGetsNoItemId) {
    DimensionRecord d;
    d.header.kind = Kind::DimensionVariant;
    const std::int32_t before = doc_->dimensions.nextId;
    EXPECT_EQ(assignItemId(&d.header), 0);
    EXPECT_EQ(d.header.itemId, 0);
    EXPECT_EQ(doc_->dimensions.nextId, before);
    d.header.kind = Kind::Dimension;
    EXPECT_EQ(assignItemId(&d.header), 1);
    EXPECT_EQ(doc_->dimensions.nextId, 2);
}

// Ids are unique across circles and arcs together: the circle takes 1 and the arc that follows
// takes 2, not a 1 of its own.
TEST_F(NewDocumentTest, CirclesAndArcsShareOneCounter) {
    CircleItem a, b;
    initItemFromDefaults(Kind::Circle, &a.header, true);
    initItemFromDefaults(Kind::Arc, &b.header, true);
    EXPECT_EQ(a.header.kind, Kind::Circle);
    EXPECT_EQ(b.header.kind, Kind::Arc);
    EXPECT_EQ(a.header.itemId, 1);
    EXPECT_EQ(b.header.itemId, 2);
}

TEST_F(NewDocumentTest, WithoutAssignIdTheIdStaysZeroAndTheCounterToo) {
    LineItem l;
    initItemFromDefaults(Kind::Line, &l.header, false);
    EXPECT_EQ(l.header.itemId, 0);
    EXPECT_EQ(doc_->lines.nextId, 1);
}

// Of the hatch flags one bit travels to the default. The default starts with 0x4 and the item has
// 0x100000 and 0x2: the result is 0x100004, so 0x2 is dropped and 0x4 survives.
TEST_F(NewDocumentTest, HatchAreaLabelFlagBecomesDefaultAndOtherBitsStay) {
    doc_->defaultHatch.props.flags = 0x4;
    HatchItem h;
    initItemFromDefaults(Kind::Hatch, &h.header, false);
    h.props.flags = 0x100000 | 0x2;
    h.props.colour = 9;
    h.spacing = 3.5;
    setDefaultsFromItem(&h.header);
    EXPECT_EQ(doc_->defaultHatch.props.flags, 0x100000u | 0x4u);
    EXPECT_EQ(doc_->defaultHatch.props.colour, 9);
    EXPECT_DOUBLE_EQ(doc_->defaultHatch.spacing, 3.5);
    // The bit is copied in both directions: an item without it clears it in the default, while 0x4
    // stays.
    h.props.flags = 0;
    setDefaultsFromItem(&h.header);
    EXPECT_EQ(doc_->defaultHatch.props.flags, 0x4u);
    freeHatchRecord(&h);
}

// A read of the default dimension places its text box's corners and marks
// the box valid; a new document and a dimension made the default leave the
// box in that state too, so that their saves read back unchanged.
TEST_F(NewDocumentTest, DefaultDimensionTextBoxHasItsCornersPlacedAsAReadLeavesIt) {
    EXPECT_EQ(doc_->defaultDimension.text.box.valid, 1);
    for (const int mode : {2, 3, 1}) {
        SCOPED_TRACE(mode);
        DimensionRecord d;
        initItemFromDefaults(Kind::Dimension, &d.header, false);
        setDimensionMode(&d, mode);
        // The box must start out invalid, otherwise the valid mark found afterwards would not
        // prove that setDefaultsFromItem placed the corners.
        ASSERT_EQ(d.text.box.valid, 0);
        setDefaultsFromItem(&d.header);
        const DBox& box = doc_->defaultDimension.text.box;
        EXPECT_EQ(getDimensionMode(&doc_->defaultDimension), mode);
        EXPECT_EQ(box.valid, 1);
        // Recalculates the corners on an invalidated copy and compares the bytes, so the stored
        // box has to equal a freshly placed one in full, not just carry the valid mark.
        DBox read = box;
        read.invalidate();
        read.calcCorners();
        EXPECT_EQ(std::memcmp(&read, &box, sizeof box), 0);
        releaseItemBuffers(&d.header);
    }
}

TEST_F(NewDocumentTest, SettingsNeverCarryTheFlagsWord) {
    LineItem l;
    initItemFromDefaults(Kind::Line, &l.header, false);
    // The values are pen width, layer, colour, line style and flags, in that order. The first four
    // arrive in the default, while 0x20 is left behind and the default's flags stay 0.
    l.props = PropertyBlock{0.5, 130, 7, 3, 0x20};
    setDefaultsFromItem(&l.header);
    EXPECT_DOUBLE_EQ(doc_->defaultLine.props.penWidth, 0.5);
    EXPECT_EQ(doc_->defaultLine.props.layerId, 130);
    EXPECT_EQ(doc_->defaultLine.props.colour, 7);
    EXPECT_EQ(doc_->defaultLine.props.lineStyle, 3);
    EXPECT_EQ(doc_->defaultLine.props.flags, 0u);
}

// The item is an arc, yet its radius is written to the circle default as well, so the two defaults
// stay equal.
TEST_F(NewDocumentTest, CircleRadiusBecomesTheDefaultOfCirclesAndArcs) {
    CircleItem c;
    initItemFromDefaults(Kind::Arc, &c.header, false);
    c.radius = 4.25;
    setDefaultsFromItem(&c.header);
    EXPECT_DOUBLE_EQ(doc_->defaultCircle.radius, 4.25);
    EXPECT_DOUBLE_EQ(doc_->defaultArc.radius, 4.25);
}

// A point hands over its colour and the z of its position. Layer 150 and x = 4.0 are ignored, so
// the default keeps layer 113 and x = 0.
TEST_F(NewDocumentTest, PlainPointGivesOnlyColourAndElevation) {
    PointItem p;
    initItemFromDefaults(Kind::Point, &p.header, false);
    p.props.colour = 33;
    p.props.layerId = 150;
    p.position = Point3D{4.0, 5.0, 6.5};
    setDefaultsFromItem(&p.header);
    EXPECT_EQ(doc_->defaultPoint.props.colour, 33);
    EXPECT_EQ(doc_->defaultPoint.props.layerId, 113);
    EXPECT_DOUBLE_EQ(doc_->defaultPoint.position.z, 6.5);
    EXPECT_DOUBLE_EQ(doc_->defaultPoint.position.x, 0.0);
}
