// The shaded renderer judged by an independent renderer written here: the
// same terrain triangles projected through the view matrix by the test's own
// formulas, lit by the test's own light and drawn into a plain z-buffer. The
// rendered shaded image must match it pixel for pixel (within rounding), a
// plateau must show its colour where the test projects its top, and the
// lines of the mesh image must lie where the test projects the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "band_fixture.h"
#include "render_fixture.h"
#include "database/site_boundary.h"
#include "view3d/scene_features.h"
#include "view3d/shaded_renderer.h"
#include "view3d/terrain_cell_pass.h"
#include "view3d/view_buffers.h"
#include "database/view_projection.h"
#include "zbuffer_oracle.h"

namespace {

constexpr int kBackground = 0;  // white
constexpr int kGrey = 190;      // the colour cube's middle grey
constexpr int kRed = 228;       // the colour cube's pure red
constexpr double kDegree = 3.14159265359 / 180.0;

using Projected = OraclePoint;

class RenderOracleTest : public BandTest {
protected:
    void SetUp() override {
        BandTest::SetUp();
        openRenderDocument(doc_, kBackground, kGrey);
    }
    void TearDown() override {
        closeRenderDocument(doc_);
        BandTest::TearDown();
    }

    // A square site (0, 0) .. (size, size) whose n x n terrain grid takes its
    // heights from `height`.
    void installGrid(double size, int n, const std::function<double(double, double)>& height) {
        addSite(size, n, n, height);
        step_ = size / (n - 1);
        n_ = n;
    }

    void turnView(double tilt, double azimuth) {
        doc_->projectionCode = 5;
        doc_->tilt = tilt;
        doc_->azimuth = azimuth;
        ASSERT_TRUE(composeViewMatrix(5, 0.0, tilt, azimuth, doc_->viewMatrix));
    }

    // Renders view kind `viewKind` at tilt 30 and azimuth 20 into a sink
    // around the scene at `scale` pixels per metre; the render's answer goes
    // to rendered_.
    AssemblingSink renderTurned(int viewKind, double scale) {
        turnView(30.0, 20.0);
        doc_->viewKind = viewKind;
        AssemblingSink sink = sinkAround(scale);
        rendered_ = render3d(&sink);
        return sink;
    }

    // Grid point (c, r) with its height.
    Point3D node(int c, int r) const {
        std::int32_t nx = 0, ny = 0;
        const double* h = handleData<double>(terrainHeightGrid(nx, ny));
        return {c * step_, r * step_, h[(c + 1) * (ny + 2) + (r + 1)]};
    }

    // A sink whose picture holds the whole scene box with a margin of 10
    // pixels, at `scale` pixels per metre.
    AssemblingSink sinkAround(double scale) {
        double box[6];
        EXPECT_TRUE(sceneExtent(box));
        double left = 1e101, right = -1e101, top = -1e101, bottom = 1e101;
        for (double x : {box[0], box[3]})
            for (double y : {box[1], box[4]})
                for (double z : {box[2], box[5]}) {
                    const double u = row(0, x, y, z), v = row(1, x, y, z);
                    left = std::min(left, u);
                    right = std::max(right, u);
                    top = std::max(top, v);
                    bottom = std::min(bottom, v);
                }
        const double margin = 10.0 / scale;
        return AssemblingSink(static_cast<int>((right - left + 2 * margin) * scale),
                              static_cast<int>((top - bottom + 2 * margin) * scale), left - margin,
                              top + margin, scale);
    }

    // Row k of the view matrix applied to the point relative to the site's
    // lower-left corner (0, 0).
    double row(int k, double x, double y, double z) const {
        const auto& m = doc_->viewMatrix;
        return m[k][0] * x + m[k][1] * y + m[k][2] * z;
    }

    Projected project(const AssemblingSink& sink, const Point3D& p) const {
        return {(row(0, p.x, p.y, p.z) - sink.originX) * sink.scaleX,
                (sink.originY - row(1, p.x, p.y, p.z)) * sink.scaleY, row(2, p.x, p.y, p.z)};
    }

    double step_ = 1.0;
    int n_ = 0;
    int rendered_ = 0;
};

// What the test's z-buffer draws: the terrain's top and its skirt walls.
enum Owner { kTop = 1, kSkirt = 2 };

// A bumpy 50 x 50 grid seen at tilt 30 and azimuth 20: the site's pixels of
// the shaded image are those of the test's own z-buffer of the grid's
// triangles (and of the skirt walls down to the scene's floor), shaded by the
// test's light through the feature's ramp.
TEST_F(RenderOracleTest, TheShadedImageMatchesAPlainZBufferOfTheTerrain) {
    installGrid(100.0, 50, [](double x, double y) {
        return 20.0 + 6.0 * std::sin(x / 9.0) * std::cos(y / 7.0) + 3.0 * std::sin((x + 2 * y) / 17.0);
    });
    AssemblingSink sink = renderTurned(6, 7.0);
    ASSERT_EQ(rendered_, 1);

    // The light: 45 degrees above the scene box's centre, at 2.5 times its
    // diagonal, turned 75 degrees from the viewing direction.
    double box[6];
    ASSERT_TRUE(sceneExtent(box));
    const Point3D centre{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
    const double reach = 2.5 * std::hypot(box[3] - box[0], box[4] - box[1], box[5] - box[2]);
    const double turn = (doc_->azimuth + 81.0 - 165.0) * kDegree, up = 0.7853981633975;
    const Point3D light{centre.x - reach * std::cos(up) * std::sin(turn),
                        centre.y - reach * std::cos(up) * std::cos(turn), centre.z + reach * std::sin(up)};
    // Vertex normals of the grid, as the terrain is lit.
    std::int32_t nx = 0, ny = 0;
    const double* heights = handleData<double>(terrainHeightGrid(nx, ny));
    Handle normals = nullptr;
    computeGridNormals(normals, heights, nx, ny, step_, step_);
    auto lightAt = [&](int c, int r) {
        const Point3D p = node(c, r);
        const double* n = handleData<double>(normals) + 3 * (c + nx * r);
        const double dx = light.x - p.x, dy = light.y - p.y, dz = light.z - p.z;
        return (n[0] * dx + n[1] * dy + n[2] * dz) / std::sqrt(dx * dx + dy * dy + dz * dz);
    };

    ZBuffer z(sink.width, sink.height);
    for (int r = 1; r < ny; ++r)
        for (int c = 1; c < nx; ++c) {
            const int corners[2][3][2] = {{{c, r}, {c - 1, r}, {c - 1, r - 1}},
                                          {{c, r}, {c - 1, r - 1}, {c, r - 1}}};
            for (const auto& tri : corners) {
                Projected p[3];
                double l[3];
                for (int k = 0; k < 3; ++k) {
                    p[k] = project(sink, node(tri[k][0], tri[k][1]));
                    l[k] = lightAt(tri[k][0], tri[k][1]);
                }
                z.draw(p, l, kTop);
            }
        }
    // The skirt walls under the grid's border, unlit.
    const double unlit[3] = {0, 0, 0};
    auto skirt = [&](const Point3D& a, const Point3D& b) {
        const Point3D a0{a.x, a.y, box[2]}, b0{b.x, b.y, box[2]};
        const Projected first[3] = {project(sink, a), project(sink, b), project(sink, b0)};
        const Projected second[3] = {project(sink, a), project(sink, b0), project(sink, a0)};
        z.draw(first, unlit, kSkirt);
        z.draw(second, unlit, kSkirt);
    };
    for (int k = 1; k < nx; ++k) {
        skirt(node(k - 1, 0), node(k, 0));
        skirt(node(k - 1, ny - 1), node(k, ny - 1));
        skirt(node(0, k - 1), node(0, k));
        skirt(node(nx - 1, k - 1), node(nx - 1, k));
    }
    disposeHandle(normals);

    std::uint8_t ramp[kShadeRampBytes];
    buildShadeRamp(kGrey, ramp);
    int site = 0, matching = 0;
    for (int y = 0; y < sink.height; ++y)
        for (int x = 0; x < sink.width; ++x) {
            const ZBuffer::Pixel& want = z.at(x, y);
            if (want.owner != kTop) continue;
            // Half light and more follows the ramp; below it the shade
            // rises evenly from the darkest lit entry (90) to entry 150.
            const double light = std::max(want.light, 0.0);
            const int entry = light < 0.5 ? 90 + static_cast<int>(120 * light)
                                          : std::min(static_cast<int>(300 * light), 299);
            const Rgb& got = sink.image[y][x];
            ++site;
            bool close = true;
            for (int k = 0; k < 3; ++k) close = close && std::abs(got[k] - ramp[3 * entry + k]) <= 3;
            if (close) ++matching;
        }
    EXPECT_GT(site, 100000) << "the site fills most of the picture";
    EXPECT_GE(matching, 0.99 * site) << matching << " of " << site << " site pixels match";
}


// Distance of a picture point to the projected segment from a to b.
double distanceToSegment(double x, double y, const Projected& a, const Projected& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// A red 10 x 10 plateau 5 m above a flat grey terrain, seen at tilt 30 and
// azimuth 20: every pixel at least 2 pixels inside its top, as the test
// projects the top, shows the red ramp (red above green, green equal to
// blue); the terrain around it stays grey.
TEST_F(RenderOracleTest, APlateauShowsItsColourWhereItsTopProjects) {
    installGrid(40.0, 9, [](double, double) { return 0.0; });
    PlateauItem plateau = squarePlateau(15, 12, 10, 5, 1);
    plateau.props.colour = kRed;
    append(doc_->plateaus, plateau);
    AssemblingSink sink = renderTurned(6, 10.0);
    ASSERT_EQ(rendered_, 1);

    const Projected top[4] = {project(sink, {15, 12, 5}), project(sink, {25, 12, 5}),
                              project(sink, {25, 22, 5}), project(sink, {15, 22, 5})};
    const Projected ground[4] = {project(sink, {2, 2, 0}), project(sink, {38, 2, 0}),
                                 project(sink, {38, 38, 0}), project(sink, {2, 38, 0})};
    // Whether the pixel centre lies inside the convex quadrilateral, at
    // least `inset` pixels from each side.
    auto inside = [](const Projected q[4], double x, double y, double inset) {
        double turn = 0.0;
        for (int k = 0; k < 4; ++k) {
            const Projected& a = q[k];
            const Projected& b = q[(k + 1) % 4];
            const double side = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) /
                                std::hypot(b.x - a.x, b.y - a.y);
            if (k == 0) turn = side > 0 ? 1.0 : -1.0;
            if (side * turn < inset) return false;
        }
        return true;
    };
    // The picture box of the plateau with its walls, widened by 3 pixels.
    double left = 1e101, right = -1e101, upper = 1e101, lower = -1e101;
    for (double x : {15.0, 25.0})
        for (double y : {12.0, 22.0})
            for (double z : {0.0, 5.0}) {
                const Projected p = project(sink, {x, y, z});
                left = std::min(left, p.x - 3);
                right = std::max(right, p.x + 3);
                upper = std::min(upper, p.y - 3);
                lower = std::max(lower, p.y + 3);
            }
    auto nearPlateau = [&](double x, double y) { return x >= left && x <= right && y >= upper && y <= lower; };
    int red = 0, onTop = 0, grey = 0, onGround = 0;
    for (int y = 0; y < sink.height; ++y)
        for (int x = 0; x < sink.width; ++x) {
            const Rgb& c = sink.image[y][x];
            if (inside(top, x, y, 2.0)) {
                ++onTop;
                if (c[0] > c[1] && c[1] == c[2]) ++red;
            } else if (inside(ground, x, y, 2.0) && !nearPlateau(x, y)) {
                // The terrain away from the plateau and its walls.
                ++onGround;
                if (c[0] == c[1] && c[1] == c[2]) ++grey;
            }
        }
    EXPECT_GT(onTop, 1500);
    EXPECT_EQ(red, onTop) << "the plateau's top is red";
    EXPECT_GT(onGround, 10000);
    EXPECT_EQ(grey, onGround) << "the terrain is grey";
}

// The lines of the 3D mesh image of a 5 x 5 grid lie within a pixel of the
// grid's edges (and of the skirt's outline) as the test projects them, and
// the grid's edges are drawn along their length.
TEST_F(RenderOracleTest, MeshLinesLieWhereTheGridProjects) {
    installGrid(40.0, 5,
                [](double x, double y) { return 3.0 + 2.0 * std::sin(x / 10.0) + 1.5 * std::cos(y / 13.0); });
    AssemblingSink sink = renderTurned(3, 10.0);
    ASSERT_EQ(rendered_, 1);

    double box[6];
    ASSERT_TRUE(sceneExtent(box));
    std::vector<std::pair<Projected, Projected>> gridEdges, outline;
    for (int i = 0; i < n_; ++i)
        for (int j = 0; j + 1 < n_; ++j) {
            gridEdges.push_back({project(sink, node(i, j)), project(sink, node(i, j + 1))});
            gridEdges.push_back({project(sink, node(j, i)), project(sink, node(j + 1, i))});
        }
    // The skirt: its foot along the border and its upright corners.
    auto foot = [&](int c, int r) {
        const Point3D p = node(c, r);
        return project(sink, {p.x, p.y, box[2]});
    };
    const int last = n_ - 1;
    const int corners[4][2] = {{0, 0}, {last, 0}, {last, last}, {0, last}};
    for (int k = 0; k < 4; ++k) {
        const int* a = corners[k];
        const int* b = corners[(k + 1) % 4];
        outline.push_back({foot(a[0], a[1]), foot(b[0], b[1])});
        outline.push_back({foot(a[0], a[1]), project(sink, node(a[0], a[1]))});
    }
    auto nearest = [](const std::vector<std::pair<Projected, Projected>>& segments, double x, double y) {
        double best = 1e101;
        for (const auto& [a, b] : segments) best = std::min(best, distanceToSegment(x, y, a, b));
        return best;
    };
    std::vector<std::pair<int, int>> linePixels;
    for (int y = 0; y < sink.height; ++y)
        for (int x = 0; x < sink.width; ++x)
            if (sink.image[y][x][0] == kGrey) linePixels.push_back({x, y});
    ASSERT_GT(linePixels.size(), 1000u);
    int astray = 0;
    for (const auto& [x, y] : linePixels)
        if (std::min(nearest(gridEdges, x, y), nearest(outline, x, y)) > 1.0) ++astray;
    EXPECT_EQ(astray, 0) << "line pixels off every projected edge";
    // Every grid edge shows along its length: a line pixel within a pixel
    // of each point sampled at every pixel of it.
    int samples = 0, drawn = 0;
    for (const auto& [a, b] : gridEdges) {
        const int steps = static_cast<int>(std::hypot(b.x - a.x, b.y - a.y));
        for (int k = 1; k < steps; ++k) {
            const double x = a.x + (b.x - a.x) * k / steps, y = a.y + (b.y - a.y) * k / steps;
            ++samples;
            const bool found = std::any_of(linePixels.begin(), linePixels.end(), [&](const auto& p) {
                return std::hypot(p.first - x, p.second - y) <= 1.0;
            });
            if (found) ++drawn;
        }
    }
    EXPECT_GE(drawn, 0.98 * samples) << drawn << " of " << samples;
}

// The three images of one scene, bit for bit: a bumpy 60 x 60 grid with a
// plateau partly cut into it and one standing above it, seen at tilt 30 and
// azimuth 20, rendered as the shaded, the contour and the mesh view. The
// checksums are those this renderer has always made; a change to one
// changes the picture.
TEST_F(RenderOracleTest, TheThreeImagesOfABumpySiteKeepTheirPixels) {
    installGrid(100.0, 60, [](double x, double y) {
        return 20.0 + 6.0 * std::sin(x / 9.0) * std::cos(y / 7.0) + 3.0 * std::sin((x + 2 * y) / 17.0);
    });
    addPlateau(30.0, 25.0, 20.0, 21.0, 1, kRed);
    addPlateau(62.0, 60.0, 14.0, 32.0, 2, kRed);
    struct Case {
        int viewKind;
        std::uint64_t checksum;
    };
    const Case cases[] = {{6, 9858047519522809152u}, {5, 16881426030680636359u}, {3, 1204436303233655417u}};
    for (const Case& c : cases) {
        AssemblingSink sink = renderTurned(c.viewKind, 6.0);
        ASSERT_EQ(rendered_, 1) << c.viewKind;
        std::uint64_t sum = 1469598103934665603u;
        std::set<Rgb> colours;
        for (const std::vector<Rgb>& row : sink.image)
            for (const Rgb& pixel : row) {
                colours.insert(pixel);
                for (std::uint8_t k : pixel) sum = (sum ^ k) * 1099511628211u;
            }
        EXPECT_GE(colours.size(), 2u) << "view " << c.viewKind << " shows the scene";
        EXPECT_EQ(sum, c.checksum) << "view " << c.viewKind << ": " << sum;
    }
}

}  // namespace
