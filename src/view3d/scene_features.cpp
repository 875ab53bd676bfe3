/*
 * Keeps the renderer's growing table of scene features and expands their palette colours into
 * shading ramps, and answers what the current document shows in 3D, at which elevation and within
 * which box. The table sits in renderState and is shared by the functions here: adding or
 * reserving creates it on first use, and freeing resets its counters. A new feature takes over the
 * ramp handle of the earliest feature of its colour, so a ramp is built once per colour and has
 * one owner. A ramp is built by finding the mid-lightness base of the colour and then stepping
 * from the colour outwards in both directions.
 */
#include "view3d/scene_features.h"

#include <algorithm>
#include <cstdint>

#include "database/document_record.h"
#include "records/item_records.h"
#include "database/plateau_records.h"
#include "database/road_records.h"
#include "database/site_boundary.h"
#include "view3d/render_state.h"
#include "view3d/view_buffers.h"

namespace {

// Plateau property flags that say what a plateau stands for.
constexpr std::uint32_t kRoadSlopePlateau = 1u << 17;
constexpr std::uint32_t kPathSlopePlateau = 1u << 18;
constexpr std::uint32_t kPlateauOfRoad = 1u << 24;
constexpr std::uint32_t kPlateauOfPath = 1u << 25;

constexpr int kRoadKind = 22;
constexpr int kPathKind = 23;
constexpr int kPlateauKind = 25;
constexpr int kHousePlotKind = 26;

// The steps of a ramp lead in 250 steps from the base colour to black and in
// 250 to white; the ramp takes 149 of them each way.
constexpr double kRampStep = 0.004;
constexpr int kRampMiddle = kShadeRampEntries / 2;  // first entry of the lighter half

SceneFeatureTable& table() { return renderState.features; }

// The pointer holds only until the table is resized, so fetch it again after setHandleSize.
SceneFeature* records() { return handleData<SceneFeature>(table().records); }

// Keeps the running values within the range of a byte, since converting a double outside it to
// uint8_t is undefined.
void clampChannels(double v[3]) {
    for (int c = 0; c < 3; ++c) v[c] = std::clamp(v[c], 0.0, 255.0);
}

// Walks one half of the ramp from the colour itself: entries from `first`
// in steps of `direction` (-1 darker, +1 lighter). A channel below its base
// moves by the dark step, one at or above it by the bright step, so each
// channel leaves the colour towards the base's own black or white.
void fillRampHalf(const std::uint8_t rgb[3], const double base[3], int first, int direction,
                  std::uint8_t* ramp) {
    // For the grey 128 the base is 128 too, the dark step 0.512 and the bright step 0.508: the
    // ramp runs from 52 at entry 0 through 128 at entries 149 and 150 to 204 at entry 299.
    double darkStep[3], brightStep[3], running[3];
    for (int c = 0; c < 3; ++c) {
        darkStep[c] = base[c] * kRampStep;
        brightStep[c] = (255.0 - base[c]) * kRampStep;
        // The half makes the truncating cast below round to nearest, so the first entry written is
        // exactly rgb.
        running[c] = rgb[c] + 0.5;
    }
    // One loop serves both directions: the darker half ends below entry 0, the lighter one past
    // the last entry.
    for (int entry = first; entry >= 0 && entry < kShadeRampEntries; entry += direction) {
        clampChannels(running);
        for (int c = 0; c < 3; ++c) {
            ramp[entry * 3 + c] = static_cast<std::uint8_t>(running[c]);
            double step = base[c] > running[c] ? darkStep[c] : brightStep[c];
            running[c] += direction * step;
        }
    }
}

}  // namespace

// The added 1 rounds halves up: (200, 100, 50) gives (50 + 200 + 1) / 2 = 125. The result stays
// within 0..255, and only black gives 0.
int colourLightness(const std::uint8_t rgb[3]) {
    const int low = std::min({rgb[0], rgb[1], rgb[2]});
    const int high = std::max({rgb[0], rgb[1], rgb[2]});
    return (low + high + 1) / 2;
}

// Undoes a mix with white above lightness 128 and a mix with black up to it. (255, 128, 128) has
// lightness 192, so f is 0.5 and the base becomes (255, 1, 1).
void normalizeToMidLightness(const std::uint8_t rgb[3], double base[3]) {
    const int lightness = colourLightness(rgb);
    for (int c = 0; c < 3; ++c) {
        // Black would divide by zero in the last branch, and neither end has a usable hue, so both
        // take mid grey.
        if (lightness == 0 || lightness == 255) {
            base[c] = 128.0;
        } else if (lightness > 128) {
            double f = (lightness - 128) / 128.0;
            base[c] = (rgb[c] - 255.0 * f) / (1.0 - f);
        } else {
            base[c] = rgb[c] / (lightness / 128.0);
        }
        // Rounding in the lightness can push a channel just past the top: (128, 0, 0) has
        // lightness 64 and gives 128 / 0.5 = 256.
        base[c] = std::min(base[c], 255.0);
    }
}

void fillShadeRamp(const std::uint8_t rgb[3], std::uint8_t* ramp) {
    double base[3];
    normalizeToMidLightness(rgb, base);
    fillRampHalf(rgb, base, kRampMiddle - 1, -1, ramp);
    fillRampHalf(rgb, base, kRampMiddle, 1, ramp);
}

void buildShadeRamp(int colourIndex, std::uint8_t* ramp) {
    std::uint8_t rgb[3] = {0, 0, 0};
    if (colourIndex >= 0 && colourIndex <= 255) lookupPaletteRGB(colourIndex, rgb[0], rgb[1], rgb[2]);
    fillShadeRamp(rgb, ramp);
}

void resetFeatureTable() {
    freeFeatureTable();
    SceneFeatureTable& t = table();
    t.records = newHandle(kFeatureTableStart * static_cast<std::int32_t>(sizeof(SceneFeature)));
    t.capacity = kFeatureTableStart;
    t.count = 0;
    t.firstOwnFeature = 0;
}

void freeFeatureTable() {
    SceneFeatureTable& t = table();
    SceneFeature* r = records();
    for (int i = 0; i < t.count; ++i) {
        disposeHandle(r[i].points);
        // A sharing record holds a copy of the owner's handle, so disposing it here as well would
        // free the same ramp twice.
        if (!r[i].sharesRamp) disposeHandle(r[i].ramp);
    }
    disposeHandle(t.records);
    t.count = 0;
    t.capacity = 0;
    t.firstOwnFeature = 0;
}

void reserveSceneFeatures(int more) {
    SceneFeatureTable& t = table();
    if (!t.records) resetFeatureTable();
    if (more <= t.capacity - t.count) return;
    // With capacity 512, count 500 and 100 more wanted, 88 are missing; that rounds up to 2 steps
    // and a capacity of 640.
    const std::int64_t missing = static_cast<std::int64_t>(more) - (t.capacity - t.count);
    const std::int64_t steps = (missing + kFeatureTableGrowth - 1) / kFeatureTableGrowth;
    // A table beyond the 32-bit handle size keeps growing record by record.
    const std::int64_t capacity = t.capacity + steps * kFeatureTableGrowth;
    if (capacity * static_cast<std::int64_t>(sizeof(SceneFeature)) > INT32_MAX) return;
    t.capacity = static_cast<std::int32_t>(capacity);
    setHandleSize(t.records, t.capacity * static_cast<std::int32_t>(sizeof(SceneFeature)));
}

// May resize and so move the table: a SceneFeature reference obtained earlier must not be used
// after this call. The new record has no points and zero bounds until the caller fills them in.
int addSceneFeature(int kind, int itemIndex, int colour, int subIndex) {
    SceneFeatureTable& t = table();
    if (!t.records) resetFeatureTable();
    if (t.count >= t.capacity) {
        t.capacity += kFeatureTableGrowth;
        setHandleSize(t.records, t.capacity * static_cast<std::int32_t>(sizeof(SceneFeature)));
    }
    SceneFeature* r = records();
    SceneFeature& f = r[t.count];
    f = SceneFeature{};
    f.kind = kind;
    f.itemIndex = itemIndex;
    f.subIndex = subIndex;
    f.topFeature = -1;
    f.colour = static_cast<std::uint8_t>(colour);
    // The new record is not yet counted, so it cannot match itself. The first match is the feature
    // that built the ramp, which keeps ownership with the earliest record.
    for (int i = 0; i < t.count; ++i) {
        if (r[i].colour == f.colour) {
            f.ramp = r[i].ramp;
            f.sharesRamp = 1;
            break;
        }
    }
    if (!f.ramp) {
        f.ramp = newHandle(kShadeRampBytes);
        buildShadeRamp(colour, handleData<std::uint8_t>(f.ramp));
    }
    return t.count++;
}

SceneFeature& sceneFeature(int index) { return sceneFeature(table(), index); }

int sceneFeatureCount() { return table().count; }

const std::uint8_t* featureRampEntry(int feature, int intensity) {
    return featureRampEntry(table(), feature, intensity);
}

int findTopFeature(int kind, int itemIndex) {
    const SceneFeatureTable& t = table();
    const SceneFeature* r = records();
    // While firstOwnFeature is still 0 the range is empty and the search gives -1.
    int end = std::min(t.firstOwnFeature, t.count);
    for (int i = 0; i < end; ++i) {
        if (r[i].kind == kind && r[i].itemIndex == itemIndex && r[i].subIndex == 0) return i;
    }
    return -1;
}

// Roads and paths vary with position; plateaus and house plots are level, so x and y play no part
// for them.
double sceneFeatureElevation(int kind, int itemIndex, double x, double y) {
    switch (kind) {
    case kRoadKind:
        return roadElevationAt(x, y, itemIndex);
    case kPathKind:
        return pathElevationAt(x, y, itemIndex);
    case kPlateauKind:
        return plateauLevel(itemIndex);
    case kHousePlotKind:
        return housePlotLevel(itemIndex);
    default:
        return 0.0;
    }
}

SceneShowOptions sceneShowOptions() {
    SceneShowOptions o;
    const DocumentRecord* doc = currentDocument;
    // Without a document every option stays false, which also makes isFeatureShown3D refuse
    // everything.
    if (!doc) return o;
    o.housePlots = doc->settings.view3DHousePlots != 0;
    o.roads = doc->roadsIn3DModel != 0;
    o.paths = doc->settings.view3DPaths != 0;
    o.plateaus = doc->plateausIn3DModel != 0;
    o.blockModels = doc->show3DBlockModels != 0;
    return o;
}

int getModelColour() {
    // The surface colour of the 3D view settings, kept in the document file
    // as its site-model setting; a value the settings cannot give (a new
    // document holds 0) shows the terrain in the default green.
    constexpr int kDefaultModelColour = 3;
    const int colour = getSiteModelMode();
    return colour >= 1 && colour <= 255 ? colour : kDefaultModelColour;
}

bool isFeatureShown3D(int kind, const PropertyBlock& properties) {
    SceneShowOptions show = sceneShowOptions();
    if (kind == kHousePlotKind) return show.housePlots;
    if (kind != kPlateauKind) return false;
    std::uint32_t flags = properties.flags;
    // Slope plateaus follow the road and path options, not the plateau option. The owner bits
    // decide: with bits 17 and 24 set the plateau shows whenever roads do, even with plateaus
    // switched off, while a slope with neither owner bit never shows.
    if (flags & (kRoadSlopePlateau | kPathSlopePlateau)) {
        return (show.roads && (flags & kPlateauOfRoad)) || (show.paths && (flags & kPlateauOfPath));
    }
    return show.plateaus;
}

bool sceneExtent(double box[6]) {
    double minX, minY, maxX, maxY, minZ, maxZ;
    double cornerMin[3], cornerMax[3];
    if (!siteExtentWithElevations(minX, minY, maxX, maxY, minZ, maxZ)) return false;
    if (!siteExtentCorners(cornerMin[0], cornerMin[1], cornerMin[2], cornerMax[0], cornerMax[1], cornerMax[2]))
        return false;
    box[0] = std::min(minX, cornerMin[0]);
    box[1] = std::min(minY, cornerMin[1]);
    // The margin gives even a completely flat site a box of non-zero height: level 5 spans 4.9999
    // to 5.0001.
    box[2] = std::min(minZ, cornerMin[2]) - 0.0001;
    box[3] = std::max(maxX, cornerMax[0]);
    box[4] = std::max(maxY, cornerMax[1]);
    box[5] = std::max(maxZ, cornerMax[2]) + 0.0001;
    return true;
}
