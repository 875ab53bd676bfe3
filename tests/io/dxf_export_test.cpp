// The plan export as ezdxf reads it: the header, the viewport and the
// tables, and every drawing item kind. Each test writes its drawings and
// hands them to ezdxf in one run; every drawing must pass ezdxf's audit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "database/layers.h"
#include "database/line_styles.h"
#include "database/window_selection.h"
#include "database/dimension_records.h"
#include "io/cad_colours.h"
#include "io/dwg_export_internal.h"
#include "io/dxf_export_fixture.h"

namespace io_test {
namespace {

class DxfPlanExportTest : public DxfExportTest {
protected:
    static void addLayer(const char* name, bool visible, bool locked) {
        LayerRecord l;
        initLayerRecord(&l);
        std::strncpy(l.name, name, LayerNameBytes - 1);
        l.visible = visible;
        l.locked = locked;
        appendLayer(&l);
    }
    // A laid-out point-to-point dimension from p1 to p2 measuring p3 and p4.
    static DimensionRecord dimension(std::uint32_t subKind, double markerSize, Point3D p1, Point3D p2,
                                     Point3D p3, Point3D p4) {
        DimensionRecord d;
        initDimensionRecord(&d);
        initItemFromDefaults(Kind::Dimension, &d.header, false);
        d.header.kind = subKind == DimensionSubKind::Angular ? Kind::DimensionVariant : Kind::Dimension;
        d.props.flags = subKind;
        d.p1 = p1, d.p2 = p2, d.p3 = p3, d.p4 = p4;
        d.markerKind = DimensionMarker::OpenArrow;
        d.markerSize = markerSize;
        d.markerColour = d.witnessColour = 1;
        d.lineColour = 3;
        d.props.colour = 5;
        d.witnessMode = WitnessLineMode::None;
        d.text.props.colour = 1;
        d.text.font.height = 1.0;
        d.text.box.alignment = 257;
        updateDimension(&d, false, 0, 0, true);
        return d;
    }
    static void insertDimension(DimensionRecord d) { ASSERT_GE(insertItem(d.header.kind, &d.header), 0); }
};

// Layers: names of the table's characters, unique and at most 31 long, the
// colour of pen 1 (negative when hidden), locked as flag 4; line styles
// from 1 on in drawing units, gaps negative; the header's extent and
// dimension settings and the active viewport.
TEST_F(DxfPlanExportTest, TablesHeaderAndViewportFollowTheDocument) {
    setLengthUnit(1);  // centimetres
    setMetresPerUnitFromDocument();
    ASSERT_DOUBLE_EQ(metresPerUnit, 0.01);
    addLayer("Road 1", true, false);
    addLayer("ROAD_1", true, false);
    addLayer("road 1", true, false);
    addLayer("Layer name of forty characters, exactly!", true, false);
    addLayer("Hidden", false, false);
    addLayer("Locked", true, true);
    // A line style whose name the table does not allow, used by a line.
    LineStyleRecord fence;
    initLineStyleRecord(&fence);
    std::strcpy(fence.name, "Fence line");
    addDashLength(&fence, 0.5);
    addDashLength(&fence, 0.25);
    appendLineStyle(&fence);
    freeLineStyleRecord(&fence);
    LineItem l = line({-4, 2, 0}, {16, 7, 0});
    l.props.lineStyle = currentLineStyleTable()->count - 1;
    insert(l.header);
    // Two equal dimensions share a style, a third gets the next name.
    insertDimension(
        dimension(DimensionSubKind::PointToPoint, 0.4, {0, 5, 0}, {10, 5, 0}, {0, 3, 0}, {10, 3, 0}));
    insertDimension(
        dimension(DimensionSubKind::PointToPoint, 0.4, {0, 6, 0}, {10, 6, 0}, {0, 3, 0}, {10, 3, 0}));
    insertDimension(
        dimension(DimensionSubKind::PointToPoint, 0.7, {0, 7, 0}, {10, 7, 0}, {0, 3, 0}, {10, 3, 0}));
    Point3D lo{}, hi{};
    getItemsExtent(lo, hi, 1, 0, 0);

    const std::string file = exportPlan("tables.dxf");
    const DrawingFacts facts = readDrawingFacts({file});
    ASSERT_EQ(facts.count(file), 1u);
    const std::vector<std::string>& f = facts.at(file);
    EXPECT_EQ(linesWith(f, "version"), std::vector<std::string>{"version AC1009"});
    EXPECT_EQ(linesWith(f, "audit"), std::vector<std::string>{"audit errors 0"});

    const int colour = std::abs(penToCadColor(1));
    const std::string c = std::to_string(colour);
    const std::vector<std::string> layers = linesWith(f, "layer ");
    for (const std::string& want :
         {"layer ROAD_1 colour " + c + " flags 0 ltype CONTINUOUS",
          "layer ROAD_11 colour " + c + " flags 0 ltype CONTINUOUS",
          "layer ROAD_112 colour " + c + " flags 0 ltype CONTINUOUS",
          "layer LAYER_NAME_OF_FORTY_CHARACTERS_ colour " + c + " flags 0 ltype CONTINUOUS",
          "layer HIDDEN colour -" + c + " flags 0 ltype CONTINUOUS",
          "layer LOCKED colour " + c + " flags 4 ltype CONTINUOUS"})
        EXPECT_NE(std::find(layers.begin(), layers.end(), want), layers.end()) << want;
    for (const std::string& l2 : layers) EXPECT_EQ(l2.find(" flags 1 "), std::string::npos) << "frozen: " << l2;
    // Every document layer is there, with the drawing's own layer 0 (ezdxf
    // adds Defpoints for the dimensions).
    EXPECT_EQ(static_cast<int>(layers.size() - linesWith(layers, "layer Defpoints ").size()),
              currentDocument->layers.count + 1)
        << ::testing::PrintToString(layers);

    // Style 0 is CONTINUOUS with no entry of its own; the others in units.
    const std::vector<std::string> ltypes = linesWith(f, "ltype ");
    const LineStyleTable* styles = currentLineStyleTable();
    char solid[LineStyleNameBytes];
    lineStyleName(solid, 0);
    for (const std::string& lt : ltypes) EXPECT_NE(lt.rfind(std::string("ltype ") + solid + " ", 0), 0u) << lt;
    for (int i = 1; i < styles->count; ++i) {
        const LineStyleRecord* s = lineStylePtr(i);
        if (std::strchr(s->name, ' ')) continue;  // the fence line, renamed
        std::string want = std::string("ltype ") + s->name + " dashes";
        for (int j = 0; j < s->dashCount; ++j) want += " " + num((j % 2 ? -1 : 1) * lineStyleDash(s, j) / 0.01);
        EXPECT_NE(std::find(ltypes.begin(), ltypes.end(), want), ltypes.end()) << want;
    }

    EXPECT_NE(std::find(ltypes.begin(), ltypes.end(), "ltype FENCE_LINE dashes 50 -25"), ltypes.end());
    const std::vector<std::string> lines = linesWith(f, "model LINE");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" lt=FENCE_LINE "), std::string::npos) << lines[0];

    // The header and the viewport in centimetres.
    const double u = 0.01;
    EXPECT_EQ(linesWith(f, "header $EXTMIN"),
              std::vector<std::string>{"header $EXTMIN " + num(lo.x / u) + " " + num(lo.y / u) + " 0"});
    EXPECT_EQ(linesWith(f, "header $VIEWCTR"),
              std::vector<std::string>{"header $VIEWCTR " + num((lo.x + hi.x) / 2 / u) + " " +
                                       num((lo.y + hi.y) / 2 / u) + " 0"});
    const double w = (hi.x - lo.x) / u, h = (hi.y - lo.y) / u;
    EXPECT_EQ(linesWith(f, "vport *ACTIVE"),
              std::vector<std::string>{"vport *ACTIVE centre " + num((lo.x + hi.x) / 2 / u) + " " +
                                       num((lo.y + hi.y) / 2 / u) + " 0 target 0 0 0 height " + num(h) +
                                       " aspect " + num(w / h)});
    const DimensionRecord& defaults = currentDocument->defaultDimension;
    EXPECT_EQ(linesWith(f, "header $DIMASZ"),
              std::vector<std::string>{"header $DIMASZ " + num(defaults.markerSize / u * 1.75)});
    EXPECT_EQ(linesWith(f, "header $DIMCLRD"),
              std::vector<std::string>{"header $DIMCLRD " + num(penToCadColor(defaults.lineColour))});

    // Dimension styles: the first two dimensions share one, the third its own.
    const std::string lineColour = std::to_string(penToCadColor(3));
    const std::string gap = num(defaults.witnessGap / u);
    EXPECT_EQ(linesWith(f, "dimstyle DIMSTYLE"),
              (std::vector<std::string>{"dimstyle DIMSTYLE asz " + num(0.4 / u * 1.75) + " gap " + gap +
                                            " txt " + num(1 / u) + " clr " + lineColour + " " + lineColour +
                                            " " + std::to_string(penToCadColor(1)),
                                        "dimstyle DIMSTYLE0 asz " + num(0.7 / u * 1.75) + " gap " + gap +
                                            " txt " + num(1 / u) + " clr " + lineColour + " " + lineColour +
                                            " " + std::to_string(penToCadColor(1))}));
    const std::vector<std::string> dims = linesWith(f, "model DIMENSION");
    ASSERT_EQ(dims.size(), 3u);
    EXPECT_NE(dims[0].find(" style DIMSTYLE def"), std::string::npos) << dims[0];
    EXPECT_NE(dims[1].find(" style DIMSTYLE def"), std::string::npos) << dims[1];
    EXPECT_NE(dims[2].find(" style DIMSTYLE0 def"), std::string::npos) << dims[2];
}

// DWG is not written: the export fails and leaves no file.
TEST_F(DxfPlanExportTest, DwgIsNotWritten) {
    for (const int type : {kFileTypeDwgPlan, kFileTypeDwg3D}) {
        const std::string p = path("plan.dwg");
        EXPECT_FALSE(DwgExport(p.c_str(), type));
        EXPECT_FALSE(fs::exists(p));
    }
}

// An extent without height or width shows a square of its larger side, at
// least one unit; any other the extent itself.
TEST(DxfExportView, AnEmptyOrFlatExtentShowsASquare) {
    struct Case {
        double w, h, height, aspect;
    };
    const Case cases[] = {{10, 0, 10, 1}, {0, 7, 7, 1}, {0, 0, 1, 1}, {0.3, 0, 1, 1}, {8, 2, 2, 4}};
    for (const Case& c : cases) {
        double height = -1, aspect = -1;
        viewOfExtent(c.w, c.h, height, aspect);
        EXPECT_EQ(height, c.height) << c.w << " x " << c.h;
        EXPECT_EQ(aspect, c.aspect) << c.w << " x " << c.h;
    }
}

}  // namespace
}  // namespace io_test
