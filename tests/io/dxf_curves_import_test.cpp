// Curves and fills of drawings written by ezdxf: ellipses and splines of
// control points arrive as polylines within the import's tolerance of
// ezdxf's own flattening, hatches as fill items along ezdxf's boundary
// paths, and both go out again with the export; what still cannot be used
// is counted by type in the open's message; the prompt line names the open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/file_commands.h"
#include "app/input_window.h"
#include "database/layers.h"
#include "desktop/message_box.h"
#include "dxf_peer_fixture.h"
#include "geometry/hatch_geometry.h"
#include "io/dwg_import.h"
#include "platform/memory.h"
#include "polyline_distance.h"
#include "tools/input_wcontrol.h"

namespace {

// Chords stay within 5 mm of the curve (the drawings are in metres and
// their curves larger than 5 m); ezdxf's flattening adds its own 0.5 mm.
constexpr double kCurveTolerance = 0.005 + 0.0005 + 1e-9;

// The polylines a peer run printed, one a line: a name, then x, y pairs.
std::map<std::string, std::vector<Polyline>> namedPolylines(const std::string& output) {
    std::map<std::string, std::vector<Polyline>> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        Polyline points;
        double x = 0.0, y = 0.0;
        while (words >> x >> y) points.push_back({x, y});
        if (!points.empty()) out[name].push_back(points);
    }
    return out;
}

std::string layerNameOf(std::int32_t layerId) {
    char name[LayerNameBytes] = {};
    return getLayerName(name, layerId) ? name : "";
}

Polyline planPoints(Handle h, int count) {
    Polyline out;
    const Point3D* p = handleData<Point3D>(h);
    for (int i = 0; p && i < count; ++i) out.push_back({p[i].x, p[i].y});
    return out;
}

// The live polylines of the document by layer name.
std::map<std::string, std::vector<Polyline>> documentPolylines() {
    std::map<std::string, std::vector<Polyline>> out;
    for (const VertexListItem& v : io_test::liveRecords<VertexListItem>(currentDocument->vertexLists))
        if (v.header.kind == Kind::Polyline)
            out[layerNameOf(v.props.layerId)].push_back(planPoints(v.vertices, v.vertexCount));
    return out;
}

// The live fill items of the document by layer name.
std::map<std::string, std::vector<HatchItem>> documentFills() {
    std::map<std::string, std::vector<HatchItem>> out;
    for (const HatchItem& h : io_test::liveRecords<HatchItem>(currentDocument->hatches))
        out[layerNameOf(h.props.layerId)].push_back(h);
    return out;
}

// Every point of ours lies within the tolerance of the reference lines and
// every reference point within the tolerance of our lines.
void expectAlong(const std::vector<Polyline>& ours, const std::vector<Polyline>& reference,
                 const std::string& what) {
    ASSERT_FALSE(ours.empty()) << what;
    ASSERT_FALSE(reference.empty()) << what;
    for (const Polyline& line : ours)
        for (const Point2D& p : line)
            EXPECT_LE(distanceToLines(p, reference), kCurveTolerance) << what << " at " << p.x << " " << p.y;
    for (const Polyline& line : reference)
        for (const Point2D& p : line)
            EXPECT_LE(distanceToLines(p, ours), kCurveTolerance) << what << " misses " << p.x << " " << p.y;
}

class DxfCurvesTest : public io_test::DxfPeerTest {};

// Two rays, a construction line, an insert of a block the drawing does not
// define, a hatch without a boundary, a wipeout (a type the kit does not
// list) and a leader make no item; a line, an ellipse and a spline do.
TEST_F(DxfCurvesTest, WhatCannotBeUsedIsCountedByType) {
    peerDrawing("skips.dxf",
                "doc = ezdxf.new('R2000')\n"
                "msp = doc.modelspace()\n"
                "msp.add_ray((0, 0, 0), (1, 0, 0))\n"
                "msp.add_line((0, 0), (10, 10))\n"
                "msp.add_xline((0, 0, 0), (1, 1, 0))\n"
                "msp.add_ray((5, 5, 0), (0, 1, 0))\n"
                "msp.add_blockref('NOWHERE', (5, 5))\n"
                "msp.add_ellipse((20, 0), major_axis=(6, 0), ratio=0.5)\n"
                "msp.add_open_spline([(0, 0), (3, 4), (6, 0), (9, 4)])\n"
                "msp.add_hatch()\n"
                "msp.add_wipeout([(0, 0), (1, 0), (1, 1)])\n"
                "msp.add_leader([(0, 0), (1, 1)])\n"
                "doc.saveas(path)\n");
    takeMessages();
    ASSERT_EQ(open("skips.dxf"), 0);
    // The 3D question, asked for the curves, and the message.
    std::vector<std::string> messages = takeMessages();
    std::erase_if(messages, [](const std::string& m) { return m.find("3D elements") != std::string::npos; });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0],
        "\"skips.dxf\" was read in part: 2 RAY, 1 XLINE, 1 INSERT of an undefined block, 1 HATCH, 1 WIPEOUT, "
        "1 LEADER could not be used and were skipped.");
    EXPECT_EQ(lastImportSkippedCount(), 7);
    EXPECT_EQ(io_test::liveRecords<LineItem>(currentDocument->lines).size(), 1u);
    EXPECT_EQ(io_test::liveRecords<VertexListItem>(currentDocument->vertexLists).size(), 2u);
}

TEST_F(DxfCurvesTest, SplinesAndEllipsesFollowEzdxfsFlattening) {
    const std::string peer = peerDrawing(
        "curves.dxf",
        "doc = ezdxf.new('R2000')\n"
        "msp = doc.modelspace()\n"
        "for name in ('OPEN', 'RATIONAL', 'CLOSED', 'ELLIPSE', 'TURNED'):\n"
        "    doc.layers.new(name)\n"
        "msp.add_open_spline([(0, 0), (3, 6), (7, -2), (11, 5), (14, 0), (18, 3)], "
        "dxfattribs={'layer': 'OPEN'})\n"
        "msp.add_rational_spline([(0, 10), (4, 16), (8, 10), (12, 16)], [1, 3, 0.5, 1], degree=2, "
        "dxfattribs={'layer': 'RATIONAL'})\n"
        "msp.add_spline(dxfattribs={'layer': 'CLOSED'}).set_closed([(0, 20, 0), (6, 20, 0), (6, 26, 0), (0, "
        "26, 0)])\n"
        "msp.add_ellipse((30, 5), major_axis=(8, 3), ratio=0.4, dxfattribs={'layer': 'ELLIPSE'})\n"
        "msp.add_ellipse((30, 25), major_axis=(0, 6), ratio=0.5, start_param=0.3, end_param=4.0, "
        "dxfattribs={'layer': 'TURNED'})\n"
        "doc.saveas(path)\n"
        "for e in ezdxf.readfile(path).modelspace():\n"
        "    print(e.dxf.layer, ' '.join('%.9g %.9g' % (v.x, v.y) for v in e.flattening(0.0005)))\n");
    const auto reference = namedPolylines(peer);
    ASSERT_EQ(reference.size(), 5u) << peer;
    takeMessages();
    ASSERT_EQ(open("curves.dxf"), 0);
    for (const std::string& m : takeMessages()) EXPECT_EQ(m.find("could not be used"), std::string::npos) << m;
    const auto ours = documentPolylines();
    for (const auto& [layer, lines] : reference) {
        SCOPED_TRACE(layer);
        const auto it = ours.find(layer);
        ASSERT_NE(it, ours.end());
        ASSERT_EQ(it->second.size(), 1u);
        expectAlong(it->second, lines, layer);
        // The ends are those of the curve.
        EXPECT_LT(std::hypot(it->second[0].front().x - lines[0].front().x,
                             it->second[0].front().y - lines[0].front().y),
                  1e-6);
        EXPECT_LT(std::hypot(it->second[0].back().x - lines[0].back().x,
                             it->second[0].back().y - lines[0].back().y),
                  1e-6);
    }
}

// A solid fill of a square with a round island, a pattern fill of a
// polyline path with a bulge, a solid fill of an edge path of a line, half
// an ellipse, a spline and a line, and one whose half circle and half
// ellipse run clockwise.
const char* const kHatchDrawing =
    "doc = ezdxf.new('R2000')\n"
    "msp = doc.modelspace()\n"
    "for name in ('SOLID', 'PATTERN', 'EDGES', 'CLOCKWISE'):\n"
    "    doc.layers.new(name)\n"
    "h = msp.add_hatch(color=3, dxfattribs={'layer': 'SOLID'})\n"
    "h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True, flags=1)\n"
    "h.paths.add_edge_path(flags=16).add_arc((5, 5), 2, 0, 360)\n"
    "h = msp.add_hatch(color=1, dxfattribs={'layer': 'PATTERN'})\n"
    "h.set_pattern_fill('ANSI31', scale=2)\n"
    "h.paths.add_polyline_path([(20, 0, 0), (30, 0, 0.5), (30, 10, 0), (20, 10, 0)], is_closed=True)\n"
    "h = msp.add_hatch(color=5, dxfattribs={'layer': 'EDGES'})\n"
    "p = h.paths.add_edge_path()\n"
    "p.add_line((40, 0), (50, 0))\n"
    "p.add_ellipse((50, 5), major_axis=(0, -5), ratio=0.5, start_angle=0, end_angle=180)\n"
    "p.add_spline(control_points=[(50, 10), (46, 13), (44, 7), (40, 10)], "
    "knot_values=[0, 0, 0, 0, 1, 1, 1, 1], degree=3)\n"
    "p.add_line((40, 10), (40, 0))\n"
    "h = msp.add_hatch(color=4, dxfattribs={'layer': 'CLOCKWISE'})\n"
    "p = h.paths.add_edge_path()\n"
    "p.add_arc((65, 0), 5, 0, 180, ccw=False)\n"
    "p.add_line((70, 0), (70, 10))\n"
    "p.add_ellipse((65, 10), major_axis=(5, 0), ratio=0.4, start_angle=180, end_angle=360, ccw=False)\n"
    "p.add_line((60, 10), (60, 0))\n"
    "doc.saveas(path)\n";

TEST_F(DxfCurvesTest, HatchesBecomeFillsAlongTheirBoundaries) {
    const std::string peer = peerDrawing(
        "hatches.dxf",
        std::string(kHatchDrawing) +
            "from ezdxf import path as paths\n"
            "for h in ezdxf.readfile(path).modelspace().query('HATCH'):\n"
            "    for p in paths.from_hatch(h):\n"
            "        print(h.dxf.layer, ' '.join('%.9g %.9g' % (v.x, v.y) for v in p.flattening(0.0005)))\n"
            "    if h.pattern:\n"
            "        line = h.pattern.lines[0]\n"
            "        a = math.radians(line.angle)\n"
            "        print('spacing', abs(-math.sin(a) * line.offset.x + math.cos(a) * line.offset.y), "
            "line.angle)\n");
    const auto reference = namedPolylines(peer);
    ASSERT_EQ(reference.count("SOLID"), 1u) << peer;
    ASSERT_EQ(reference.at("SOLID").size(), 2u) << peer;
    ASSERT_EQ(reference.count("spacing"), 1u) << peer;
    takeMessages();
    ASSERT_EQ(open("hatches.dxf"), 0);
    for (const std::string& m : takeMessages()) EXPECT_EQ(m.find("could not be used"), std::string::npos) << m;
    const auto fills = documentFills();
    for (const char* layer : {"SOLID", "PATTERN", "EDGES", "CLOCKWISE"}) {
        SCOPED_TRACE(layer);
        const auto it = fills.find(layer);
        ASSERT_NE(it, fills.end());
        ASSERT_EQ(it->second.size(), 1u);
        expectAlong({planPoints(it->second[0].outline, it->second[0].outlineCount)}, reference.at(layer),
                    layer);
    }
    // The solid ones fill, their island left empty; the pattern draws its lines.
    const HatchItem& solid = fills.at("SOLID")[0];
    EXPECT_NE(solid.fillMode, 0);
    EXPECT_TRUE(pointInHatch({1.0, 1.0}, solid));
    EXPECT_TRUE(pointInHatch({5.0, 7.5}, solid));
    EXPECT_FALSE(pointInHatch({5.0, 5.0}, solid));
    EXPECT_NE(fills.at("EDGES")[0].fillMode, 0);
    EXPECT_TRUE(pointInHatch({52.0, 5.0}, fills.at("EDGES")[0]));
    const HatchItem& pattern = fills.at("PATTERN")[0];
    EXPECT_EQ(pattern.fillMode, 0);
    const Polyline& spacing = reference.at("spacing")[0];
    EXPECT_NEAR(pattern.spacing, spacing[0].x, 1e-9);
    EXPECT_NEAR(pattern.angle, spacing[0].y, 1e-9);
    EXPECT_GT(pattern.hatchPointCount, 2);
    EXPECT_TRUE(pointInHatch({31.0, 5.0}, pattern));  // inside the bulge
}

// The export of what the curves and hatches became, read back by ezdxf:
// a polyline on the layer of each curve, a block of each fill with its
// outline and, for the pattern, its lines.
TEST_F(DxfCurvesTest, TheExportKeepsCurvesAndFills) {
    peerDrawing("both.dxf",
                std::string(kHatchDrawing) +
                    "doc = ezdxf.readfile(path)\n"
                    "msp = doc.modelspace()\n"
                    "doc.layers.new('CURVE')\n"
                    "msp.add_ellipse((30, 30), major_axis=(8, 3), ratio=0.4, dxfattribs={'layer': 'CURVE'})\n"
                    "msp.add_open_spline([(0, 30), (3, 36), (7, 28), (11, 35)], "
                    "dxfattribs={'layer': 'CURVE'})\n"
                    "doc.saveas(path)\n");
    ASSERT_EQ(open("both.dxf"), 0);
    const std::string exported = exportPlan("both-export.dxf");
    const std::string facts = peerReading(exported,
                                          "for e in doc.modelspace():\n"
                                          "    inner = sorted(set(m.dxftype() for m in "
                                          "doc.blocks[e.dxf.name])) if e.dxftype() == 'INSERT' else []\n"
                                          "    print(e.dxftype(), e.dxf.layer, ' '.join(inner))\n");
    std::vector<std::string> lines;
    std::istringstream in(facts);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "POLYLINE CURVE "), 2) << facts;
    EXPECT_TRUE(has("INSERT SOLID POLYLINE")) << facts;
    EXPECT_TRUE(has("INSERT EDGES POLYLINE")) << facts;
    EXPECT_TRUE(has("INSERT PATTERN LINE POLYLINE")) << facts;
}

// While a drawing opens, the prompt line says so: it shows at the 3D
// question, and the document's own prompt comes back afterwards.
TEST_F(DxfCurvesTest, ThePromptLineNamesTheOpen) {
    peerDrawing("points.dxf",
                "doc = ezdxf.new('R12')\n"
                "doc.modelspace().add_point((1, 2, 3))\n"
                "doc.saveas(path)\n");
    ASSERT_NE(inputControl, nullptr);
    char before[InputWControl::kPromptTextSize] = {};
    inputControl->promptText(0, before, sizeof before);
    std::string shown;
    dt::setMessageBoxHandler([&shown](const dt::MessageBoxRecord&) {
        char text[InputWControl::kPromptTextSize] = {};
        inputControl->promptText(0, text, sizeof text);
        shown = text;
        return dt::IDYES;
    });
    const bool opened = OpenDocumentFile(folder_ + "/points.dxf");
    dt::setMessageBoxHandler(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(shown, "Opening file...");
    char after[InputWControl::kPromptTextSize] = {};
    inputControl->promptText(0, after, sizeof after);
    EXPECT_NE(std::string(after), "Opening file...");
    EXPECT_STREQ(after, before) << "the prompt of the tool at work";
    EXPECT_EQ(livePoints().size(), 1u);
}

}  // namespace
