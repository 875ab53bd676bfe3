// The flag bits and owner kinds that tie a section line, its section drawing
// (kind 17) and the drawing's fills and labels together.
#pragma once

#include <cstdint>

#include "records/item_records.h"

// On a line: the line is a section line.
inline constexpr std::uint32_t sectionLineFlag = 0x10000;
// On a section drawing: it was computed while ponds were shown.
inline constexpr std::uint32_t pondWaterShownFlag = 0x10000;
// On the fills and lines a section generates (a fill without it was added by
// the user).
inline constexpr std::uint32_t sectionGeneratedFlag = 0x20000;
// On a fill: it shows its area label.
inline constexpr std::uint32_t fillAreaLabelFlag = 0x100000;

// A section drawing belongs to its line (owner kind 2), the fills of a
// section to the drawing (owner kind 17), all by the line's link id.
inline constexpr std::int32_t sectionOwnerKind = Kind::Line;
inline constexpr std::int32_t sectionFillOwnerKind = Kind::SectionDrawing;
