// The basin and spill-point finder.  It floods the node grid of a height
// source from its lowest node upwards, like a rising water table, and keeps
// track of the basins that form.  A basin is closed while none of its nodes
// touches the outside of the site; where a closed basin meets an open basin
// or the outside, its water spills, and that node goes to the source's
// collectLevel as a spill point: its z is a level at which a pond stands.
//
// Merged basins are tracked with a union-find over basin ids, so a merge
// costs nothing per node already processed.
#pragma once

#include <cstdint>
#include <vector>

#include "contours/quad_grid.h"

class BasinFinder {
public:
    // The whole search.  Answers the number of spill points reported, or -1
    // when the source's grid cannot be searched (fewer than 2 nodes along
    // an axis, more than kMaxNodes nodes, no extent, or a node of the site
    // without a finite height); then nothing is reported.
    std::int32_t run(GridHeightSource& source);

    static constexpr std::int64_t kMaxNodes = 1000000;
    // Heights closer than this count as equal.
    static constexpr double kFlatTolerance = 1e-8;

private:
    struct Node {
        double z = 0.0;
        std::int32_t i = 0, j = 0;
    };
    struct Basin {
        std::int32_t id = 0;
        bool closed = false;
        Node bottom;
        Node mergeNode;
    };
    // One grid node: its height and its label.  The label is a basin id,
    // 0 while the node is not reached yet, kInRegion while it belongs to the
    // flat region being grown, kOutside for a node outside the site.  Height
    // and label share a cache line, since the flood visits nodes in height
    // order, that is all over the grid.
    struct Cell {
        double z = 0.0;
        std::int32_t label = 0;
    };
    static constexpr std::int32_t kInRegion = -1;
    static constexpr std::int32_t kOutside = -2;

    std::size_t index(std::int32_t i, std::int32_t j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i);
    }
    // The site's nodes lowest first; nodes of equal height in scan order.
    void sortNodes();
    // The basin a label stands for now: the root of its merges.
    std::int32_t findBasin(std::int32_t id);
    std::int32_t newBasin(bool closed, const Node& bottom);
    void processNode(GridHeightSource& source, std::uint32_t at);
    void growRegion(const Node& start);
    void labelRegion(std::int32_t id);
    void mergeRegion(GridHeightSource& source, bool outside);

    double dx_ = 0.0, dy_ = 0.0;
    std::int32_t nx_ = 0, ny_ = 0;
    Point3D low_{}, high_{};
    std::int32_t reported_ = 0;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> order_;  // the site's node indices, lowest first
    std::vector<Basin> basins_;         // basin id k at index k - 1
    std::vector<std::int32_t> parent_;  // union-find over basin ids
    // The flat region being grown and what it touches.
    std::vector<Node> region_;
    std::vector<std::int32_t> lower_;  // ids of the neighbouring lower basins
    bool regionInside_ = true;
};
