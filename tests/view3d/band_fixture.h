// A document and one band of the shaded renderer for the tests of its
// passes: a square site with a terrain grid, a sink that maps world units to
// pixels, the view set up from a given view matrix, and readers of the
// band's pixel records and fragment lists.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "database/document_fixture.h"
#include "desktop/messages.h"
#include "plateaus/plateau_rebuild.h"
#include "view3d/render_state.h"

// A sink that only carries the pixel mapping: world (u, v) lands at pixel
// ((u - originX) x scale, (originY - v) x scale).
class MappingSink : public RenderSink {
public:
    bool isReady() override { return true; }
    bool getSize(int& width, int& height) override {
        width = height = 0;
        return false;
    }
    bool wantsBand(int, int) override { return true; }
    bool takeBand(DibBitmap*, const desktop::Rect*) override { return true; }
};

class BandTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        renderState = RenderState{};
        drainKeys();
    }

    void TearDown() override {
        freeBandBuffers();
        renderState = RenderState{};
        drainKeys();
        DocumentTest::TearDown();
    }

    static void drainKeys() {
        desktop::MSG m;
        while (desktop::PeekMessage(&m, nullptr, 0, 0, desktop::PM_REMOVE)) {
        }
    }

    // A square site from (0, 0) to (size, size) whose terrain grid of nx x
    // ny points takes its heights from `height` (border values included).
    // The boundary outline lies `margin` outside the grid's square.
    void addSite(double size, int nx, int ny, const std::function<double(double, double)>& height,
                 double margin = 0.0) {
        BoundaryItem b;
        b.header.kind = Kind::SiteBoundary;
        b.header.state = 1;
        b.props.colour = 4;
        initBoundaryRecord(&b);
        const double lo = -margin, hi = size + margin;
        const Point3D corners[5] = {{lo, lo, 0}, {hi, lo, 0}, {hi, hi, 0}, {lo, hi, 0}, {lo, lo, 0}};
        for (int i = 0; i < 5; ++i) setBoundaryNode(&b, corners[i], i);
        b.gridBColumns = nx;
        b.gridBRows = ny;
        setHandleSize(b.gridBData, (nx + 2) * (ny + 2) * static_cast<int>(sizeof(double)));
        double* h = handleData<double>(b.gridBData);
        double low = 1e101, high = -1e101;
        const double dx = size / (nx - 1), dy = size / (ny - 1);
        for (int c = -1; c <= nx; ++c)
            for (int r = -1; r <= ny; ++r) {
                const double z = height(c * dx, r * dy);
                h[(c + 1) * (ny + 2) + (r + 1)] = z;
                if (c < 0 || c >= nx || r < 0 || r >= ny) continue;
                low = std::min(low, z);
                high = std::max(high, z);
            }
        b.extentMin = Point3D{0, 0, low};
        b.extentMax = Point3D{size, size, high};
        doc_->boundaryIndex = append(doc_->boundaries, b);
        doc_->minElevation = low;
        doc_->maxElevation = high;
        siteSize_ = size;
    }

    // A live plateau over the square (x0, y0) .. (x0 + size, y0 + size).
    int addPlateau(double x0, double y0, double size, double level, std::int32_t id, int colour = 6) {
        PlateauItem p = squarePlateau(x0, y0, size, level, id);
        p.header.state = 1;
        p.props.colour = colour;
        return append(doc_->plateaus, p);
    }

    // Looking straight down: u = x, v = y, nearer is higher.
    static constexpr double kTopView[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Looking from -y, 45 degrees down: walls facing -y show.
    static constexpr double kFrontView[9] = {
        1, 0, 0, 0, 0.7071067811865476, 0.7071067811865476, 0, -0.7071067811865476, 0.7071067811865476};

    // Where the projected site's top left corner lands, in pixels: off the
    // pixel centres, so that no vertex or shared edge of the test scenes
    // passes exactly through one (such a pixel would be covered by both
    // triangles of the edge).
    static constexpr double kPixelOffset = 0.3;

    // The view and one band of the whole image (width x height pixels),
    // `scale` pixels per world unit; the viewer direction and the light
    // follow tilt and azimuth as the renderer sets them up.
    void beginBand(const double matrix[9], int width, int height, double scale, double tilt) {
        sink_.originX = -kPixelOffset / scale;
        sink_.originY = 0.0;
        sink_.scaleX = scale;
        sink_.scaleY = scale;
        renderState.sink = &sink_;
        renderState.viewWidth = width;
        renderState.viewHeight = height;
        renderState.complexity = 400;
        renderState.bandTop = 0;
        renderState.bandBottom = height;
        renderState.rasterTop = 0;
        renderState.rasterEnd = height;
        renderState.progressTotal = 400;
        renderState.progressStep = 1;
        ViewTransforms& v = renderState.view;
        std::copy(matrix, matrix + 9, v.viewMatrix);
        v.tilt = tilt;
        v.azimuth = 0.0;
        v.originX = 0.0;
        v.originY = 0.0;
        computeLightDirection();
        computeDepthRange();
        computeLightPosition();
        invertViewMatrix();
        // The plane v = 0 would lie on the top edge of the image: move it
        // down so the whole site shows.
        sink_.originY = topOfView(matrix) + kPixelOffset / scale;
        allocBandBuffers(width, height);
    }

    // The largest v of the site box: the image's top row.
    double topOfView(const double m[9]) const {
        double top = -1e101;
        const double* box = renderState.view.sceneBox;
        for (double x : {box[0], box[3]})
            for (double y : {box[1], box[4]})
                for (double z : {box[2], box[5]}) top = std::max(top, m[3] * x + m[4] * y + m[5] * z);
        return top;
    }

    PixelRecord& pixel(int x, int y) { return renderState.band.pixels()[x + y * renderState.band.width]; }

    // The features (low 20 bits) and face numbers of a pixel's fragments,
    // from the head on.
    std::vector<std::int32_t> fragmentRefs(int x, int y) {
        std::vector<std::int32_t> refs;
        for (std::int32_t f = renderState.band.heads()[x + y * renderState.band.width]; f >= 0;
             f = renderState.band.store.at(f).next)
            refs.push_back(renderState.band.store.at(f).featureRef);
        return refs;
    }

    // Every reference that heads a fragment list somewhere in the band.
    std::set<std::int32_t> headRefs() {
        std::set<std::int32_t> refs;
        const int n = renderState.band.width * renderState.band.rows;
        for (int k = 0; k < n; ++k) {
            const std::int32_t f = renderState.band.heads()[k];
            if (f >= 0) refs.insert(renderState.band.store.at(f).featureRef);
        }
        return refs;
    }

    // The pixels whose record holds a feature of that kind.
    int pixelsOfKind(int kind) {
        int count = 0;
        const int n = renderState.band.width * renderState.band.rows;
        for (int k = 0; k < n; ++k) {
            const std::int32_t ref = renderState.band.pixels()[k].featureRef;
            if (ref >= 0 && ref != kEmptyPixelWord && sceneFeature(featureIndexOf(ref)).kind == kind) ++count;
        }
        return count;
    }

    static void postKey(unsigned key) {
        ASSERT_TRUE(desktop::PostMessage(nullptr, desktop::WM_KEYDOWN, key, 0));
    }

    MappingSink sink_;
    double siteSize_ = 0.0;
};
