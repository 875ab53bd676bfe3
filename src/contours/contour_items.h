// The contour computation: from the document's traced contour levels and the
// slope faces of its plateaus and roads to the contour items (kind 28) that
// the plan view draws.  Terrain contours are hidden where fill faces bury or
// cut faces remove the ground, the exposed faces get straight face contours,
// and every item carries visibility markers, feature breaks and labels.
#pragma once

#include <cstdint>

#include "contours/contour_cell_grid.h"

// Flag bytes of the visibility markers of a contour piece: each marker
// starts a stretch that runs to the next one.
namespace ContourMarker {
constexpr std::uint8_t HiddenStart = 255;
constexpr std::uint8_t VisibleStart = 252;  // 255 with bits 1 and 2 clear
}  // namespace ContourMarker

// The sub-kind of computed contour items in the high half of the flags word.
constexpr std::uint32_t kComputedContourSubKind = 0x10000;

// Writes the markers of the span list into the piece (replacing any it had):
// (0, hidden) when the first span starts after 0, then (start, visible) and
// (end, hidden) per span, and (1, visible) when the last span ends before 1;
// without spans (0, hidden) and (1, visible).
void spansToVertexMarkers(const ContourRun& run, int head, ContourPiece& piece);

// One item per contour line of the level table, then one straight item per
// visible face contour; each is broken at the site features, labelled and
// inserted.  False when cancelled (the items inserted so far stay).
bool buildTerrainContourItems(ContourRun& run);
bool buildFaceContourItems(ContourRun& run);

// The whole run over the current document: 1 completed, 0 cancelled or
// failed (no site boundary, an extent under 1e-8).  The caller has removed
// the earlier computed contour items.
int computeContours();

// The seed of the point-in-outline jitter of the next run: the tick count
// unless a test fixes it.
void setContourJitterSeed(bool fixed, std::uint32_t seed);
