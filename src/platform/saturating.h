#pragma once
// Integer sums that stay inside the int range: pixel positions of far-away
// places come back as the ends of that range, and a margin or scroll offset
// added to them must not carry past it.
#include <algorithm>
#include <climits>

inline int saturatingInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
inline int saturatingSum(int v, long long by) { return saturatingInt(static_cast<long long>(v) + by); }
