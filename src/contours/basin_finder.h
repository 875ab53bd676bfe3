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

    std::size_t index(std::int32_t i, std::int32_t j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i);
    }
    // The basin a label stands for now: the root of its merges.
    std::int32_t findBasin(std::int32_t id);
    std::int32_t newBasin(bool closed, const Node& bottom);
    void processNode(GridHeightSource& source, std::size_t p);
    void growRegion(const Node& start);
    void mergeRegion(GridHeightSource& source, bool outside);

    double dx_ = 0.0, dy_ = 0.0;
    std::int32_t nx_ = 0, ny_ = 0;
    Point3D low_{}, high_{};
    std::int32_t reported_ = 0;
    std::vector<Node> nodes_;
    std::vector<std::int32_t> labels_;
    std::vector<Basin> basins_;         // basin id k at index k - 1
    std::vector<std::int32_t> parent_;  // union-find over basin ids
    // The flat region being grown and what it touches.
    std::vector<std::uint32_t> regionMark_;  // stamp of the region a node joined last
    std::uint32_t stamp_ = 0;
    std::vector<Node> region_;
    std::vector<std::int32_t> lower_;  // ids of the neighbouring lower basins
    bool regionInside_ = true;
    // Each node's height and whether it belongs to the site.
    std::vector<double> heights_;
    std::vector<std::uint8_t> inside_;
};
