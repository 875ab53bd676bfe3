// Drawings written by ezdxf and opened here, judged by what ezdxf itself
// reads in them: MTEXT directions, linear and aligned dimensions, mirrored
// inserts of blocks that insert turned blocks, a drawing far from the
// origin, numbers that are no numbers, a polyline past the segment limit;
// and drawings opened and exported again, read back by ezdxf: the centres
// of radius and diameter dimensions and the heights of texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/text_records.h"
#include "desktop/message_box.h"
#include "database/dimension_records.h"
#include "dxf_peer_fixture.h"
#include "import_fixture.h"
#include "io/dwg_export.h"
#include "io/dwg_import.h"
#include "io/open_by_type.h"
#include "platform/memory.h"
#include "support/pil_images.h"

namespace {

using io_test::DxfPeerTest;
using io_test::numberLines;

std::vector<const DBText*> liveTexts() {
    std::vector<const DBText*> out;
    for (int i = 0; i < currentDocument->texts.count; ++i) {
        const DBText* t = currentDocument->texts.storage.elementAt(i);
        if (t && t->header.state >= StateNormal) out.push_back(t);
    }
    return out;
}

TEST_F(DxfPeerTest, MtextTurnsAsEzdxfReadsIt) {
    const std::string peer =
        peerDrawing("mtext.dxf",
                    "doc = ezdxf.new('R2000')\n"
                    "msp = doc.modelspace()\n"
                    "msp.add_mtext('plain', dxfattribs={'insert': (1, 2), 'char_height': 2})\n"
                    "msp.add_mtext('turned', dxfattribs={'insert': (5, 2), 'char_height': 2, "
                    "'rotation': 30})\n"
                    "m = msp.add_mtext('axis', dxfattribs={'insert': (9, 2), 'char_height': 2})\n"
                    "m.dxf.text_direction = (0, 1, 0)\n"
                    "doc.saveas(path)\n"
                    "for e in ezdxf.readfile(path).modelspace().query('MTEXT'):\n"
                    "    print(e.dxf.insert.x, e.get_rotation())\n");
    const std::vector<std::vector<double>> expected = numberLines(peer);
    ASSERT_EQ(expected.size(), 3u) << peer;
    ASSERT_EQ(open("mtext.dxf"), 0);
    const std::vector<const DBText*> texts = liveTexts();
    ASSERT_EQ(texts.size(), 3u);
    for (const std::vector<double>& e : expected) {
        bool found = false;
        for (const DBText* t : texts) {
            if (std::fabs(t->box.x + currentDocument->originX - e[0]) > 1.0)
                continue;  // by the insertion point
            found = true;
            const double ours = std::remainder(t->box.angle * 57.29577951308232 - e[1], 360.0);
            EXPECT_NEAR(ours, 0.0, 1e-9) << "the text at x " << e[0];
        }
        EXPECT_TRUE(found) << "no text at x " << e[0];
    }
}

TEST_F(DxfPeerTest, LinearAndAlignedDimensionLinesPassThroughTheirDefinitionPoint) {
    // The definition point (10) anywhere on the dimension line, as ezdxf
    // writes it: the line's ends lie on it, at the feet of the measured points.
    const std::string peer =
        peerDrawing("dims.dxf",
                    "doc = ezdxf.new('R2010')\n"
                    "msp = doc.modelspace()\n"
                    "msp.add_linear_dim(base=(3, 5), p1=(0, 0), p2=(10, 0)).render()\n"
                    "msp.add_linear_dim(base=(20, 7), p1=(20, 0), p2=(26, 3), angle=90).render()\n"
                    "msp.add_aligned_dim(p1=(40, 0), p2=(46, 8), distance=2).render()\n"
                    "doc.saveas(path)\n"
                    "for d in ezdxf.readfile(path).modelspace().query('DIMENSION'):\n"
                    "    p, a, b = d.dxf.defpoint, d.dxf.defpoint2, d.dxf.defpoint3\n"
                    "    if d.dimtype & 7 == 1:\n"
                    "        u = (b - a).normalize()\n"
                    "    else:\n"
                    "        u = ezdxf.math.Vec3.from_deg_angle(d.dxf.angle)\n"
                    "    fa = p + u * (a - p).dot(u)\n"
                    "    fb = p + u * (b - p).dot(u)\n"
                    "    print(fa.x, fa.y, fb.x, fb.y, d.get_measurement())\n");
    const std::vector<std::vector<double>> expected = numberLines(peer);
    ASSERT_EQ(expected.size(), 3u) << peer;
    ASSERT_EQ(open("dims.dxf"), 0);
    const std::vector<DimensionRecord> dims = io_test::liveRecords<DimensionRecord>(
        currentDocument->dimensions);
    ASSERT_EQ(dims.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::vector<double>& e = expected[i];
        const DimensionRecord& d = dims[i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(d.p1.x, e[0], 1e-9);
        EXPECT_NEAR(d.p1.y, e[1], 1e-9);
        EXPECT_NEAR(d.p2.x, e[2], 1e-9);
        EXPECT_NEAR(d.p2.y, e[3], 1e-9);
        EXPECT_NEAR(std::hypot(d.p2.x - d.p1.x, d.p2.y - d.p1.y), e[4], 1e-9);
    }
}

TEST_F(DxfPeerTest, MirroredAndTurnedNestedInsertsLandWhereEzdxfPutsThem) {
    // A block with a line, inserted turned into a second block, which is
    // inserted mirrored, scaled and turned: every line where ezdxf's own
    // explosion of the inserts puts it.
    const std::string peer = peerDrawing(
        "nested.dxf",
        "doc = ezdxf.new('R2000')\n"
        "inner = doc.blocks.new('INNER')\n"
        "inner.add_line((1, 0), (3, 1))\n"
        "outer = doc.blocks.new('OUTER')\n"
        "outer.add_line((0, 0), (0, 2))\n"
        "outer.add_blockref('INNER', (2, 3), dxfattribs={'rotation': 90, 'xscale': 1.5, 'yscale': 1.5})\n"
        "outer.add_blockref('INNER', (-1, 1), dxfattribs={'rotation': 30, 'xscale': -1})\n"
        "msp = doc.modelspace()\n"
        "msp.add_blockref('OUTER', (0, 0), dxfattribs={'xscale': -1})\n"
        "msp.add_blockref('OUTER', (20, 5), dxfattribs={'rotation': 45, 'xscale': 2, 'yscale': -2})\n"
        "doc.saveas(path)\n"
        "def lines(e):\n"
        "    if e.dxftype() == 'INSERT':\n"
        "        for v in e.virtual_entities():\n"
        "            yield from lines(v)\n"
        "    elif e.dxftype() == 'LINE':\n"
        "        yield e\n"
        "for top in ezdxf.readfile(path).modelspace():\n"
        "    for l in lines(top):\n"
        "        print(l.dxf.start.x, l.dxf.start.y, l.dxf.end.x, l.dxf.end.y)\n");
    const std::vector<std::vector<double>> expected = numberLines(peer);
    ASSERT_EQ(expected.size(), 6u) << peer;
    ASSERT_EQ(open("nested.dxf"), 0);
    const std::vector<LineItem> lines = io_test::liveRecords<LineItem>(currentDocument->lines);
    ASSERT_EQ(lines.size(), expected.size());
    const double dx = currentDocument->originX, dy = currentDocument->originY;
    for (const std::vector<double>& e : expected) {
        bool found = false;
        for (const LineItem& l : lines) {
            const double a = std::hypot(l.start.x + dx - e[0], l.start.y + dy - e[1]) +
                             std::hypot(l.end.x + dx - e[2], l.end.y + dy - e[3]);
            found = found || a < 1e-9;
        }
        EXPECT_TRUE(found) << "no line from (" << e[0] << ", " << e[1] << ") to (" << e[2] << ", " << e[3]
                           << ")";
    }
}

TEST_F(DxfPeerTest, PolylinesOfMirroredNestedInsertsLandWhereEzdxfPutsThem) {
    // A polyline in a block inserted turned and scaled into a second block,
    // which is inserted mirrored: as a POLYLINE with its VERTEX entities in
    // an AC1009 drawing and as an LWPOLYLINE in an AC1015 one. ezdxf's
    // explosion hands the mirrored polyline out in a flipped object system
    // (extrusion -z); its vertices taken into world coordinates are where
    // the polyline has to land.
    std::size_t opened = 0;
    for (const char* version : {"R12", "R2000"}) {
        SCOPED_TRACE(version);
        const std::string name = std::string("mirrored-") + version + ".dxf";
        const std::string peer =
            peerDrawing(name,
                        std::string("doc = ezdxf.new('") + version +
                            "')\n"
                            "inner = doc.blocks.new('INNER')\n"
                            "pts = [(1, 0), (3, 1), (4, 4)]\n"
                            "if doc.dxfversion == 'AC1009':\n"
                            "    inner.add_polyline2d(pts)\n"
                            "else:\n"
                            "    inner.add_lwpolyline(pts)\n"
                            "outer = doc.blocks.new('OUTER')\n"
                            "outer.add_blockref('INNER', (2, 3), dxfattribs={'rotation': 30, 'xscale': 1.5, "
                            "'yscale': 1.5})\n"
                            "doc.modelspace().add_blockref('OUTER', (400, 50), dxfattribs={'xscale': -1})\n"
                            "doc.saveas(path)\n"
                            "def explode(e):\n"
                            "    if e.dxftype() == 'INSERT':\n"
                            "        for v in e.virtual_entities():\n"
                            "            yield from explode(v)\n"
                            "    else:\n"
                            "        yield e\n"
                            "for top in ezdxf.readfile(path).modelspace():\n"
                            "    for e in explode(top):\n"
                            "        if e.dxftype() == 'POLYLINE':\n"
                            "            pts = [e.ocs().to_wcs(v.dxf.location) for v in e.vertices]\n"
                            "        else:\n"
                            "            pts = list(e.vertices_in_wcs())\n"
                            "        print(e.dxf.extrusion.z, *[c for p in pts for c in (p.x, p.y)])\n");
        const std::vector<std::vector<double>> lines = numberLines(peer);
        ASSERT_EQ(lines.size(), 1u) << peer;
        ASSERT_EQ(lines[0].size(), 7u) << peer;
        EXPECT_EQ(lines[0][0], -1.0) << "ezdxf explodes the mirror into a flipped object system";
        ASSERT_EQ(open(name), 0);
        const std::vector<VertexListItem> polylines = io_test::liveRecords<VertexListItem>(
            currentDocument->vertexLists);
        // Each drawing opens into the same document: its polyline comes last.
        ASSERT_EQ(polylines.size(), ++opened);
        ASSERT_EQ(polylines.back().vertexCount, 3);
        const Point3D* v = handleData<Point3D>(polylines.back().vertices);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(v[k].x + currentDocument->originX, lines[0][1 + 2 * k], 1e-9);
            EXPECT_NEAR(v[k].y + currentDocument->originY, lines[0][2 + 2 * k], 1e-9);
        }
        EXPECT_GT(v[0].x + currentDocument->originX, 390.0) << "mirrored about the insertion point at x 400";
    }
}

TEST_F(DxfPeerTest, LayersWhoseNamesComeOutAlikeStayApart) {
    // Names the program's code page lacks, and names longer than a layer
    // name holds that differ past the cut: four layers, each line on its
    // own with its layer's colour.
    peerDrawing("layers.dxf",
                "doc = ezdxf.new('R2010')\n"
                "msp = doc.modelspace()\n"
                "names = ['\\u7532\\u4e59', '\\u4e19\\u4e01', 'A' * 300, 'A' * 299 + 'B']\n"
                "for i, name in enumerate(names):\n"
                "    doc.layers.add(name, color=i + 1)\n"
                "    msp.add_line((i, 0), (i, 1), dxfattribs={'layer': name})\n"
                "doc.saveas(path)\n");
    ASSERT_EQ(open("layers.dxf"), 0);
    std::vector<LineItem> lines = io_test::liveRecords<LineItem>(currentDocument->lines);
    ASSERT_EQ(lines.size(), 4u);
    std::sort(lines.begin(), lines.end(),
              [](const LineItem& a, const LineItem& b) { return a.start.x < b.start.x; });
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].props.layerId, -1) << i;
        for (size_t k = 0; k < i; ++k) {
            EXPECT_NE(lines[i].props.layerId, lines[k].props.layerId) << i << " " << k;
            EXPECT_NE(lines[i].props.colour, lines[k].props.colour) << i << " " << k;
        }
    }
}

TEST_F(DxfPeerTest, DrawingFarFromTheOriginIsCentredOnItsOwnItems) {
    peerDrawing("far.dxf",
                "doc = ezdxf.new('R2000')\n"
                "doc.modelspace().add_line((2603456.75, 1201987.5), (2603470.25, 1201990.0))\n"
                "doc.saveas(path)\n");
    ASSERT_EQ(open("far.dxf"), 0);
    const std::vector<LineItem> lines = io_test::liveRecords<LineItem>(currentDocument->lines);
    ASSERT_EQ(lines.size(), 1u);
    // Moved by whole thousands to lie within a thousand of the origin, and
    // back in place with the document's origin added.
    for (const Point3D& p : {lines[0].start, lines[0].end}) {
        EXPECT_LT(std::fabs(p.x), 1000.0);
        EXPECT_LT(std::fabs(p.y), 1000.0);
    }
    EXPECT_DOUBLE_EQ(lines[0].start.x + currentDocument->originX, 2603456.75);
    EXPECT_DOUBLE_EQ(lines[0].start.y + currentDocument->originY, 1201987.5);
}

TEST_F(DxfPeerTest, ValuesThatAreNoNumbersStopTheOpenNamingTheLine) {
    struct Case {
        const char* value;
    } cases[] = {{"1.2.3e"}, {"nan"}, {"1e999"}, {"12abc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Line 16 holds the x of the line's end.
        const std::string bytes = std::string(
                                      "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n") +
                                  c.value + "\n21\n5\n31\n0\n0\nENDSEC\n0\nEOF\n";
        writeFile("bad.dxf", bytes);
        takeMessages();
        EXPECT_EQ(open("bad.dxf"), -1);
        const std::vector<std::string> messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Line 16"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(c.value), std::string::npos) << messages[0];
    }
    // Numbers in every form a writer may use still read.
    writeFile("good.dxf",
              "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n+1.5\n20\n-2E+01\n30\n0\n11\n1e2\n21\n.5\n31\n"
              "0\n0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(open("good.dxf"), 0);
    const std::vector<LineItem> lines = io_test::liveRecords<LineItem>(currentDocument->lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].start.x + currentDocument->originX, 1.5);
    EXPECT_DOUBLE_EQ(lines[0].start.y + currentDocument->originY, -20.0);
    EXPECT_DOUBLE_EQ(lines[0].end.x + currentDocument->originX, 100.0);
    EXPECT_DOUBLE_EQ(lines[0].end.y + currentDocument->originY, 0.5);
}

TEST_F(DxfPeerTest, PolylinePastTheSegmentLimitIsCutAndSaysSo) {
    peerDrawing("long.dxf",
                "doc = ezdxf.new('R2000')\n"
                "doc.modelspace().add_lwpolyline([(i * 0.1, math.sin(i * 0.01)) for i in range(20000)])\n"
                "doc.saveas(path)\n");
    takeMessages();
    ASSERT_EQ(open("long.dxf"), 0);
    // The 3D question, then the one word on the cut.
    const std::vector<std::string> messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("\"long.dxf\" was read in part: 1 polylines had more than 9,999 segments"),
              std::string::npos)
        << messages[1];
}

TEST_F(DxfPeerTest, ExportedRadiusAndDiameterDimensionsKeepTheirCentres) {
    peerDrawing("radius.dxf",
                "doc = ezdxf.new('R2010')\n"
                "msp = doc.modelspace()\n"
                "msp.add_radius_dim(center=(10, 20), radius=4, angle=30).render()\n"
                "msp.add_diameter_dim(center=(-5, 7), radius=3, angle=60).render()\n"
                "doc.saveas(path)\n");
    ASSERT_EQ(open("radius.dxf"), 0);
    ASSERT_EQ(io_test::liveRecords<DimensionRecord>(currentDocument->dimensions).size(), 2u);
    const std::string out = exportPlan("radius-out.dxf");
    const std::string peer = peerReading(
        out, "for d in doc.modelspace().query('DIMENSION'):\n    print(d.dxf.defpoint.x, d.dxf.defpoint.y)\n");
    const std::vector<std::vector<double>> centres = numberLines(peer);
    ASSERT_EQ(centres.size(), 2u) << peer;
    const double dx = currentDocument->originX, dy = currentDocument->originY;
    EXPECT_NEAR(centres[0][0] + dx, 10.0, 1e-6);
    EXPECT_NEAR(centres[0][1] + dy, 20.0, 1e-6);
    EXPECT_NEAR(centres[1][0] + dx, -5.0, 1e-6);
    EXPECT_NEAR(centres[1][1] + dy, 7.0, 1e-6);
}

TEST_F(DxfPeerTest, DimensionsExportedAndOpenedAgainKeepTheirPoints) {
    // Radius dimensions (p3 the centre, p2 and p4 on the curve) whose leader
    // starts at the centre, across the circle (as a circle opened into an
    // arc leaves it), outside it and inside it, beside a point-to-point
    // dimension: each comes back with p1 .. p4.
    struct Case {
        std::uint32_t subKind;
        Point3D p1, p2, p3, p4;
    } cases[] = {
        {DimensionSubKind::PointToPoint, {0, 10, 0}, {20, 10, 0}, {0, 0, 0}, {20, 0, 0}},
        {DimensionSubKind::Radius, {90, 300, 0}, {84, 292, 0}, {90, 300, 0}, {84, 292, 0}},
        {DimensionSubKind::Radius, {96, 308, 0}, {84, 292, 0}, {90, 300, 0}, {84, 292, 0}},
        {DimensionSubKind::Radius, {-9, -12, 0}, {-6, -8, 0}, {0, 0, 0}, {-6, -8, 0}},
        {DimensionSubKind::Radius, {46, 40, 0}, {50, 40, 0}, {40, 40, 0}, {50, 40, 0}},
    };
    for (const Case& c : cases) {
        DimensionRecord d;
        initDimensionRecord(&d);
        initItemFromDefaults(Kind::Dimension, &d.header, false);
        d.props.flags = (d.props.flags & 0xFFFFu) | c.subKind;
        d.p1 = c.p1, d.p2 = c.p2, d.p3 = c.p3, d.p4 = c.p4;
        d.radius = std::hypot(c.p3.x - c.p4.x, c.p3.y - c.p4.y);
        updateDimension(&d, false, 0, 0, true);
        ASSERT_GE(insertItem(d.header.kind, &d.header), 0);
    }
    // As laid out: a text that does not fit moves the start of a radius
    // dimension's leader.
    const std::vector<DimensionRecord> stored = io_test::liveRecords<DimensionRecord>(
        currentDocument->dimensions);
    const std::size_t before = stored.size();
    ASSERT_EQ(before, std::size(cases));
    // ezdxf reads each radius dimension's centre (10), point on the curve
    // (15) and leader length (40), from which its leader starts.
    const std::string peer =
        peerReading(exportPlan("dims.dxf"),
                    "for d in doc.modelspace().query('DIMENSION'):\n"
                    "    if d.dimtype == 4:\n"
                    "        c, p = d.dxf.defpoint, d.dxf.defpoint4\n"
                    "        s = p + (p - c).normalize(d.dxf.get('leader_length', 0))\n"
                    "        print(c.x, c.y, s.x if s != p else c.x, s.y if s != p else c.y)\n");
    const std::vector<std::vector<double>> radii = numberLines(peer);
    ASSERT_EQ(radii.size(), before - 1) << peer;
    for (std::size_t i = 1; i < before; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(radii[i - 1].size(), 4u);
        EXPECT_NEAR(radii[i - 1][0], stored[i].p3.x, 1e-9);
        EXPECT_NEAR(radii[i - 1][1], stored[i].p3.y, 1e-9);
        EXPECT_NEAR(radii[i - 1][2], stored[i].p1.x, 1e-9);
        EXPECT_NEAR(radii[i - 1][3], stored[i].p1.y, 1e-9);
    }
    ASSERT_EQ(open("dims.dxf"), 0);
    const std::vector<DimensionRecord> all = io_test::liveRecords<DimensionRecord>(currentDocument->dimensions);
    ASSERT_EQ(all.size(), 2 * before);
    for (std::size_t i = 0; i < before; ++i) {
        SCOPED_TRACE(i);
        const DimensionRecord& read = all[before + i];
        EXPECT_EQ(read.props.flags & DimensionSubKind::Mask, cases[i].subKind);
        const Point3D want[4] = {stored[i].p1, stored[i].p2, stored[i].p3, stored[i].p4};
        const Point3D got[4] = {read.p1, read.p2, read.p3, read.p4};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k].x + currentDocument->originX, want[k].x, 1e-9) << "p" << k + 1;
            EXPECT_NEAR(got[k].y + currentDocument->originY, want[k].y, 1e-9) << "p" << k + 1;
        }
    }
}

TEST_F(DxfPeerTest, EzdxfLinearDimensionComesInAsADimensionWithItsTextAndMarkers) {
    // ezdxf's linear dimension measuring 30 with its block (text "30",
    // closed filled arrowheads) in its dimension style: one dimension item
    // that measures 30 between its extension lines and writes its text and
    // markers at the style's sizes (DIMTXT, DIMASZ), whichever answer the 3D
    // question gets. The block's own entities are not read.
    const std::string peer = peerDrawing("linear.dxf",
                                         "doc = ezdxf.new('R12')\n"
                                         "msp = doc.modelspace()\n"
                                         "msp.add_linear_dim(base=(3, 2), p1=(0, 0), p2=(30, 0)).render()\n"
                                         "doc.saveas(path)\n"
                                         "s = doc.dimstyles.get('Standard')\n"
                                         "print(s.dxf.dimtxt, s.dxf.dimasz)\n");
    const std::vector<std::vector<double>> sizes = numberLines(peer);
    ASSERT_EQ(sizes.size(), 1u) << peer;
    ASSERT_EQ(sizes[0].size(), 2u) << peer;
    std::size_t opened = 0;
    for (const int answer : {dt::IDYES, dt::IDNO}) {
        SCOPED_TRACE(answer);
        dt::pushMessageBoxAnswer(answer);
        ASSERT_EQ(importAndRefit((folder_ + "/linear.dxf").c_str(), kFileTypeDxfPlan), 0);
        dt::clearMessageBoxAnswers();
        const std::vector<DimensionRecord> dims = io_test::liveRecords<DimensionRecord>(
            currentDocument->dimensions);
        ASSERT_EQ(dims.size(), ++opened) << "one dimension item per open";
        const DimensionRecord& d = dims.back();
        EXPECT_NEAR(std::hypot(d.p4.x - d.p3.x, d.p4.y - d.p3.y), 30.0, 1e-9);
        EXPECT_NEAR(std::hypot(d.p2.x - d.p1.x, d.p2.y - d.p1.y), 30.0, 1e-9);
        EXPECT_TRUE(d.text.hasText());
        EXPECT_NE(std::string(d.text.text.text()).find("30"), std::string::npos) << d.text.text.text();
        EXPECT_DOUBLE_EQ(d.text.font.height, sizes[0][0]);
        EXPECT_NEAR(d.markerSize, sizes[0][1] * 0.5714285714285714, 1e-12);
        EXPECT_NE(d.markerKind, DimensionMarker::None);
    }
}

TEST_F(DxfPeerTest, ExportedTextsKeepTheirHeight) {
    peerDrawing("texts.dxf",
                "doc = ezdxf.new('R2000')\n"
                "msp = doc.modelspace()\n"
                "msp.add_text('Site', dxfattribs={'insert': (0, 0), 'height': 2.5})\n"
                "msp.add_text('Plan', dxfattribs={'insert': (0, 10), 'height': 0.4, 'rotation': 20})\n"
                "doc.saveas(path)\n");
    ASSERT_EQ(open("texts.dxf"), 0);
    const std::string out = exportPlan("texts-out.dxf");
    const std::string peer = peerReading(out,
                                         "for t in sorted(doc.modelspace().query('TEXT'), key=lambda t: "
                                         "t.dxf.text):\n    print(t.dxf.height)\n");
    const std::vector<std::vector<double>> heights = numberLines(peer);
    ASSERT_EQ(heights.size(), 2u) << peer;
    EXPECT_NEAR(heights[0][0], 0.4, 1e-9);  // "Plan"
    EXPECT_NEAR(heights[1][0], 2.5, 1e-9);  // "Site"
}

}  // namespace
