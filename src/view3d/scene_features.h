#pragma once
// The scene feature table of the shaded 3D renderer and the shading ramps of
// its features.
//
// Every surface the renderer draws belongs to one scene feature: a drawn
// item, a plateau outline or section, a terrain cell or a slope face. The
// fragments and pixels of a band refer to features by their index in this
// table. Each feature's colour is expanded once into a ramp of 300 colours
// from dark to light; features of the same colour share one ramp. The table
// lives for one band (see allocBandBuffers / freeBandBuffers).
#include <cassert>
#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

struct PropertyBlock;

// Item kinds a scene feature can have, besides the item kinds of the
// drawing database (22 road, 23 path, 24 block model, 25 plateau, 26 house
// plot): the feature kinds the renderer makes up itself.
inline constexpr std::int32_t kSceneSiteBoundaryKind = 3;
inline constexpr std::int32_t kScenePlateauOutlineKind = 8;
inline constexpr std::int32_t kSceneTerrainKind = 30;
inline constexpr std::int32_t kSceneSlopeFaceKind = 19721101;

// Entries of a shading ramp, and the bytes of one (red, green, blue each).
inline constexpr int kShadeRampEntries = 300;
inline constexpr int kShadeRampBytes = kShadeRampEntries * 3;

// One record of the feature table.
struct SceneFeature {
    std::int32_t kind = 0;
    // The item's table index; plateau-table outlines: record x 65536 +
    // outline; terrain: the cell number, -1 for the skirt; slope faces: the
    // slope pass's code.
    std::int32_t itemIndex = 0;
    // 0; plateau-table outlines: ~record for a base outline, section + 1
    // for a section.
    std::int32_t subIndex = 0;
    // -1, or the first-stage feature with the same kind and item index; a
    // slope volume's lid names itself (it shows the feature's top).
    std::int32_t topFeature = -1;
    double bounds[4] = {0.0, 0.0, 0.0, 0.0};  // min x, min y, max x, max y of points
    std::int32_t pointCount = 0;
    Handle points = nullptr;      // pointCount Point3D, or null
    std::uint8_t colour = 0;      // program palette index
    std::uint8_t sharesRamp = 0;  // 1: ramp belongs to an earlier feature
    Handle ramp = nullptr;        // kShadeRampBytes bytes: red, green, blue per entry
};

// The table: count records in use of capacity in one Handle.
struct SceneFeatureTable {
    Handle records = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    // Features below this index are the opaque tops of the first pass; the
    // feature at it is the site boundary volume, the stencil of the later
    // volumes.
    std::int32_t firstOwnFeature = 0;
};

inline constexpr std::int32_t kFeatureTableStart = 512;
inline constexpr std::int32_t kFeatureTableGrowth = 64;

// Allocates the table of the renderer state for 512 zero-filled records,
// count 0 (any previous table is freed first).
void resetFeatureTable();
// Disposes every record's points, every ramp a record owns, then the table.
void freeFeatureTable();
// Appends a feature and gives its index; its ramp is shared with the first
// earlier feature of the same colour, else built.
int addSceneFeature(int kind, int itemIndex, int colour, int subIndex);
// Makes room for `more` features beyond the count at once, the capacity
// still growing in steps of 64: a pass that adds a feature per terrain
// cell then moves the table once instead of every 64 cells.
void reserveSceneFeatures(int more);
// The feature at index (which must be below the count).
SceneFeature& sceneFeature(int index);
// Number of features in the table.
int sceneFeatureCount();
// The red, green, blue bytes of ramp entry intensity (0 .. 299) of a feature.
const std::uint8_t* featureRampEntry(int feature, int intensity);

// The same two of a given table (the renderer state's, render_state.h).
// Inline: the surface raster takes a ramp for every triangle it draws, and
// a call would make it keep its values in memory across it.
inline SceneFeature& sceneFeature(const SceneFeatureTable& table, int index) {
    assert(index >= 0 && index < table.count);
    return handleData<SceneFeature>(table.records)[index];
}
inline const std::uint8_t* featureRampEntry(const SceneFeatureTable& table, int feature, int intensity) {
    return handleData<std::uint8_t>(sceneFeature(table, feature).ramp) + intensity * 3;
}

// The first top feature (below firstOwnFeature) of that kind and item index
// with sub-index 0; -1 when none or when firstOwnFeature is 0.
int findTopFeature(int kind, int itemIndex);

// The elevation of a road, path, plateau or house plot at (x, y); 0 for
// other kinds.
double sceneFeatureElevation(int kind, int itemIndex, double x, double y);

// The 3D view options of the current document.
struct SceneShowOptions {
    bool housePlots = false;
    bool roads = false;
    bool paths = false;
    bool plateaus = false;
    bool blockModels = false;
};
SceneShowOptions sceneShowOptions();

// The document's 3D model colour index (the terrain's colour in the shaded
// view, the line colour of the mesh and contour images and of the turning
// preview): the surface colour of the 3D view settings, 3 (green) when the
// document holds none.
int getModelColour();

// Whether a house plot or plateau with this property block is drawn in the
// 3D views; every other kind is not.
bool isFeatureShown3D(int kind, const PropertyBlock& properties);

// The scene box: min x, min y, min z, max x, max y, max z of the site's
// extent with elevations and its corners, z widened by 0.0001 on both sides.
// False (box untouched) unless both extents exist.
bool sceneExtent(double box[6]);

// Fills a ramp of kShadeRampBytes bytes for a program palette colour: entry
// 149 and 150 are the colour itself, entry 0 is 149 steps darker, entry 299
// 149 steps lighter. An index outside 0..255 builds the ramp from black.
void buildShadeRamp(int colourIndex, std::uint8_t* ramp);

// The same for a colour given by its red, green and blue.
void fillShadeRamp(const std::uint8_t rgb[3], std::uint8_t* ramp);

// The lightness of a colour: (min + max + 1) / 2 of its channels.
int colourLightness(const std::uint8_t rgb[3]);

// The base colour whose ramp runs through a colour: the colour brought to
// mid lightness (grey for black and white).
void normalizeToMidLightness(const std::uint8_t rgb[3], double base[3]);
