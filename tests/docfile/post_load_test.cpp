// The obsolete terrain records of older files and the post-load pass that
// brings older documents up to date: item ids and style codes, item states,
// site features kept as vertex-list items, level marks, layers by kind, and
// which rebuilds a file of each version asks for.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "docfile/legacy_records.h"
#include "docfile/post_load.h"
#include "docfile/stream_reader.h"
#include "reader_fixture.h"

namespace {

constexpr ByteOrder LE = ByteOrder::Little;
constexpr ByteOrder BE = ByteOrder::Big;

Built table(std::int16_t type, std::int32_t count, std::int32_t payload, ByteOrder order = LE) {
    Built h(24, order);
    h.opening(type).i32(8, count).i32(12, payload).i32(16, 24).i32(20, 1).total(24 + payload);
    return h;
}

// A current item header at `at` of the kind and state.
void header(Built& b, std::size_t at, std::int32_t kind, std::int32_t state, std::int32_t itemId) {
    b.i32(at, kind).i32(at + 4, state).i32(at + 24, itemId).i32(at + 28, -1).i32(at + 32, 0xFFFF);
}

// A current point table of points with the flags and states.
Bytes pointTable(std::initializer_list<std::pair<std::uint32_t, std::int32_t>> points) {
    Bytes records;
    std::int32_t id = 40;
    for (const auto& [flags, state] : points) {
        Built p(88, LE);
        header(p, 0, Kind::Point, state, id++);
        p.i32(60, static_cast<std::int32_t>(flags)).f64(64, 3.0).f64(72, 4.0).f64(80, 5.0);
        records.insert(records.end(), p.bytes().begin(), p.bytes().end());
    }
    const auto n = static_cast<std::int32_t>(points.size());
    return join({table(233, n, 88 * n), records});
}

// A current text table of one text at the state.
Bytes textTable(std::int32_t state) {
    Built t(272, LE);
    t.opening(226);
    header(t, 8, Kind::Text, state, 9);
    t.i32(260, 272);
    return join({table(236, 1, 272), t});
}

// A line table of one line with the style word and state.
Bytes lineTable(std::int32_t style, std::int32_t state) {
    Built l(120, LE);
    header(l, 0, Kind::Line, state, 30);
    l.i32(60, style);
    return join({table(234, 1, 120), l});
}

using PostLoadTest = ReaderDocumentTest;

// ------------------------------------------------------------------ which steps run

TEST(PostLoadSteps, FollowTheFileVersion) {
    using namespace PostLoadStep;
    const struct {
        std::int32_t version;
        bool contourSettings;
        unsigned on;
        unsigned off;
    } cases[] = {
        {50079, false, ItemIds | Features | ItemStates | LevelMarks | LayersByKind,
         ElevationRange | ContourRebuild},
        {50080, false, ElevationRange | ItemStates, ItemIds | Features},
        {55000, false, LevelMarks | LayersByKind | SurfaceRebuild, ContourRebuild},
        {55001, false, ContourRebuild | ItemStates, LevelMarks | LayersByKind},
        {55008, true, ItemStates, ContourRebuild},
        {55009, false, ContourRebuild, ItemStates},
        {55614, true, SurfaceRebuild, ContourRebuild},
        {55615, false, ContourRebuild | LayerMerge | Releases, SurfaceRebuild},
        {60002, true, LayerMerge | Releases | ElevationRange, SurfaceRebuild | ContourRebuild | ItemStates},
    };
    for (const auto& c : cases) {
        const unsigned steps = postLoadSteps(c.version, c.contourSettings);
        EXPECT_EQ(steps & c.on, c.on) << c.version;
        EXPECT_EQ(steps & c.off, 0u) << c.version;
    }
}

// ------------------------------------------------------------------ ids and style codes

TEST_F(PostLoadTest, FilesBefore50080GetNewIdsAndConvertedStyleCodes) {
    for (std::int32_t version : {50079, 50080}) {
        newDocument();
        // Point style 5 and line style 5 of older files.
        ASSERT_TRUE(readStream(join({streamHeader(version), pointTable({{5, 1}, {6, 1}}), lineTable(5, 1)})));
        const PointItem* first = doc_.points.storage.elementAt(0);
        const PointItem* second = doc_.points.storage.elementAt(1);
        const LineItem* line = tableRecord<LineItem>(doc_.lines, 0);
        if (version == 50079) {
            EXPECT_EQ(first->header.itemId, 1);
            EXPECT_EQ(second->header.itemId, 2);
            EXPECT_EQ(doc_.points.nextId, 3);
            EXPECT_EQ(first->props.flags, 0x20000u);
            EXPECT_EQ(second->props.flags, 0x10000u);
            EXPECT_EQ(line->header.itemId, 1);
            EXPECT_EQ(line->props.flags, 0x10000u);
        } else {
            EXPECT_EQ(first->header.itemId, 40);
            EXPECT_EQ(first->props.flags, 5u);
            EXPECT_EQ(line->props.flags, 5u);
        }
    }
}

// ------------------------------------------------------------------ states

TEST_F(PostLoadTest, AnOldHiddenTextBecomesVisibleWithItsNeverShownBitSet) {
    const struct {
        std::int32_t version;
        std::int32_t textState;
        std::uint32_t textFlags;
        std::int32_t pointState;
        std::uint32_t pointFlags;
    } cases[] = {
        {55008, 1, 0x20, 1, 0},
        {55009, -3, 0, -3, 0x20},
    };
    for (const auto& c : cases) {
        newDocument();
        ASSERT_TRUE(readStream(join({streamHeader(c.version), textTable(-3), pointTable({{0x20, -3}})})));
        const DBText* t = doc_.texts.storage.elementAt(0);
        const PointItem* p = doc_.points.storage.elementAt(0);
        EXPECT_EQ(t->header.state, c.textState) << c.version;
        EXPECT_EQ(t->props.flags, c.textFlags) << c.version;
        EXPECT_EQ(p->header.state, c.pointState) << c.version;
        EXPECT_EQ(p->props.flags, c.pointFlags) << c.version;
    }
}

// ------------------------------------------------------------------ level marks and layers

TEST_F(PostLoadTest, ALevelMarkOf55000BecomesADimensionAtItsPlace) {
    for (std::int32_t version : {55000, 55001}) {
        newDocument();
        ASSERT_TRUE(readStream(join({streamHeader(version), pointTable({{0x800003, 1}})})));
        const PointItem* p = doc_.points.storage.elementAt(0);
        if (version == 55000) {
            EXPECT_LT(p->header.state, 0);
            ASSERT_EQ(doc_.dimensions.count, 1);
            const DimensionRecord* d = tableRecord<DimensionRecord>(doc_.dimensions, 0);
            EXPECT_EQ(d->header.kind, Kind::Dimension);
            EXPECT_EQ(d->props.flags, 0x800003u);
            for (const Point3D& at : {d->p1, d->p2, d->p3, d->p4}) EXPECT_EQ(at.z, 5.0);
        } else {
            EXPECT_EQ(p->header.state, 1);
            EXPECT_EQ(doc_.dimensions.count, 0);
        }
    }
}

TEST_F(PostLoadTest, In55000EveryItemLandsOnTheLayerOfItsKind) {
    ASSERT_TRUE(readStream(join({streamHeader(55000), pointTable({{0x400000, 1}, {0x10000, 1}, {0, 1}}),
                                 lineTable(0x10000, 1), textTable(1)})));
    EXPECT_EQ(doc_.points.storage.elementAt(0)->props.layerId, 116);
    EXPECT_EQ(doc_.points.storage.elementAt(1)->props.layerId, 113);
    EXPECT_EQ(doc_.points.storage.elementAt(2)->props.layerId, 111);
    EXPECT_EQ(tableRecord<LineItem>(doc_.lines, 0)->props.layerId, 115);
    EXPECT_EQ(doc_.texts.storage.elementAt(0)->props.layerId, 122);
    EXPECT_EQ(doc_.defaultDimension.props.layerId, 124);
    EXPECT_EQ(doc_.defaultRoad.props.layerId, 112);
    EXPECT_GE(doc_.layers.nextId, 125);
}

// ------------------------------------------------------------------ features kept as vertex-list items

// A vertex-list item of the current form with the feature code and outline
// index in its last two words.
Bytes featureItem(std::int32_t code, std::int32_t index) {
    Built v(104, LE);
    v.opening(227);
    header(v, 8, Kind::Polyline, 1, 3);
    v.i32(88, code).i32(92, index);
    return v;
}

// An outline list (record 5) of one entry of three points and no six-double
// entries, with the first double of field 11.
Bytes outlineList(double level) {
    Built e(112, LE);
    e.opening(6).f64(8, level).i32(32, 2).i32(56, 3).i32(60, 72).i32(68, 24).i32(76, 3);
    Built points(72, LE);
    for (int i = 0; i < 3; ++i) points.f64(24 * static_cast<std::size_t>(i), 1.0 + i);
    Bytes faces;
    for (int side = 0; side < 2; ++side)
        for (int f = 0; f < 2; ++f) {
            Built face(64, LE);
            face.opening(45).i32(12, 0).f64(16, 30.0);
            faces.insert(faces.end(), face.bytes().begin(), face.bytes().end());
        }
    Bytes body = join({e.bytes(), points.bytes(), Bytes(24, 0), Bytes(8, 0), faces});
    return join({table(5, 1, static_cast<std::int32_t>(body.size())), body});
}

TEST_F(PostLoadTest, OldFeatureItemsBecomeFeaturesOrStayAsTheyAre) {
    const Bytes items = join({featureItem(2, 0), featureItem(4, 0), featureItem(3, 0), featureItem(2, 7)});
    ASSERT_TRUE(readStream(join({streamHeader(50000), outlineList(12.5),
                                 table(237, 4, static_cast<std::int32_t>(items.size())), items})));
    // The plateau item is deleted and a plateau made from its outline; the
    // road item stays; code 3 is deleted; an index beyond the list is passed
    // over.
    EXPECT_LT(tableRecord<VertexListItem>(doc_.vertexLists, 0)->header.state, 0);
    EXPECT_EQ(tableRecord<VertexListItem>(doc_.vertexLists, 1)->header.state, 1);
    EXPECT_LT(tableRecord<VertexListItem>(doc_.vertexLists, 2)->header.state, 0);
    EXPECT_LT(tableRecord<VertexListItem>(doc_.vertexLists, 3)->header.state, 0);
    ASSERT_EQ(doc_.plateaus.count, 1);
    const PlateauItem* p = tableRecord<PlateauItem>(doc_.plateaus, 0);
    EXPECT_EQ(p->header.kind, Kind::Plateau);
    EXPECT_EQ(p->level, 12.5);
    ASSERT_EQ(p->nodeCount, 3);
    EXPECT_EQ(handleData<Point3D>(p->nodes)[2].x, 3.0);
    EXPECT_EQ(p->facesPerSide, 2);
    EXPECT_EQ(handleData<SlopeFace>(p->faces1)[1].angle, 30.0);
    EXPECT_EQ(doc_.roads.count, 0);
}

// ------------------------------------------------------------------ obsolete records

TEST_F(PostLoadTest, ObsoleteRecordsAreReadInEitherByteOrder) {
    for (ByteOrder order : {LE, BE}) {
        // Type 9 with 13 data bytes: 16 bytes are passed over.
        Built nine(24, order);
        nine.opening(9).i32(12, 13).total(24 + 16);
        // Type 3: a grid of 2 x 3 nodes carries 4 x 5 heights.
        Built three(40 + 160, order);
        three.opening(3).i32(16, 2).i32(20, 3).i32(32, 160);
        for (int i = 0; i < 20; ++i) three.f64(40 + 8 * static_cast<std::size_t>(i), 0.5 * i);
        // Type 4: two nodes, one edge flag, one edge double.
        Built four(40 + 48 + 8 + 8, order);
        four.opening(4).i32(8, 2).i32(12, 48).i32(20, 1).i32(28, 8);
        four.f64(40 + 24 + 16, 7.0).f64(40 + 48 + 8, 45.0);
        four.w().putU8(40 + 48, 1);
        Built settings(1920, order);
        settings.opening(1).f64(464, 2.0);
        newDocument();
        ASSERT_TRUE(readStream(join({streamHeader(50000, order), nine.bytes(), Bytes(16, '#'), three.bytes(),
                                     four.bytes(), settings.bytes()})));
        EXPECT_EQ(doc_.settings.contourStep, 2.0);
        ASSERT_NE(doc_.boundaryEdgeAngles, nullptr);
        EXPECT_EQ(handleData<double>(doc_.boundaryEdgeAngles)[0], 45.0);
        EXPECT_EQ(handleData<std::uint8_t>(doc_.boundaryEdgeFlags)[0], 1);
    }
}

TEST_F(PostLoadTest, ObsoleteRecordsWithCountsBeyondTheirBlocksAreRefused) {
    Built grid(40 + 8, LE);
    grid.opening(3).i32(16, 2).i32(20, 3).i32(32, 8);  // 20 heights in 8 bytes
    EXPECT_FALSE(readStream(join({streamHeader(50000), grid.bytes()})));
    Built nodes(40 + 24, LE);
    nodes.opening(4).i32(8, 5).i32(12, 24);  // 5 nodes in 24 bytes
    EXPECT_FALSE(readStream(join({streamHeader(50000), nodes.bytes()})));
}

}  // namespace
