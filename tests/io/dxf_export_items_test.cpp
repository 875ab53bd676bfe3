// The drawing items of the plan export as ezdxf reads them: 3D points,
// hotspots, section lines, arcs and circles, texts, curves, arc polylines,
// hatches and dimensions, and the block rules (BYBLOCK members, nested
// blocks, references taking their block's properties).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "contours/pond_results.h"
#include "database/document_record.h"
#include "database/dimension_records.h"
#include "io/cad_colours.h"
#include "io/dxf_export_fixture.h"

namespace io_test {
namespace {

class DxfItemExportTest : public DxfExportTest {
protected:
    // The facts of drawings exported before, each audited clean; layer
    // 111's name shows as L111.
    std::vector<std::vector<std::string>> factsOf(const std::vector<std::string>& files) {
        DrawingFacts facts = readDrawingFacts(files);
        const std::string general = " ly=" + exportedLayerName(kGeneralLayer) + " ";
        std::vector<std::vector<std::string>> out;
        for (const std::string& file : files) {
            std::vector<std::string>& f = facts[file];
            for (std::string& line : f)
                for (std::size_t at = line.find(general); at != std::string::npos; at = line.find(general))
                    line.replace(at, general.size(), " ly=L111 ");
            EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"}) << allLines(f);
            out.push_back(f);
        }
        return out;
    }
    // The facts of one export.
    std::vector<std::string> exportedFacts(const std::string& name) { return factsOf({exportPlan(name)})[0]; }
    static std::string colour(int pen) { return std::to_string(penToCadColor(pen)); }
};

TEST_F(DxfItemExportTest, PointsLinesArcsAndTexts) {
    addPoint(1, 2, 3, 0);                        // a plain point: not written
    addPoint(4, 5, 6, ItemFlag::PointSubKind1);  // 3D point
    addPoint(7, 8, 9, ItemFlag::HotspotFlag);    // hotspot
    CircleItem narrow = arc({0, 0, 0}, 2, 10.2, 10.7);
    CircleItem whole = arc({5, 0, 0}, 3, 0, 360);
    insert(narrow.header);
    insert(whole.header);
    LineItem section = line({0, 20, 0}, {10, 20, 0}, props(4));
    section.props.flags |= ItemFlag::PointSubKind1;
    section.sectionLabelLetter = 'A';
    section.sectionLabelRepeat = 1;
    insert(section.header);
    insertText("one\ntwo\nthree", 30, 40, 2.0);
    const DBText* stored = currentDocument->texts.storage.elementAt(0);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->lines.count, 3);
    const DBox box = stored->box;

    LineItem paper = line({0, -5, 0}, {9, -5, 0}, props(0));
    insert(paper.header);
    // Outside an export nothing takes the pieces of a dimension.
    EXPECT_FALSE(exportItemToDrawing(&paper.header, Kind::Line));

    const std::vector<std::string> f = exportedFacts("items.dxf");
    // The 3D point and the hotspot become blocks; the plain point nothing.
    EXPECT_TRUE(linesWith(f, "model POINT").empty());
    const std::string c1 = colour(1);
    EXPECT_EQ(blockLines(f, "3DPOINT_0"), (std::vector<std::string>{"CIRCLE c=0 lt=BYBLOCK ly=L111 4 5 6 r 0.5",
                                                                    "POINT c=0 lt=BYBLOCK ly=L111 4 5 6"}));
    EXPECT_EQ(blockLines(f, "HOTSPOT_1"),
              (std::vector<std::string>{"LINE c=0 lt=BYBLOCK ly=L111 6 7 9 8 9 9",
                                        "LINE c=0 lt=BYBLOCK ly=L111 6 9 9 8 7 9"}));
    // 10.2 to 10.7 degrees is a circle, 0 to 360 an arc.
    EXPECT_EQ(linesWith(f, "model CIRCLE"),
              std::vector<std::string>{"model CIRCLE c=" + c1 + " lt=CONTINUOUS ly=L111 0 0 0 r 2"});
    EXPECT_EQ(linesWith(f, "model ARC"),
              std::vector<std::string>{"model ARC c=" + c1 + " lt=CONTINUOUS ly=L111 5 0 0 r 3 a 0 360"});
    // The section line's labels: AA at the start, AA' at the end.
    const std::vector<std::string> sect = blockLines(f, "SECTLINE_2");
    ASSERT_EQ(sect.size(), 3u) << allLines(f);
    EXPECT_EQ(sect[0], "LINE c=0 lt=BYBLOCK ly=L111 0 20 0 10 20 0");
    EXPECT_NE(sect[1].find("'AA'"), std::string::npos) << sect[1];
    EXPECT_NE(sect[2].find("'AA''"), std::string::npos) << sect[2];
    // Three lines of text as high as the font: the first one measured line
    // height below the top, each next a third of the box height further down.
    const std::vector<std::string> texts = linesWith(f, "model TEXT");
    ASSERT_EQ(texts.size(), 3u);
    double height = 0.0;
    ASSERT_EQ(std::sscanf(texts[0].c_str(), "%*[^h]h %lf", &height), 1) << texts[0];
    EXPECT_EQ(height, 2.0);
    double lineHeight = stored->font.height;
    const_cast<DBText*>(stored)->measure(&lineHeight);
    const char* words[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        const double y = box.corner[0].y - (i / 3.0 * box.height + lineHeight);
        EXPECT_NE(texts[i].find(" at " + num(box.corner[0].x) + " " + num(y) + " 0 "), std::string::npos)
            << texts[i];
        EXPECT_NE(texts[i].find(std::string("'") + words[i] + "'"), std::string::npos);
        EXPECT_NE(texts[i].find(" wf 0.6666666667 j 0 "), std::string::npos) << texts[i];
    }
    // A pen without a CAD colour (the paper's, 0) leaves the layer's colour.
    EXPECT_EQ(linesWith(f, "model LINE"),
              std::vector<std::string>{"model LINE c=256 lt=CONTINUOUS ly=L111 0 -5 0 9 -5 0"});
    // Every insert sits at the origin with scale 1.
    for (const std::string& insert : linesWith(f, "model INSERT"))
        EXPECT_NE(insert.find(" at 0 0 0 s 1 1 1 rot 0"), std::string::npos) << insert;
}

TEST_F(DxfItemExportTest, CurvesArcPolylinesAndHatches) {
    // A curve of two nodes: 21 vertices each, the joint twice.
    std::vector<CurveNode> nodes(2);
    nodes[0] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    nodes[1] = {{3, 3, 0}, {0, 3, 0}, {6, 3, 5}, {3, 0, 0}};
    VertexListItem curve = vertexList(Kind::Spline, nodes);
    insertOwned(curve.header);
    // An arc polyline: a straight span, then a half circle about (15, 0).
    std::vector<ArcVertex> vertices{arcVertex({10, 0, 0}), arcVertex({12, 0, 0}),
                                    arcVertex({18, 0, 0}, 3.0, {15, 0, 0}, -1.0)};
    VertexListItem arcs = vertexList(Kind::ArcPolyline, vertices, props(6));
    insertOwned(arcs.header);
    std::vector<Point3D> polyline{{0, 10, 4}, {5, 10, 4}, {5, 15, 4}};
    VertexListItem poly = vertexList(Kind::Polyline, polyline);
    insertOwned(poly.header);

    // A hatch: its outline in plan with the outline's properties, its hatch
    // lines with theirs, in a block of the hatch lines' properties.
    HatchItem hatch;
    initItemFromDefaults(Kind::Hatch, &hatch.header, false);
    hatch.header.kind = Kind::Hatch;
    hatch.outlineProps = props(2);
    hatch.hatchProps = props(3);
    const std::vector<Point3D> outline{{40, 0, 5}, {50, 0, 5}, {50, 10, 5}, {40, 0, 5}};
    const std::vector<Point3D> hatching{{41, 0.5, 5}, {49, 0.5, 5}, {42, 1.5, 5}, {48, 1.5, 5}};
    setHandleSize(hatch.outline, static_cast<std::int32_t>(outline.size() * sizeof(Point3D)));
    std::copy(outline.begin(), outline.end(), handleData<Point3D>(hatch.outline));
    hatch.outlineCount = static_cast<std::int32_t>(outline.size());
    setHandleSize(hatch.hatchLines, static_cast<std::int32_t>(hatching.size() * sizeof(Point3D)));
    std::copy(hatching.begin(), hatching.end(), handleData<Point3D>(hatch.hatchLines));
    hatch.hatchPointCount = static_cast<std::int32_t>(hatching.size());
    insertOwned(hatch.header);

    const std::vector<std::string> f = exportedFacts("curves.dxf");
    const std::vector<std::string> hatchBlock = blockLines(f, "HATCH_0");
    ASSERT_EQ(hatchBlock.size(), 3u) << allLines(f);
    EXPECT_EQ(hatchBlock[0],
              "POLYLINE c=" + colour(2) +
                  " lt=BYBLOCK ly=L111 flags 128 elev 0 n 4 : 40 0 0 f0 ; 50 0 0 f0 ; 50 10 0 f0 ; 40 0 0 f0");
    EXPECT_EQ(hatchBlock[1], "LINE c=0 lt=BYBLOCK ly=L111 41 0.5 0 49 0.5 0");
    EXPECT_EQ(hatchBlock[2], "LINE c=0 lt=BYBLOCK ly=L111 42 1.5 0 48 1.5 0");
    const std::vector<std::string> polylines = linesWith(f, "model POLYLINE");
    ASSERT_EQ(polylines.size(), 2u);
    EXPECT_NE(polylines[0].find(" flags 128 elev 0 n 42 : 0 0 0 f0 ; "), std::string::npos) << polylines[0];
    EXPECT_NE(polylines[0].find("3 3 0 f0 ; 3 3 0 f0"), std::string::npos) << "the joint twice";
    // Plain polylines lose their z and are not closed.
    EXPECT_NE(polylines[1].find(" flags 128 elev 0 n 3 : 0 10 0 f0 ; 5 10 0 f0 ; 5 15 0 f0"), std::string::npos)
        << polylines[1];
    // The straight span is a line; the arc keeps a positive radius.
    const std::vector<std::string> arcBlock = blockLines(f, "POLYARC_0");
    ASSERT_EQ(arcBlock.size(), 2u) << allLines(f);
    EXPECT_EQ(arcBlock[0], "LINE c=0 lt=BYBLOCK ly=L111 10 0 0 12 0 0");
    EXPECT_EQ(arcBlock[1].rfind("ARC c=0 lt=BYBLOCK ly=L111 15 0 0 r 3 a ", 0), 0u) << arcBlock[1];
    EXPECT_EQ(linesWith(f, "model INSERT c=" + colour(6)),
              std::vector<std::string>{"model INSERT c=" + colour(6) +
                                       " lt=CONTINUOUS ly=L111 POLYARC_0 at 0 0 0 s 1 1 1 rot 0"});
}

TEST_F(DxfItemExportTest, DimensionsWriteTheirPiecesIntoAnAnonymousBlock) {
    auto make = [](std::uint32_t subKind) {
        DimensionRecord d;
        initDimensionRecord(&d);
        initItemFromDefaults(Kind::Dimension, &d.header, false);
        d.header.kind = subKind == DimensionSubKind::Angular ? Kind::DimensionVariant : Kind::Dimension;
        d.props.flags = subKind;
        d.p1 = {0, 0, 0}, d.p2 = {10, 0, 0}, d.p3 = {0, -2, 0}, d.p4 = {10, -2, 0};
        d.radius = 2.0;
        d.markerKind = DimensionMarker::OpenArrow;
        d.markerSize = 0.5;
        d.markerColour = d.witnessColour = 4;
        d.lineColour = 3;
        d.props.colour = 5;
        d.props.layerId = kGeneralLayer;
        d.witnessMode = WitnessLineMode::None;
        d.text.props.colour = 4;
        d.text.font.height = 1.0;
        d.text.box.alignment = 257;
        updateDimension(&d, false, 0, 0, true);
        ASSERT_GE(insertItem(d.header.kind, &d.header), 0);
    };
    make(DimensionSubKind::PointToPoint);
    make(DimensionSubKind::Diameter);
    make(DimensionSubKind::Elevation);
    const std::vector<std::string> f = exportedFacts("dimensions.dxf");
    // One DIMENSION, rotated type, in its line colour, with its block.
    const std::vector<std::string> dims = linesWith(f, "model DIMENSION");
    ASSERT_EQ(dims.size(), 1u) << allLines(f);
    EXPECT_EQ(dims[0].rfind("model DIMENSION c=" + colour(3) + " lt=CONTINUOUS ly=L111 *DIM_0 type 0 ", 0), 0u)
        << dims[0];
    EXPECT_NE(dims[0].find(" def 10 0 0 mid "), std::string::npos) << dims[0];
    EXPECT_NE(dims[0].find(" p13 0 -2 0 p14 10 -2 0 "), std::string::npos) << dims[0];
    EXPECT_NE(dims[0].find(" rot 180 '<>'"), std::string::npos) << dims[0];
    // The block holds what the dimension drawing hands over: six lines and
    // its text.
    const std::vector<std::string> block = blockLines(f, "*DIM_0");
    int lines = 0, texts = 0;
    for (const std::string& b : block) {
        lines += b.rfind("LINE ", 0) == 0;
        texts += b.rfind("TEXT ", 0) == 0;
    }
    EXPECT_EQ(lines, 6) << ::testing::PrintToString(block);
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(linesWith(f, "block *DIM_"), std::vector<std::string>{"block *DIM_0 flags 65"});
    // The diameter dimension (whose colours its update changed) made a style
    // of its own, which the elevation dimension found.
    const std::vector<std::string> styles = linesWith(f, "dimstyle DIMSTYLE");
    ASSERT_EQ(styles.size(), 2u) << ::testing::PrintToString(styles);
    EXPECT_EQ(styles[1].rfind("dimstyle DIMSTYLE0 ", 0), 0u);
}

// Block definitions: members with the block's pen and style take BYBLOCK; a
// reference takes the properties of its block's first member; a POLYARC
// nested in a section ends the section's BYBLOCK; a section's pond lines
// wait for the ponds to be shown.
TEST_F(DxfItemExportTest, BlocksSectionsAndReferences) {
    BlockItem block;
    initItemFromDefaults(Kind::Block, &block.header, false);
    block.header.kind = Kind::Block;
    std::strcpy(block.name, "Door 1");
    LineItem first = line({0, 0, 0}, {1, 0, 0}, props(5, 2));
    LineItem second = line({0, 1, 0}, {1, 1, 0}, props(3, 2));
    ASSERT_TRUE(addItemToBlock(&block, &first.header));
    ASSERT_TRUE(addItemToBlock(&block, &second.header));
    insertOwned(block.header);
    BlockReferenceItem reference;
    initItemFromDefaults(Kind::BlockReference, &reference.header, false);
    reference.header.kind = Kind::BlockReference;
    std::strcpy(reference.blockName, "Door 1");
    reference.insertion = {20, 30, 0};
    reference.scaleX = reference.scaleY = reference.scaleZ = 2.0;
    reference.rotation = 90.0;
    reference.copiesX = reference.copiesY = 1;
    insert(reference.header);

    SectionDrawingItem section;
    initItemFromDefaults(Kind::SectionDrawing, &section.header, false);
    section.header.kind = Kind::SectionDrawing;
    section.props = props(7);
    LineItem ground = line({0, 50, 0}, {10, 50, 0}, props(7));
    addToSectionDrawing(&section, &ground.header);
    // A pond line is written only while ponds are shown (they are not).
    LineItem pond = line({2, 48, 0}, {8, 48, 0}, props(7));
    pond.props.flags |= 0x20000;
    addToSectionDrawing(&section, &pond.header);
    std::vector<ArcVertex> vertices{arcVertex({0, 60, 0}), arcVertex({4, 60, 0})};
    VertexListItem arcs = vertexList(Kind::ArcPolyline, vertices, props(2));
    addToSectionDrawing(&section, &arcs.header);
    releaseItemBuffers(&arcs.header);
    std::vector<Point3D> points{{0, 70, 0}, {5, 70, 0}};
    VertexListItem after = vertexList(Kind::Polyline, points, props(7));
    addToSectionDrawing(&section, &after.header);
    releaseItemBuffers(&after.header);
    insertOwned(section.header);

    const std::string hidden = exportPlan("blocks.dxf");
    ASSERT_NE(currentDocument->ponds, nullptr);
    currentDocument->ponds->pondsShown = 1;
    const std::string shown = exportPlan("ponds.dxf");
    currentDocument->ponds->pondsShown = 0;
    const std::vector<std::vector<std::string>> both = factsOf({hidden, shown});
    const std::vector<std::string>& f = both[0];
    EXPECT_EQ(blockLines(f, "DOOR_1"),
              (std::vector<std::string>{"LINE c=0 lt=BYBLOCK ly=L111 0 0 0 1 0 0",
                                        "LINE c=" + colour(3) + " lt=BYBLOCK ly=L111 0 1 0 1 1 0"}));
    char dotted[LineStyleNameBytes];
    lineStyleName(dotted, 2);
    EXPECT_EQ(linesWith(f, "model INSERT c=" + colour(5)),
              std::vector<std::string>{"model INSERT c=" + colour(5) + " lt=" + dotted +
                                       " ly=L111 DOOR_1 at 20 30 0 s 2 2 2 rot 90"});
    const std::vector<std::string> s = blockLines(f, "SECTION_0");
    ASSERT_EQ(s.size(), 3u) << allLines(f);
    EXPECT_EQ(s[0], "LINE c=0 lt=BYBLOCK ly=L111 0 50 0 10 50 0");
    EXPECT_EQ(s[1], "INSERT c=" + colour(2) + " lt=CONTINUOUS ly=L111 POLYARC_1 at 0 0 0 s 1 1 1 rot 0");
    EXPECT_EQ(s[2].rfind("POLYLINE c=" + colour(7) + " lt=CONTINUOUS ", 0), 0u) << s[2];
    const std::vector<std::string> withPonds = blockLines(both[1], "SECTION_0");
    ASSERT_EQ(withPonds.size(), 4u) << allLines(both[1]);
    EXPECT_EQ(withPonds[1], "LINE c=0 lt=BYBLOCK ly=L111 2 48 0 8 48 0");
}

}  // namespace
}  // namespace io_test
