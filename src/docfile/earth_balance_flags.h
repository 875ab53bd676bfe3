// What the settings record keeps of the earth balance.  The two doubles at
// 392 and 400 hold the net of the balance and its reference; byte 384 (in
// the 24 bytes from 368 on that files written before it leave zero) says
// that they do.  Files without it kept two volumes of the whole site there,
// which mean nothing to a balance of the design against the terrain.
#pragma once

#include <cstdint>

#include "database/document_settings.h"

inline constexpr int kEarthBalanceFlagsOffset = 384;
// The doubles hold the net of the design and its reference.
inline constexpr std::uint8_t kEarthBalanceOfDesign = 1;
// The reference was kept by the keep button.
inline constexpr std::uint8_t kEarthReferenceWasKept = 2;

inline std::uint8_t earthBalanceFlags(const DocumentSettings& s) {
    return kEarthBalanceOfDesign | (s.earthReferenceKept ? kEarthReferenceWasKept : 0);
}

// Takes the flags read with the doubles.  Whole-site volumes of an older
// file are dropped: no reference, and the balance itself is computed again
// before it is shown (an opened document's balance is never valid).  Cut
// and fill are not in the file either.
inline void takeEarthBalanceFlags(DocumentSettings& s, std::uint8_t flags) {
    s.earthCut = s.earthFill = 0.0;
    if (!(flags & kEarthBalanceOfDesign)) {
        s.earthVolumes[0] = s.earthVolumes[1] = 0.0;
        s.earthReferenceKept = 0;
        return;
    }
    s.earthReferenceKept = (flags & kEarthReferenceWasKept) ? 1 : 0;
    if (!s.earthReferenceKept) s.earthVolumes[1] = 0.0;
}
