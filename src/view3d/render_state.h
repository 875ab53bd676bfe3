#pragma once
// The working state of the shaded 3D renderer and the output sinks it can
// render into.
//
// The renderer runs on the main thread and keeps everything it works with
// in one module-level record, renderState, so only one render runs at a
// time. Its per-band buffers, feature table and view values are declared in
// fragment_buffer.h, scene_features.h and render_projection.h.
#include <cstdint>
#include <memory>

#include "desktop/types.h"
#include "view3d/fragment_buffer.h"
#include "view3d/render_projection.h"
#include "view3d/scene_features.h"

struct DibBitmap;
class BitPlane;
class TerrainGridCache;

// An output target of the renderer other than the document's own 3D view
// images (a printed page, a picture file). One image of the sink's size is
// rendered band by band and handed over after each band.
class RenderSink {
public:
    virtual ~RenderSink() = default;
    // The sink can accept a rendering.
    virtual bool isReady() = 0;
    // The image size in pixels.
    virtual bool getSize(int& width, int& height) = 0;
    // Whether the sink needs the image rows [top, bottom).
    virtual bool wantsBand(int top, int bottom) = 0;
    // Receives a finished band: the bitmap holds only the band (its first row
    // is image row rect->top), rect is {0, bandTop, viewWidth, bandBottom}.
    // False stops the render.
    virtual bool takeBand(DibBitmap* band, const desktop::Rect* rect) = 0;

    // Where the projected view plane lands: (u, v) goes to pixel
    // ((u - originX) x scaleX, (originY - v) x scaleY).
    double originX = 0.0;
    double originY = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
};

struct RenderState {
    RenderSink* sink = nullptr;  // null: render into the document's 3D view images
    std::int32_t viewWidth = 0;
    std::int32_t viewHeight = 0;
    std::int32_t complexity = 0;  // the unit of progress per band
    // Image rows [bandTop, bandBottom) of the current band, and the rows
    // [rasterTop, rasterEnd) the passes rasterise (one more on each side
    // where the image has one).
    std::int32_t bandTop = 0;
    std::int32_t bandBottom = 0;
    std::int32_t rasterTop = 0;
    std::int32_t rasterEnd = 0;
    DibBitmap* meshTarget = nullptr;     // 8 bit, or null
    DibBitmap* contourTarget = nullptr;  // 8 bit, or null
    DibBitmap* shadedTarget = nullptr;   // 32 bit, or null
    std::uint8_t backgroundRGB[3] = {0, 0, 0};
    std::int32_t progressTotal = 0;
    std::int32_t progressBase = 0;  // the base of the current band
    std::int32_t progressStep = 0;  // advanced by the passes

    BandBuffers band;
    SceneFeatureTable features;
    ViewTransforms view;

    // The background masks of the three targets (a set bit: background);
    // only without a sink, else null.
    BitPlane* meshMask = nullptr;
    BitPlane* contourMask = nullptr;
    BitPlane* shadedMask = nullptr;

    // What the terrain pass derives from the height grid once per render
    // and keeps for the bands that follow (terrain_cell_pass.cpp).
    std::shared_ptr<TerrainGridCache> terrainGrid;
};

extern RenderState renderState;
