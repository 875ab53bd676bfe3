#pragma once
// The shaded 3D renderer: produces the three raster 3D views of the current
// document (the 8-bit 3D mesh and 3D contour images and the 32-bit shaded
// image) in one run, band by band, or one image of a sink's size for a
// printed page or a picture file.
//
// Without a sink the images are the document's own 3D view buffers, which
// the view redraw shows; the 3D view is valid after a complete run. With a
// sink only the image of the document's view kind is rendered, and each
// finished band is handed to the sink. The renderer state is module-level
// (render_state.h): one render at a time, on the main thread.
#include <cstdint>

#include "database/view_buffers.h"
#include "view3d/render_state.h"

class RenderSink;

// What render3d answers: 1 for a complete image, 0 for a cancel, a failed
// pass or a refused band; an arrow key pressed during the run gives the
// cancel poll's code for it (kPollLeft .. kPollDown, 28-31, platform/alerts.h),
// and the caller turns the view and renders again.
inline constexpr int kRenderComplete = 1;
inline constexpr int kRenderFailed = 0;

// Renders the 3D views into the document's buffers (sink null) or into the
// sink. 1 complete; 0 cancelled, failed or refused by the sink; 28-31 an
// arrow key pressed during the run.
int render3d(RenderSink* sink);

// The scene complexity, the unit of progress per band: 4 x the weighted
// count of the features with slopes, roads, paths and plateau-table
// outlines; 16 for an empty scene, always a multiple of 4.
int computeSceneComplexity();

// Image rows per band: about 80000 pixels per band, twice that for a trivial
// scene and falling towards it as the scene grows; at least 1.
int rowsPerBandFor(int complexity, int viewWidth);
// The bands of rowsPerBand rows that cover viewHeight rows.
int bandCountFor(int viewHeight, int rowsPerBand);
// Band i owns image rows [top, bottom): the last one ends at viewHeight.
void bandRowsOf(int band, int rowsPerBand, int viewHeight, int& top, int& bottom);

// The bands the render will draw: all of them without a sink, else those
// the sink wants, asked with the band loop's rows.
int countSinkBands(int bandCount, int rowsPerBand);

// Sets the renderer's viewWidth and viewHeight: the view window's client
// area less the scroll bars, or the sink's size. False when there is no
// image to render (no window or sink size, or an empty one).
bool getRenderViewSize();

// Chooses the targets: the document's three images with their background
// masks (all background) without a sink; with a sink one new image for the
// document's view kind. False when a sink is given for a view kind without
// an image, or when a mask is too large to be made.
bool selectRenderTargets();
// Recreates every target at width x height and fills it with the background.
// False when a target is too large to be made (it then has no pixels).
bool resizeRenderTargets(int width, int height);
// Releases the masks, or the sink's image; the targets become null.
void releaseRenderTargets();
// Fills every target with the background (the 8-bit images with the 3D
// background colour index, the shaded image with its colour).
void fillRenderTargetsWithBackground();

// ---------------------------------------------------------------------------
// Pixel access of the targets for the passes. Image rows count from the top
// of the whole image; with a sink a target holds only the current band.
// Writes outside a target, or to a target without pixels, do nothing. A
// written pixel is no longer background: its mask bit (without a sink) is
// cleared.

// The row of a target that holds image row imageRow: with a sink the target
// holds only the band, without one the whole image.
inline int targetRowOf(int imageRow) { return renderState.sink ? imageRow - renderState.bandTop : imageRow; }
// Writes a palette index into an 8-bit target.
void putTargetIndex(DibBitmap* target, BitPlane* mask, int x, int imageRow, std::uint8_t index);
// Writes red, green, blue into a 32-bit target.
void putTargetRgb(DibBitmap* target, BitPlane* mask, int x, int imageRow, const std::uint8_t rgb[3]);
// The first byte of image row imageRow of a 32-bit target (pixel x at 4 x:
// blue, green, red), or null outside it or for another target; for writing
// runs of pixels, each written one then given to clearTargetMaskBit.
// Inline: the surface raster takes a row for every span it writes.
inline std::uint8_t* targetRgbRow(DibBitmap* target, int imageRow) {
    if (!target || target->bitDepth != 32 || target->width < renderState.viewWidth) return nullptr;
    return target->rowBits(targetRowOf(imageRow));
}
// Marks a written pixel as no longer background (only without a sink).
void clearTargetMaskBit(BitPlane* mask, int x, int imageRow);
// Reads the red, green, blue of a pixel of a 32-bit target; false outside it.
bool targetRgbAt(const DibBitmap* target, int x, int imageRow, std::uint8_t rgb[3]);
