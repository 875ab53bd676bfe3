// The pass that runs after the last record of a stream was read: it brings
// documents of older file versions up to the current data model (item ids
// and style codes, item states, site features kept as vertex-list items,
// level marks, layers by kind), merges the loaded layers, rebuilds what
// older files did not carry (the surface of very old files, the contours of
// files without contour settings) and releases every list the readers held
// for it.
#pragma once

#include <cstdint>

// The steps of the pass, as bits.
namespace PostLoadStep {
constexpr unsigned ItemIds = 0x1;         // new item ids and converted style codes
constexpr unsigned ItemStates = 0x2;      // state -3 and the never-shown bit
constexpr unsigned Features = 0x4;        // site features from vertex-list items, grid boundary
constexpr unsigned ElevationRange = 0x8;  // the elevation range recomputed
constexpr unsigned LevelMarks = 0x10;     // level-mark points become dimensions
constexpr unsigned LayersByKind = 0x20;   // every item on the default layer of its kind
constexpr unsigned LayerMerge = 0x40;
constexpr unsigned SurfaceRebuild = 0x80;
constexpr unsigned ContourRebuild = 0x100;
constexpr unsigned Releases = 0x200;
}  // namespace PostLoadStep

// The steps a file of the version runs; the contour step only when the
// stream had no contour settings record.
unsigned postLoadSteps(std::int32_t fileVersion, bool contourSettingsSeen);

// Runs the steps of the current read's file version on the current
// document.  It cannot fail: a style code that is not known becomes 0.
void fixupLegacyStyles();
