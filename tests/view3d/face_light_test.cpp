// Every face the shaded view shows takes its colour and some light: faces
// turned away from the light (a steep slope of a pad, a wall, steep ground)
// are lit from their other side and keep a shade in which their colour can
// be told. A small site is rendered from eight directions for each kind of
// face, and no pixel may show an entry of the ramps of the scene's colours
// darker than the darkest shade a lit face gets.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "database/document_fixture.h"
#include "database/site_boundary.h"
#include "database/view_projection.h"
#include "plateaus/side_slopes.h"
#include "render_fixture.h"
#include "view3d/render_state.h"
#include "view3d/scene_features.h"
#include "view3d/shaded_renderer.h"

namespace {

constexpr int kBackground = 0;
constexpr int kModelColour = 3;  // the default green of a new document
constexpr int kPadColour = 228;

struct FaceCase {
    const char* name;
    double padLevel;    // the pad's level over ground at 0 (NaN: no pad)
    double slopeAngle;  // its side slopes' angle (0: no slopes, walls)
    double groundRise;  // the ground's rise in metres per metre in x
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

const FaceCase kCases[] = {
    {"raised pad, steep fill slopes", 5.0, 60.0, 0.0},
    {"sunk pad, steep cut slopes", -5.0, 60.0, 0.0},
    {"raised pad with walls", 5.0, 0.0, 0.0},
    {"steep ground", std::nan(""), 0.0, 1.1},
};

class FaceLightTest : public DocumentTest, public ::testing::WithParamInterface<FaceCase> {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        openRenderDocument(doc_, kBackground, kModelColour);
    }
    void TearDown() override {
        closeRenderDocument(doc_);
        DocumentTest::TearDown();
    }

    // A site of 40 m x 30 m, its ground rising `rise` per metre in x.
    void installSite(double rise) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        b.props.colour = 4;
        initBoundaryRecord(&b);
        const Point3D corners[5] = {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}, {0, 0, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
        constexpr int nx = 5, ny = 4;
        b.gridBColumns = nx;
        b.gridBRows = ny;
        setHandleSize(b.gridBData, (nx + 2) * (ny + 2) * static_cast<std::int32_t>(sizeof(double)));
        double* h = handleData<double>(b.gridBData);
        for (int c = -1; c <= nx; ++c)
            for (int r = -1; r <= ny; ++r) h[(c + 1) * (ny + 2) + (r + 1)] = rise * 10.0 * c;
        b.extentMin = Point3D{0, 0, -5};
        b.extentMax = Point3D{40, 30, std::max(5.0, rise * 40.0)};
        doc_->boundaryIndex = append(doc_->boundaries, b);
        doc_->minElevation = b.extentMin.z;
        doc_->maxElevation = b.extentMax.z;
        doc_->worldWindow[0] = 0.0;
        doc_->worldWindow[1] = 0.0;
        doc_->worldWindow[2] = 40.0;
        doc_->worldWindow[3] = 30.0;
    }

    void addPad(double level, double slopeAngle) {
        PlateauItem pad = squarePlateau(14, 10, 10, level, 1);
        pad.header.state = 1;
        pad.props.colour = kPadColour;
        doc_->plateausIn3DModel = 1;
        PlateauItem* p = plateauRecordAt(append(doc_->plateaus, pad));
        if (slopeAngle <= 0.0) return;
        p->makeSlopes = 1;
        ASSERT_TRUE(growSlopeFaceArrays(p->faces0, p->faces1, p->facesPerSide, 3));
        setPlateauSlopeAngles(p, slopeAngle, 0);
        setPlateauSlopeAngles(p, slopeAngle, 1);
        ASSERT_TRUE(buildPlateauSlopeFaces(p));
    }

    // The picture of the site from the azimuth, 40 degrees above it.
    AssemblingSink render(double azimuth) {
        doc_->tilt = 40.0;
        doc_->azimuth = azimuth;
        doc_->spin = 0.0;
        doc_->viewKind = 6;
        composeViewMatrix(doc_->projectionCode, doc_->spin, doc_->tilt, doc_->azimuth, doc_->viewMatrix);
        const auto& m = doc_->viewMatrix;
        double left = 1e101, right = -1e101, bottom = 1e101, top = -1e101;
        for (const double x : {0.0, 40.0})
            for (const double y : {0.0, 30.0})
                for (const double z : {doc_->minElevation, doc_->maxElevation}) {
                    const double u = m[0][0] * x + m[0][1] * y + m[0][2] * z;
                    const double w = m[1][0] * x + m[1][1] * y + m[1][2] * z;
                    left = std::min(left, u);
                    right = std::max(right, u);
                    bottom = std::min(bottom, w);
                    top = std::max(top, w);
                }
        AssemblingSink sink(static_cast<int>((right - left + 4) * 4), static_cast<int>((top - bottom + 4) * 4),
                            left - 2, top + 2, 4.0);
        EXPECT_EQ(render3d(&sink), 1);
        return sink;
    }

    // The colours of the ramp's entries below the darkest lit shade that no
    // lit entry shares.
    static std::set<Rgb> tooDarkOf(int colour) {
        std::uint8_t ramp[kShadeRampBytes];
        buildShadeRamp(colour, ramp);
        std::set<Rgb> dark, lit;
        for (int e = 0; e < kShadeRampEntries; ++e)
            (e < kDarkestShade ? dark : lit).insert(Rgb{ramp[3 * e], ramp[3 * e + 1], ramp[3 * e + 2]});
        for (const Rgb& c : lit) dark.erase(c);
        return dark;
    }
    static std::set<Rgb> rampOf(int colour) { return shadeRampOf(colour); }
};

TEST_P(FaceLightTest, NoFaceFallsToTheDarkEndOfItsRamp) {
    const FaceCase& c = GetParam();
    installSite(c.groundRise);
    if (!std::isnan(c.padLevel)) ASSERT_NO_FATAL_FAILURE(addPad(c.padLevel, c.slopeAngle));
    std::set<Rgb> tooDark = tooDarkOf(kModelColour);
    tooDark.merge(tooDarkOf(kPadColour));
    const std::set<Rgb> model = rampOf(kModelColour);
    for (double azimuth = 0.0; azimuth < 360.0; azimuth += 45.0) {
        SCOPED_TRACE(::testing::Message() << "azimuth " << azimuth);
        const AssemblingSink sink = render(azimuth);
        int dark = 0, green = 0;
        for (const auto& row : sink.image)
            for (const Rgb& px : row) {
                if (tooDark.count(px)) ++dark;
                if (model.count(px)) ++green;
            }
        EXPECT_GT(green, 300) << "the ground and the slopes take the model colour";
        EXPECT_EQ(dark, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaceLightTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaceCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
