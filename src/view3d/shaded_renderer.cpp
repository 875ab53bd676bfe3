#include "view3d/shaded_renderer.h"

#include <cmath>
#include <cstdint>

#include "database/document_record.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "plateaus/plateau_table.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "platform/log_stream.h"
#include "tools/input_wcontrol.h"
#include "view3d/feature_passes.h"
#include "view3d/pixel_resolve.h"
#include "view3d/render_state.h"
#include "view3d/terrain_cell_pass.h"
#include "view3d/view_buffers.h"

namespace {

// The view window's scroll bars, which the image leaves free.
constexpr int kScrollBarSize = 18;
// Pixels per band of a trivial scene at factor 1; the factor falls from 2
// towards 1 as the scene grows (1 / 1.02 per 20 units of complexity).
constexpr double kBandPixels = 80000.0;
constexpr double kBandShrink = 0.9803921568627451;

// The edge pass of a band tints the outlines of the features.
constexpr int kBandLineMode = kLineModeTintOutlines;

// The image a sink receives when the renderer made it for that sink.
DibBitmap* sinkImage = nullptr;

int backgroundIndex() {
    DocumentPaper* paper = documentPaper(currentDocument);
    return paper ? paper->view3D : 0;
}

std::uint32_t backgroundColourWord() {
    const std::uint8_t* rgb = renderState.backgroundRGB;
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
}

// The byte of a target's pixel, or null outside the target. Rows are stored
// bottom-up.
std::uint8_t* targetPixel(const DibBitmap* target, int x, int imageRow) {
    if (!target || x < 0 || x >= target->width) return nullptr;
    std::uint8_t* row = target->rowBits(targetRowOf(imageRow));
    return row ? row + static_cast<std::ptrdiff_t>(x) * (target->bitDepth / 8) : nullptr;
}

// Clears the background bit of an image pixel (only without a sink, whose
// masks cover the whole image).
void clearMaskBit(BitPlane* mask, int x, int imageRow) {
    if (!mask || !mask->bits || renderState.sink) return;
    if (x < 0 || x >= mask->width || imageRow < 0 || imageRow >= mask->height) return;
    mask->clearBit(x, imageRow);
}

// ---------------------------------------------------------------------------
// The band loop

// Rows of band i and the rows its passes rasterise: one more on each side
// where the image has one, so the edge pass can compare across the band's
// border.
void setBandRows(int band, int rowsPerBand) {
    RenderState& s = renderState;
    bandRowsOf(band, rowsPerBand, s.viewHeight, s.bandTop, s.bandBottom);
    s.rasterTop = s.bandTop > 0 ? s.bandTop - 1 : 0;
    s.rasterEnd = s.bandBottom < s.viewHeight ? s.bandBottom + 1 : s.viewHeight;
}

// The passes of one band in their order; the first result other than 1 ends
// the band.
int renderBandPasses() {
    RenderState& s = renderState;
    int result = checkCancel(s.progressTotal, s.progressBase + s.progressStep);
    if (result != 1) return result;
    result = renderFeatureVolumes();
    if (result != 1) return result;
    result = renderTerrainCells();
    if (result != 1) return result;
    result = renderSlopeSurfaces();
    if (result != 1) return result;
    trimCrossedLists();
    resolvePixels();
    if (sceneShowOptions().blockModels) renderBlockModels();
    return renderEdgesAndColour(kBandLineMode, true);
}

// The image handed to a sink: the mesh image if rendered, else the contour
// image, else the shaded one.
DibBitmap* firstTarget() {
    RenderState& s = renderState;
    if (s.meshTarget) return s.meshTarget;
    return s.contourTarget ? s.contourTarget : s.shadedTarget;
}

// The band buffers are counted in 32 bits: a band of a view too wide for
// them is not rendered.
bool bandBuffersFit(int rowsPerBand) {
    const std::int64_t pixels = static_cast<std::int64_t>(renderState.viewWidth) * (rowsPerBand + 2);
    return pixels * static_cast<std::int64_t>(sizeof(PixelRecord)) <= INT32_MAX;
}

int renderBands() {
    RenderState& s = renderState;
    const int rowsPerBand = rowsPerBandFor(s.complexity, s.viewWidth);
    if (!bandBuffersFit(rowsPerBand)) return kRenderFailed;
    const int bands = bandCountFor(s.viewHeight, rowsPerBand);
    s.progressTotal = countSinkBands(bands, rowsPerBand) * s.complexity;
    int processed = 0;
    for (int band = 0; band < bands; ++band) {
        setBandRows(band, rowsPerBand);
        if (s.sink) {
            if (!s.sink->wantsBand(s.bandTop, s.bandBottom)) continue;
            if (!resizeRenderTargets(s.viewWidth, s.bandBottom - s.bandTop)) return kRenderFailed;
        }
        s.progressStep = 1;
        s.progressBase = processed * s.complexity;
        ++processed;
        // Each band takes the buffers of the band before again.
        allocBandBuffers(s.viewWidth, s.rasterEnd - s.rasterTop);
        const int result = renderBandPasses();
        if (result != 1) {
            fillRenderTargetsWithBackground();
            return result;
        }
        if (s.sink) {
            const desktop::Rect rows{0, s.bandTop, s.viewWidth, s.bandBottom};
            if (!s.sink->takeBand(firstTarget(), &rows)) return kRenderFailed;
        }
    }
    return kRenderComplete;
}

// The bands, their buffers freed at the end whatever the outcome.
int renderBandsAndFreeBuffers() {
    const int result = renderBands();
    freeBandBuffers();
    return result;
}

// A scene whose terrain heights or view angles are no numbers would give a
// garbage image: it is refused, and the reason goes to the log.
bool sceneIsDrawable() {
    const DocumentRecord* doc = currentDocument;
    const char* reason = nullptr;
    if (!terrainHeightsFinite())
        reason = "render3d: the terrain height grid holds a height that is no number\n";
    else if (!std::isfinite(doc->tilt) || !std::isfinite(doc->azimuth) || !std::isfinite(doc->spin))
        reason = "render3d: the view angles are no numbers\n";
    if (!reason) return true;
    globalLogStream().putString(reason);
    return false;
}

// Starts a run: every value of the renderer state that a run sets.
void resetRenderState(RenderSink* sink) {
    RenderState& s = renderState;
    s.sink = sink;
    s.viewWidth = s.viewHeight = 0;
    s.complexity = 0;
    s.bandTop = s.bandBottom = s.rasterTop = s.rasterEnd = 0;
    s.meshTarget = s.contourTarget = s.shadedTarget = nullptr;
    s.meshMask = s.contourMask = s.shadedMask = nullptr;
    s.progressTotal = s.progressBase = s.progressStep = 0;
    s.terrainGrid.reset();
    std::uint8_t rgb[3] = {0, 0, 0};
    lookupPaletteRGB(backgroundIndex(), rgb[0], rgb[1], rgb[2]);
    for (int k = 0; k < 3; ++k) s.backgroundRGB[k] = rgb[k];
}

}  // namespace

// ---------------------------------------------------------------------------

int computeSceneComplexity() {
    int slopedPlateaus = 0, roads = 0, slopedRoads = 0, paths = 0, outlines = 0;
    for (int i = 0, n = plateauCount(); i < n; ++i) {
        const PlateauItem* p = plateauRecordAt(i);
        if (p && p->header.state > 0 && p->makeSlopes) ++slopedPlateaus;
    }
    for (int i = 0, n = roadCount(); i < n; ++i) {
        const RoadItem* r = roadRecordAt(i);
        if (!r || r->header.state <= 0) continue;
        ++roads;
        if (r->makeSlopes) ++slopedRoads;
    }
    for (int i = 0, n = pathCount(); i < n; ++i) {
        const PathItem* w = pathRecordAt(i);
        if (w && w->header.state > 0) ++paths;
    }
    for (int i = 0, n = plateauRecordCount(); i < n; ++i)
        outlines += plateauSectionCount(i) + plateauOutlineCount(i);
    int c = (slopedRoads + (roads + paths + outlines) * 2 + slopedPlateaus) * 2 + 3;
    c = c / 5 > 0 ? c + c / 5 : c + 1;
    return c * 4;
}

int rowsPerBandFor(int complexity, int viewWidth) {
    if (viewWidth < 1) return 1;
    const double rows = (1.0 + std::pow(kBandShrink, complexity * 0.05)) * kBandPixels / viewWidth;
    // A band narrower than one row would never end the loop.
    return rows >= 1.0 ? static_cast<int>(rows) : 1;
}

int bandCountFor(int viewHeight, int rowsPerBand) {
    if (viewHeight < 1 || rowsPerBand < 1) return 0;
    return (viewHeight + rowsPerBand - 1) / rowsPerBand;
}

void bandRowsOf(int band, int rowsPerBand, int viewHeight, int& top, int& bottom) {
    top = band * rowsPerBand;
    bottom = top + rowsPerBand < viewHeight ? top + rowsPerBand : viewHeight;
}

int countSinkBands(int bandCount, int rowsPerBand) {
    RenderSink* sink = renderState.sink;
    if (!sink) return bandCount;
    int wanted = 0;
    for (int band = 0; band < bandCount; ++band) {
        int top = 0, bottom = 0;
        bandRowsOf(band, rowsPerBand, renderState.viewHeight, top, bottom);
        if (sink->wantsBand(top, bottom)) ++wanted;
    }
    return wanted;
}

bool getRenderViewSize() {
    RenderState& s = renderState;
    int width = 0, height = 0;
    if (s.sink) {
        if (!s.sink->getSize(width, height)) return false;
    } else {
        desktop::Rect r;
        desktop::HWND window = currentDrawWindow();
        if (!window || !desktop::GetClientRect(window, &r)) return false;
        width = r.width() - kScrollBarSize;
        height = r.height() - kScrollBarSize;
    }
    if (width < 1 || height < 1) return false;
    s.viewWidth = width;
    s.viewHeight = height;
    return true;
}

bool selectRenderTargets() {
    RenderState& s = renderState;
    DocumentRecord* doc = currentDocument;
    if (!s.sink) {
        View3DBuffers& buffers = doc->view3D;
        s.meshTarget = &buffers.mesh;
        s.contourTarget = &buffers.contour;
        s.shadedTarget = &buffers.shaded;
        s.meshMask = buffers.meshMask.get();
        s.contourMask = buffers.contourMask.get();
        s.shadedMask = buffers.shadedMask.get();
        // A mask too large to be made leaves the render without its images.
        bool made = true;
        for (BitPlane* mask : {s.meshMask, s.contourMask, s.shadedMask})
            if (mask && !mask->create(s.viewWidth, s.viewHeight)) made = false;
        return made;
    }
    int depth = 8;
    DibBitmap** target = nullptr;
    switch (doc->viewKind) {
    case kMeshView:
        target = &s.meshTarget;
        break;
    case kContourView:
        target = &s.contourTarget;
        break;
    case kShadingView:
        target = &s.shadedTarget;
        depth = 32;
        break;
    default:
        return false;
    }
    sinkImage = new DibBitmap;
    sinkImage->create(1, 1, depth);
    *target = sinkImage;
    return true;
}

bool resizeRenderTargets(int width, int height) {
    RenderState& s = renderState;
    bool made = true;
    for (DibBitmap* target : {s.meshTarget, s.contourTarget}) {
        if (!target) continue;
        target->destroy();
        made = target->create(width, height, 8) && made;
    }
    if (s.shadedTarget) {
        s.shadedTarget->destroy();
        made = s.shadedTarget->create(width, height, 32) && made;
    }
    fillRenderTargetsWithBackground();
    return made;
}

void fillRenderTargetsWithBackground() {
    RenderState& s = renderState;
    for (DibBitmap* target : {s.meshTarget, s.contourTarget})
        if (target && target->bits) target->fill(static_cast<std::uint32_t>(backgroundIndex()));
    if (s.shadedTarget && s.shadedTarget->bits) s.shadedTarget->fill(backgroundColourWord());
}

void releaseRenderTargets() {
    RenderState& s = renderState;
    if (!s.sink) {
        for (BitPlane* mask : {s.meshMask, s.contourMask, s.shadedMask})
            if (mask) mask->release();
    } else if (sinkImage) {
        sinkImage->destroy();
        delete sinkImage;
        sinkImage = nullptr;
    }
    s.meshTarget = s.contourTarget = s.shadedTarget = nullptr;
    s.meshMask = s.contourMask = s.shadedMask = nullptr;
}

int render3d(RenderSink* sink) {
    if (!currentDocument) return kRenderFailed;
    RenderState& s = renderState;
    resetRenderState(sink);
    inputBarBeginProgress();
    s.complexity = computeSceneComplexity();
    int result = kRenderFailed;
    if (getRenderViewSize()) {
        prepareViewTransforms();
        // Images that cannot be made (a view too large for them) are not
        // rendered into; an undrawable scene leaves them with the plain
        // background.
        if (selectRenderTargets() && (sink || resizeRenderTargets(s.viewWidth, s.viewHeight)))
            result = sceneIsDrawable() ? renderBandsAndFreeBuffers() : kRenderFailed;
    }
    inputBarEndProgress();
    if (!sink) {
        if (result == kRenderComplete && s.shadedTarget) s.shadedTarget->ditherToScreen(backgroundIndex());
        set3DViewValid(result == kRenderComplete ? kView3DValid : kView3DInvalid);
    }
    releaseRenderTargets();
    s.terrainGrid.reset();
    s.sink = nullptr;
    return result;
}

// ---------------------------------------------------------------------------

void putTargetIndex(DibBitmap* target, BitPlane* mask, int x, int imageRow, std::uint8_t index) {
    if (!target || target->bitDepth != 8) return;
    std::uint8_t* pixel = targetPixel(target, x, imageRow);
    if (!pixel) return;
    *pixel = index;
    clearMaskBit(mask, x, imageRow);
}

void putTargetRgb(DibBitmap* target, BitPlane* mask, int x, int imageRow, const std::uint8_t rgb[3]) {
    if (!target || target->bitDepth != 32) return;
    std::uint8_t* pixel = targetPixel(target, x, imageRow);
    if (!pixel) return;
    pixel[0] = rgb[2];
    pixel[1] = rgb[1];
    pixel[2] = rgb[0];
    clearMaskBit(mask, x, imageRow);
}

void clearTargetMaskBit(BitPlane* mask, int x, int imageRow) { clearMaskBit(mask, x, imageRow); }

bool targetRgbAt(const DibBitmap* target, int x, int imageRow, std::uint8_t rgb[3]) {
    if (!target || target->bitDepth != 32) return false;
    const std::uint8_t* pixel = targetPixel(target, x, imageRow);
    if (!pixel) return false;
    rgb[0] = pixel[2];
    rgb[1] = pixel[1];
    rgb[2] = pixel[0];
    return true;
}
