// A 4-neighbour priority-flood over a node grid, the judge of the grid pond
// fill: node (l, m) of a x b nodes at index l * b + m; the flood is seeded
// with the two-node border band, the inner nodes outside the site and their
// four neighbours.  Answers each node's fill level (its own height where
// nothing stands on it).
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

inline std::vector<double> priorityFlood4(const std::vector<double>& h, int a, int b,
                                          const std::function<bool(int, int)>& outside) {
    std::vector<double> fill(h.size(), std::numeric_limits<double>::quiet_NaN());
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    auto seed = [&](int l, int m) {
        const int k = l * b + m;
        if (!std::isnan(fill[k])) return;
        fill[k] = h[k];
        open.push({fill[k], k});
    };
    for (int l = 0; l < a; ++l)
        for (int m = 0; m < b; ++m) {
            if (l < 2 || l >= a - 2 || m < 2 || m >= b - 2) seed(l, m);
            if (l >= 1 && l <= a - 2 && m >= 1 && m <= b - 2 && outside(l, m)) {
                seed(l, m);
                seed(l - 1, m);
                seed(l + 1, m);
                seed(l, m - 1);
                seed(l, m + 1);
            }
        }
    while (!open.empty()) {
        const auto [level, k] = open.top();
        open.pop();
        const int l = k / b, m = k % b;
        const int dl[4] = {0, 0, -1, 1}, dm[4] = {-1, 1, 0, 0};
        for (int t = 0; t < 4; ++t) {
            const int nl = l + dl[t], nm = m + dm[t];
            if (nl < 0 || nm < 0 || nl >= a || nm >= b) continue;
            const int n = nl * b + nm;
            if (!std::isnan(fill[n])) continue;
            fill[n] = std::max(level, h[n]);
            open.push({fill[n], n});
        }
    }
    return fill;
}
