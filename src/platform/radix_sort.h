// Stable sorting of many items by a 64-bit key, least significant digit
// first, and the keys that order doubles as their bits.  Linear in the item
// count, which matters where a million grid nodes or graph edges are put in
// order of a height or a coordinate.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// The bits of a finite double as an unsigned key in the same order as the
// values; -0 is taken as +0, which compares equal to it.
inline std::uint64_t orderedBits(double v) {
    v += 0.0;
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return (b & (std::uint64_t{1} << 63)) ? ~b : b | (std::uint64_t{1} << 63);
}

// The double of orderedBits's key.
inline double fromOrderedBits(std::uint64_t k) {
    const std::uint64_t b = (k & (std::uint64_t{1} << 63)) ? k & ~(std::uint64_t{1} << 63) : ~k;
    double v = 0.0;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Sorts items by keyOf(item) (a 64-bit key, of which only the low KeyBits
// bits may be set), keeping the order of items with equal keys, DigitBits
// bits a pass; a digit that every key shares costs one counting pass and no
// move. `spare` and `counts` are working storage.
template <int DigitBits, int KeyBits = 64, typename Item, typename KeyOf>
void stableRadixSort(std::vector<Item>& items, std::vector<Item>& spare, std::vector<std::uint32_t>& counts,
                     KeyOf keyOf) {
    constexpr std::uint64_t kMask = (std::uint64_t{1} << DigitBits) - 1;
    if (items.size() < 2) return;
    spare.resize(items.size());
    for (int shift = 0; shift < KeyBits; shift += DigitBits) {
        counts.assign(std::size_t{1} << DigitBits, 0u);
        for (const Item& item : items) ++counts[(keyOf(item) >> shift) & kMask];
        if (counts[(keyOf(items[0]) >> shift) & kMask] == items.size()) continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& c : counts) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (const Item& item : items) spare[counts[(keyOf(item) >> shift) & kMask]++] = item;
        items.swap(spare);
    }
}
