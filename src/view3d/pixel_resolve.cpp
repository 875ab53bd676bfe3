#include "view3d/pixel_resolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "contours/contour_set.h"
#include "database/site_boundary.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "view3d/render_state.h"
#include "view3d/scene_features.h"
#include "view3d/shaded_renderer.h"
#include "view3d/terrain_cell_pass.h"
#include "view3d/view_buffers.h"

DDynArray<EdgePairEntry> edgePairCache;

namespace {

// The edge-pair cache is sized for 100 pairs at the start of a pass and
// grows by 50.
constexpr int kEdgePairCacheStart = 100;
constexpr int kEdgePairCacheStep = 50;

// Face numbers sit above the 20 bits of the feature index: a reference at or
// above this carries a wall or face number.
constexpr std::int32_t kFirstFaceRef = 1 << 20;
constexpr int kBlockModelKind = 24;
constexpr double kCollinearTolerance = 1e-8;

// The values the pass reads again and again, set up once per band.
struct EdgePass {
    int lineColour = 1;
    int contourInterval = 0;  // hundredths; 0: no contour lines
    // The terrain grid's origin and steps for the grid lines on slope
    // surfaces; no grid lines without a grid.
    bool hasGrid = false;
    double gridX0 = 0.0, gridY0 = 0.0, gridStepX = 1.0, gridStepY = 1.0;
    // While the pass walks the pixels: per feature its surface kind
    // (surfaceKindOf), kept apart from the records so that the walk, which
    // asks four times a pixel, reads a small array instead of the records.
    std::vector<std::int32_t> surfaceKinds;
    // And per pixel of the raster rows its surface kind and, on a surface
    // with contour lines, its contour band: each pixel is in up to four
    // pairs, and its elevation may have to be derived from its depth.
    std::vector<std::int8_t> pixelKinds;
    std::vector<std::int32_t> pixelBands;
};
EdgePass pass;

PixelRecord& pixelAt(int p) { return renderState.band.pixels()[p]; }
int columnOf(int p) { return p % renderState.viewWidth; }
int imageRowOf(int p) { return renderState.rasterTop + p / renderState.viewWidth; }
bool rowInBand(int imageRow) { return imageRow >= renderState.bandTop && imageRow < renderState.bandBottom; }

// The feature a pixel shows, or -1.
int featureOfPixel(int p) {
    const std::int32_t ref = pixelAt(p).featureRef;
    if (ref < 0) return -1;
    const int f = featureIndexOf(ref);
    return f < sceneFeatureCount() ? f : -1;
}

// The kind that counts for the contour and grid lines: terrain and slope
// surfaces, 0 for everything else.
int surfaceKindOfFeature(int f) {
    const int kind = sceneFeature(f).kind;
    return kind == kSceneTerrainKind || kind == kSceneSlopeFaceKind ? kind : 0;
}

int surfaceKindOf(int p) {
    const int f = featureOfPixel(p);
    if (f < 0) return 0;
    if (static_cast<std::size_t>(f) < pass.surfaceKinds.size())
        return pass.surfaceKinds[static_cast<std::size_t>(f)];
    return surfaceKindOfFeature(f);
}

// The surface kinds of the band's features for the walk of the pass.
void noteSurfaceKinds() {
    const int count = sceneFeatureCount();
    pass.surfaceKinds.resize(static_cast<std::size_t>(count));
    for (int f = 0; f < count; ++f) pass.surfaceKinds[static_cast<std::size_t>(f)] = surfaceKindOfFeature(f);
}

int rasterPixelCount() { return renderState.viewWidth * (renderState.rasterEnd - renderState.rasterTop); }

// ---------------------------------------------------------------------------
// Resolve

// The last fragment of the pixel's list when it is visible there: an opaque
// top, or a volume face that a surface crossed; null otherwise.
const Fragment* visibleFragment(int p) {
    std::int32_t f = renderState.band.heads()[p];
    if (f < 0) return nullptr;
    FragmentStore& store = renderState.band.store;
    const Fragment* last = &store.at(f);
    while (last->next >= 0) last = &store.at(last->next);
    const bool opaqueTop = featureIndexOf(last->featureRef) < renderState.features.firstOwnFeature;
    return opaqueTop || (last->flags & FragmentFlag::ListEnd) ? last : nullptr;
}

// Whether the fragment is a feature's top at the very depth of the terrain
// the pixel shows: a top lying on the ground (a crossing plateau level with
// the roads) covers the ground there instead of losing the tie to it.
bool topOnTheGround(const Fragment& fragment, const PixelRecord& pixel) {
    if (featureIndexOf(fragment.featureRef) >= renderState.features.firstOwnFeature || pixel.featureRef < 0)
        return false;
    const int f = featureIndexOf(pixel.featureRef);
    return f < sceneFeatureCount() && sceneFeature(f).kind == kSceneTerrainKind;
}

// The feature whose ramp colours a resolved fragment: an opaque top its own
// for its top face and the site boundary's for its walls; slope faces the
// terrain skirt's, every other volume face the site boundary's.
int rampFeatureOf(std::int32_t ref, int skirtFeature) {
    const int f = featureIndexOf(ref);
    const int boundary = renderState.features.firstOwnFeature;
    if (f < boundary) return faceNumberOf(ref) == 0 ? f : boundary;
    if (f < sceneFeatureCount() && sceneFeature(f).kind == kSceneSlopeFaceKind) {
        // The lid of a slope volume stands for the feature's top and has
        // the feature's ramp; the slope faces share the terrain's.
        if (faceNumberOf(ref) == 0 && sceneFeature(f).topFeature == f) return f;
        if (skirtFeature >= 0) return skirtFeature;
    }
    return boundary;
}

// ---------------------------------------------------------------------------
// Outline side of two references

// Whether face b's segment lies on the line through face a's segment, both
// faces being segments between consecutive points of their features.
bool facesCollinear(std::int32_t a, std::int32_t b) {
    auto segment = [](std::int32_t ref, Point3D& s, Point3D& e) {
        const int f = featureIndexOf(ref), face = faceNumberOf(ref);
        if (f >= sceneFeatureCount()) return false;
        const SceneFeature& feature = sceneFeature(f);
        if (!feature.points || face < 1 || face >= feature.pointCount) return false;
        const Point3D* pts = handleData<Point3D>(feature.points);
        s = pts[face - 1];
        e = pts[face];
        return true;
    };
    Point3D a0, a1, b0, b1;
    if (!segment(a, a0, a1) || !segment(b, b0, b1)) return false;
    const double dx = a1.x - a0.x, dy = a1.y - a0.y;
    const double length = std::hypot(dx, dy);
    if (length < kCollinearTolerance) return false;
    auto offLine = [&](const Point3D& q) {
        return std::fabs(dx * (q.y - a0.y) - dy * (q.x - a0.x)) / length > kCollinearTolerance;
    };
    return !offLine(b0) && !offLine(b1);
}

bool isBlockModelRef(std::int32_t ref) {
    const int f = featureIndexOf(ref);
    return f < sceneFeatureCount() && sceneFeature(f).kind == kBlockModelKind;
}

// ---------------------------------------------------------------------------
// Writing the images

void drawLine(DibBitmap* target, BitPlane* mask, int p) {
    const int row = imageRowOf(p);
    if (!rowInBand(row)) return;
    putTargetIndex(target, mask, columnOf(p), row, static_cast<std::uint8_t>(pass.lineColour));
}

void tintPixel(std::uint32_t* colourBuffer, int p) {
    const int row = imageRowOf(p);
    if (!colourBuffer || !rowInBand(row)) return;
    tintEdgePixel(columnOf(p), row - renderState.bandTop, colourBuffer);
}

// Draws what classifyPixelPair found for the pair into the images.
void drawPair(int p, int q, int flags, std::uint32_t* colourBuffer) {
    using namespace PixelPairFlag;
    RenderState& s = renderState;
    if (flags & MeshFirst)
        drawLine(s.meshTarget, s.meshMask, p);
    else if (flags & MeshSecond)
        drawLine(s.meshTarget, s.meshMask, q);
    if (flags & ContourFirst)
        drawLine(s.contourTarget, s.contourMask, p);
    else if (flags & ContourSecond)
        drawLine(s.contourTarget, s.contourMask, q);
    if (flags & TintFirst)
        tintPixel(colourBuffer, p);
    else if (flags & TintSecond)
        tintPixel(colourBuffer, q);
}

// ---------------------------------------------------------------------------
// Set-up and progress

void setUpEdgePass() {
    // The arrays keep their memory from band to band.
    std::vector<std::int32_t> surfaceKinds = std::move(pass.surfaceKinds);
    std::vector<std::int8_t> pixelKinds = std::move(pass.pixelKinds);
    std::vector<std::int32_t> pixelBands = std::move(pass.pixelBands);
    pass = EdgePass{};
    pass.surfaceKinds = std::move(surfaceKinds);
    pass.pixelKinds = std::move(pixelKinds);
    pass.pixelBands = std::move(pixelBands);
    pass.lineColour = getModelColour();
    const double interval = std::trunc(100.0 * contourInterval());
    // A contour interval below a hundredth draws no contour lines (the band
    // of an elevation would divide by zero).
    pass.contourInterval = interval >= 1.0 && interval < 2147483647.0 ? static_cast<int>(interval) : 0;
    std::int32_t columns = 0, rows = 0;
    double box[6];
    if (terrainHeightGrid(columns, rows) && columns >= 2 && rows >= 2 && sceneExtent(box)) {
        pass.gridX0 = box[0];
        pass.gridY0 = box[1];
        pass.gridStepX = (box[3] - box[0]) / (columns - 1);
        pass.gridStepY = (box[4] - box[1]) / (rows - 1);
        pass.hasGrid = pass.gridStepX > 0.0 && pass.gridStepY > 0.0;
    }
}

// Polls the cancel every time the running product of the counter and the
// rate passes a whole number, advancing the pass's progress by one.
struct ProgressTicker {
    double rate = 0.0;
    int poll(int i) {
        const double t = i * rate;
        if (t - std::floor(t) >= rate) return 1;
        RenderState& s = renderState;
        const int answer = checkCancel(s.progressTotal, s.progressBase + s.progressStep);
        ++s.progressStep;
        return answer;
    }
};

int clampToInt(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int>(v);
}

// The pixel's elevation in hundredths, derived from its depth when the pass
// that drew it did not keep one.
int elevationOf(int p) {
    const PixelRecord& r = pixelAt(p);
    if (r.elevation <= kEmptyPixelWord - 1) return r.elevation;
    return clampToInt(std::trunc(100.0 * unprojectPixel(columnOf(p), imageRowOf(p), r.depth).z));
}

// The contour band of a surface pixel.
int contourBandOfPixel(int p) { return contourBandOf(elevationOf(p), pass.contourInterval); }

// The surface kind and contour band of every pixel of the raster rows, for
// the walks (the bands only with contour lines).
void notePixelKinds() {
    const int count = rasterPixelCount();
    pass.pixelKinds.resize(static_cast<std::size_t>(count));
    if (pass.contourInterval > 0) pass.pixelBands.resize(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p) {
        const int kind = surfaceKindOf(p);
        pass.pixelKinds[static_cast<std::size_t>(p)] = static_cast<std::int8_t>(kind);
        if (kind != 0 && pass.contourInterval > 0)
            pass.pixelBands[static_cast<std::size_t>(p)] = contourBandOfPixel(p);
    }
}

// The horizontal and the vertical walk over the pairs of neighbours; each
// returns the answer of a cancel poll that was not 1, else 1.
int walkHorizontalPairs(int lineMode, std::uint32_t* colourBuffer, int n) {
    RenderState& s = renderState;
    const int rows = s.rasterEnd - s.rasterTop;
    ProgressTicker ticker{rows > 0 ? static_cast<double>(n) / rows : 0.0};
    for (int r = 0; r < rows; ++r) {
        const int rowStart = r * s.viewWidth;
        for (int j = 1; j <= s.viewWidth - 2; ++j) {
            const int p = rowStart + j - 1, q = rowStart + j;
            drawPair(p, q, classifyPixelPair(p, q, lineMode), colourBuffer);
        }
        const int answer = ticker.poll(r);
        if (answer != 1) return answer;
    }
    return 1;
}

int walkVerticalPairs(int lineMode, std::uint32_t* colourBuffer, int n) {
    RenderState& s = renderState;
    const int rows = s.rasterEnd - s.rasterTop;
    s.progressStep = s.complexity - n;
    ProgressTicker ticker{s.viewWidth > 1 ? static_cast<double>(n) / (s.viewWidth - 1) : 0.0};
    for (int i = 0; i <= s.viewWidth - 2; ++i) {
        for (int j = 1; j < rows; ++j) {
            const int p = i + (j - 1) * s.viewWidth, q = i + j * s.viewWidth;
            drawPair(p, q, classifyPixelPair(p, q, lineMode), colourBuffer);
        }
        const int answer = ticker.poll(i);
        if (answer != 1) return answer;
    }
    return 1;
}

// Puts every tint of the colour buffer into the shaded image.
void applyColourBuffer(const std::uint32_t* colourBuffer) {
    RenderState& s = renderState;
    const int rows = s.bandBottom - s.bandTop;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < s.viewWidth; ++x) {
            const std::uint32_t c = colourBuffer[static_cast<std::size_t>(y) * s.viewWidth + x];
            if (c == kNoTint) continue;
            const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                         static_cast<std::uint8_t>(c >> 16)};
            putTargetRgb(s.shadedTarget, s.shadedMask, x, s.bandTop + y, rgb);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------

void resolvePixels() {
    RenderState& s = renderState;
    const int skirt = terrainSkirtFeature;
    const int count = s.viewWidth * (s.rasterEnd - s.rasterTop);
    for (int p = 0; p < count; ++p) {
        PixelRecord& pixel = pixelAt(p);
        const Fragment* fragment = visibleFragment(p);
        if (!fragment) {
            if (pixel.depth == kEmptyPixelWord) {
                pixel.elevation = kEmptyPixelWord;
                pixel.featureRef = -1;
            }
            continue;
        }
        const std::int32_t depth = std::abs(fragment->depth);
        if (depth > pixel.depth || (depth == pixel.depth && !topOnTheGround(*fragment, pixel))) continue;
        pixel.depth = depth;
        pixel.elevation = kEmptyPixelWord;
        pixel.featureRef = fragment->featureRef;
        const int rampFeature = rampFeatureOf(fragment->featureRef, skirt);
        const int row = imageRowOf(p);
        if (rampFeature >= sceneFeatureCount() || !rowInBand(row)) continue;
        putTargetRgb(s.shadedTarget, s.shadedMask, columnOf(p), row,
                     featureRampEntry(rampFeature, fragment->intensity));
    }
}

int featureEdgeSide(std::int32_t a, std::int32_t b) {
    if (a == b) return 0;
    if (a >= kFirstFaceRef && b >= kFirstFaceRef && !isBlockModelRef(a) && !isBlockModelRef(b)) {
        const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
        EdgePairEntry pair{lo, hi, 0};
        const std::int32_t known = edgePairCache.find(pair);
        if (known >= 0) {
            pair = *edgePairCache.elementAt(known);
        } else {
            pair.collinear = facesCollinear(a, b) ? 1 : 0;
            edgePairCache.append(pair);
        }
        if (pair.collinear) return 0;
    }
    return b < a ? 1 : 8;
}

int classifyPixelPair(int p, int q, int lineMode) {
    using namespace PixelPairFlag;
    // Within the pass the pixels' kinds and bands were noted once.
    const bool noted = pass.pixelKinds.size() == static_cast<std::size_t>(rasterPixelCount());
    const int kindP = noted ? pass.pixelKinds[static_cast<std::size_t>(p)] : surfaceKindOf(p);
    const int kindQ = noted ? pass.pixelKinds[static_cast<std::size_t>(q)] : surfaceKindOf(q);
    const bool bothSurfaces = kindP != 0 && kindQ != 0;
    int flags = 0;
    if (bothSurfaces && pass.contourInterval > 0) {
        const int bandP = noted ? pass.pixelBands[static_cast<std::size_t>(p)] : contourBandOfPixel(p);
        const int bandQ = noted ? pass.pixelBands[static_cast<std::size_t>(q)] : contourBandOfPixel(q);
        if (bandP > bandQ) flags |= ContourFirst;
        if (bandQ > bandP) flags |= ContourSecond;
    }
    if (kindP == kSceneSlopeFaceKind && kindQ == kSceneSlopeFaceKind && pass.hasGrid) {
        const Point2D wp = unprojectPixelXY(columnOf(p), imageRowOf(p), pixelAt(p).depth);
        const Point2D wq = unprojectPixelXY(columnOf(q), imageRowOf(q), pixelAt(q).depth);
        const double pxg = (wp.x - pass.gridX0) / pass.gridStepX, qxg = (wq.x - pass.gridX0) / pass.gridStepX;
        const double pyg = (wp.y - pass.gridY0) / pass.gridStepY, qyg = (wq.y - pass.gridY0) / pass.gridStepY;
        if (std::ceil(pxg) != std::ceil(qxg)) flags |= pxg > qxg ? MeshFirst : MeshSecond;
        if (std::ceil(pyg) != std::ceil(qyg)) flags |= pyg > qyg ? MeshFirst : MeshSecond;
    }
    const int side = featureEdgeSide(pixelAt(p).featureRef, pixelAt(q).featureRef);
    if (side == 0) return flags;
    flags |= side;  // the mesh line
    if (!bothSurfaces) {
        flags |= side * 2;
        if (lineMode == kLineModeTintOutlines || lineMode == kLineModeTintSurfaces) flags |= side * 4;
    } else if (lineMode == kLineModeTintSurfaces &&
               !(kindP == kSceneTerrainKind && kindQ == kSceneTerrainKind)) {
        flags |= side * 4;
    }
    return flags;
}

void edgeTint(int colourIndex, const std::uint8_t pixel[3], std::uint8_t out[3]) {
    if (colourIndex < 0 || colourIndex > 99) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    double base[3], dark[3], bright[3];
    normalizeToMidLightness(pixel, base);
    for (int k = 0; k < 3; ++k) {
        dark[k] = base[k] * 0.004;
        bright[k] = (255.0 - base[k]) * 0.004;
    }
    std::uint8_t feature[3] = {0, 0, 0};
    lookupPaletteRGB(colourIndex, feature[0], feature[1], feature[2]);
    const bool lightFeature = colourLightness(feature) > 127;
    const int pixelLightness = colourLightness(pixel) - 128;
    // How many steps the pixel lies from the base, towards white for a light
    // feature colour and towards black for a dark one; the edge then goes
    // 150 steps from the base, less those already taken.
    const double* steps = lightFeature ? bright : dark;
    double start[3] = {base[0], base[1], base[2]};
    int taken = 0;
    if (lightFeature ? pixelLightness < 0 : pixelLightness > 0) {
        for (int k = 0; k < 3; ++k) start[k] = pixel[k];
    } else {
        const double widest = std::max({steps[0], steps[1], steps[2]});
        if (widest > 1e-8) {
            const int k = steps[0] == widest ? 0 : steps[1] == widest ? 1 : 2;
            const double away = lightFeature ? pixel[k] - base[k] : base[k] - pixel[k];
            taken = static_cast<int>(away / widest + 0.5);
        }
    }
    const int v = 150 - taken;
    for (int k = 0; k < 3; ++k) {
        if (v > 0)
            out[k] = static_cast<std::uint8_t>(std::min(255, static_cast<int>(start[k] + v * bright[k] + 0.5)));
        else
            out[k] = static_cast<std::uint8_t>(std::max(0, static_cast<int>(start[k] + v * dark[k] + 0.5)));
    }
}

void tintEdgePixel(int x, int y, std::uint32_t* colourBuffer) {
    RenderState& s = renderState;
    std::uint8_t current[3];
    if (!targetRgbAt(s.shadedTarget, x, s.bandTop + y, current)) return;
    const int p = x + (s.bandTop + y - s.rasterTop) * s.viewWidth;
    const int f = featureOfPixel(p);
    const int colour = f >= 0 ? sceneFeature(f).colour : 1;
    std::uint8_t tint[3];
    edgeTint(colour, current, tint);
    colourBuffer[static_cast<std::size_t>(y) * s.viewWidth + x] = tint[0] |
                                                                  static_cast<std::uint32_t>(tint[1]) << 8 |
                                                                  static_cast<std::uint32_t>(tint[2]) << 16;
}

int renderEdgesAndColour(int lineMode, bool withColourBuffer) {
    RenderState& s = renderState;
    setUpEdgePass();
    edgePairCache.setLimit(kEdgePairCacheStart, kEdgePairCacheStep);
    edgePairCache.setCount(0);
    // One colour buffer serves every band of a render.
    static std::vector<std::uint32_t> colours;
    std::uint32_t* colourBuffer = nullptr;
    if (withColourBuffer && s.shadedTarget) {
        colours.assign(static_cast<std::size_t>(s.bandBottom - s.bandTop) * s.viewWidth, kNoTint);
        colourBuffer = colours.data();
    }
    const int n = (s.complexity - s.progressStep) / 2;
    noteSurfaceKinds();
    notePixelKinds();
    int answer = walkHorizontalPairs(lineMode, colourBuffer, n);
    if (answer == 1) answer = walkVerticalPairs(lineMode, colourBuffer, n);
    // Cleared (their memory kept): classifyPixelPair outside a pass works
    // from the records.
    pass.surfaceKinds.clear();
    pass.pixelKinds.clear();
    pass.pixelBands.clear();
    edgePairCache.setCount(0);
    edgePairCache.release();
    if (answer == 1 && colourBuffer) applyColourBuffer(colourBuffer);
    return answer;
}
