#pragma once
// The last steps of a band of the shaded 3D renderer: every pixel is settled
// from its fragment list, then neighbouring pixels are compared to draw the
// lines of the two 8-bit views and the tinted edges of the shaded view.
//
// The 3D mesh image gets the terrain grid and the outlines of every feature
// as lines, the 3D contour image contour lines at the document's contour
// interval together with the feature outlines, and the shaded image the
// outlines as edges tinted from the feature's colour. Lines are drawn in the
// document's 3D model colour. All functions work on the renderer state of
// the current band (render_state.h); pixels are addressed by their index in
// the band's buffers (column + (row - rasterTop) x viewWidth).
#include <cstdint>

#include "platform/containers.h"

// What classifyPixelPair finds for a pair of pixels: a line or edge on the
// first or on the second pixel of the pair, in each of the three images.
namespace PixelPairFlag {
inline constexpr int MeshFirst = 1 << 0;
inline constexpr int ContourFirst = 1 << 1;
inline constexpr int TintFirst = 1 << 2;
inline constexpr int MeshSecond = 1 << 3;
inline constexpr int ContourSecond = 1 << 4;
inline constexpr int TintSecond = 1 << 5;
}  // namespace PixelPairFlag

// Which edges the pair classification reports besides the mesh lines:
// mode 1 and 2 tint the outlines of the features, mode 2 also the edges
// between two surfaces unless both are terrain.
inline constexpr int kLineModeTintOutlines = 1;
inline constexpr int kLineModeTintSurfaces = 2;

// A colour buffer entry that holds no tint.
inline constexpr std::uint32_t kNoTint = 0xFFFFFFFFu;

// An entry of the edge pass's cache of wall-face pairs: two feature
// references (smaller first) and whether their faces lie on one line.
struct EdgePairEntry {
    std::int32_t smaller = 0;
    std::int32_t larger = 0;
    std::int32_t collinear = 0;
};
// Entries are found by their pair of references.
template <>
struct ElementTraits<EdgePairEntry> : DefaultElementTraits<EdgePairEntry> {
    static bool sameKey(const EdgePairEntry& a, const EdgePairEntry& b) {
        return a.smaller == b.smaller && a.larger == b.larger;
    }
};
// The program-wide cache: sized at the start of each edge pass (100 pairs,
// growing by 50) and freed at its end.
extern DDynArray<EdgePairEntry> edgePairCache;

// Settles every pixel of the band's raster rows: the visible fragment of its
// list, when nearer than the surface already there, becomes the pixel's
// surface and colours the shaded image; a pixel with nothing gets feature -1.
void resolvePixels();

// Draws the lines of the mesh and contour images and, with the colour buffer,
// the tinted edges of the shaded image for the band. Returns 1, or the answer
// of the cancel poll when it was not 1 (the band loop then fills the targets
// with the background).
int renderEdgesAndColour(int lineMode, bool withColourBuffer);

// The PixelPairFlag bits of the pair of band pixels p and q (q right of or
// below p).
int classifyPixelPair(int p, int q, int lineMode);

// Whether an outline runs between two pixels of the feature references a and
// b: 0 none (the same reference, or two collinear faces of one straight
// edge), 1 on the first pixel (a is the larger), 8 on the second.
int featureEdgeSide(std::int32_t a, std::int32_t b);

// Puts the tinted colour of the band pixel (column x, band row y) into the
// colour buffer (viewWidth entries per band row).
void tintEdgePixel(int x, int y, std::uint32_t* colourBuffer);

// The edge colour of a feature of palette colour colourIndex drawn over a
// pixel of colour pixel (red, green, blue): black for colours outside 0..99.
void edgeTint(int colourIndex, const std::uint8_t pixel[3], std::uint8_t out[3]);

// The contour band of an elevation in hundredths for an interval in
// hundredths (above 0): (e + 10000) / interval, truncated towards zero (the
// sum taken in 64 bits: an elevation clamped to the int range does not
// overflow it).
inline int contourBandOf(int elevation, int interval) {
    return static_cast<int>((static_cast<std::int64_t>(elevation) + 10000) / interval);
}
