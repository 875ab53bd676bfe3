// The sampler of contour items (kind 28): ContourSampler (declared with the
// curve samplers) walks the pieces of a contour through its two cubic
// samplers; this header gives its flags word.
#pragma once

#include <cstdint>

#include "terrain/curve_samplers.h"

// Bits of a contour sample's flags word.
namespace SampleFlags {
constexpr std::int32_t AtPieceEnd = 1;      // the sample lies at a piece's start or end
constexpr std::int32_t FeatureContour = 2;  // the contour was entered as a site feature

// Sets or clears bit value 1 or 2 (others: false, unchanged); whether the
// bit is set afterwards.
bool set(std::int32_t& flags, std::int32_t bit, bool on);
}  // namespace SampleFlags
