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
        Node bottom;
        Node mergeNode;
    };
    // What the flood asks of a basin at nearly every node, kept small: the
    // basin it merged into (itself while it is a root), and whether it is
    // closed.
    struct BasinLink {
        std::int32_t parent = 0;
        bool closed = false;
    };
    // A site node in height order, with how it stands to its 8 neighbours
    // (see the shape bits below), so that the flood reads neither its own
    // height nor its neighbours' again.
    struct Entry {
        // Left unset, so that a new array of entries is not zero-filled
        // before every entry is written.
        Entry() {}
        Entry(std::uint64_t b, std::uint32_t a, std::uint32_t s) : bits(b), at(a), shape(s) {}
        std::uint64_t bits;  // of the node's height, ordered as the heights
        std::uint32_t at;
        std::uint32_t shape;
    };
    // Shape bits of a node: bit d of the low byte when neighbour d lies
    // lower by more than the flat tolerance, bit d of the next byte when it
    // lies within the tolerance, and kTouchesOutside when a neighbour is off
    // the grid or outside the site.  Neighbour d runs row by row over the
    // 3 x 3 block around the node, the node itself left out.
    static constexpr std::uint32_t kLowerShift = 0;
    static constexpr std::uint32_t kFlatShift = 8;
    static constexpr std::uint32_t kTouchesOutside = 1u << 16;
    // A node's label is a basin id, 0 while the node is not reached yet,
    // kInRegion while it belongs to the flat region being grown, kOutside
    // for a node outside the site.  Labels are all the flood reads in
    // height order, that is all over the grid, so they are kept apart from
    // everything else and small.
    static constexpr std::int32_t kInRegion = -1;
    static constexpr std::int32_t kOutside = -2;

    std::size_t index(std::int32_t i, std::int32_t j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i);
    }
    // Reads every node's class and height once; false on a height that is
    // not finite.
    bool readNodes(GridHeightSource& source);
    // The site's nodes with their shapes, lowest first; nodes of equal
    // height in scan order.
    void sortNodes();
    // The shape bits of a neighbour at height h, in direction d, of a node
    // at height z.
    static std::uint32_t neighbourBits(double h, double z, int d);
    std::uint32_t nodeShape(std::int32_t i, std::int32_t j) const;
    std::uint32_t innerNodeShape(std::size_t at) const;
    // Puts order_[first, last) in height order, then scan order.
    void sortBucket(std::size_t first, std::size_t last);
    // Takes the nodes in height order and tracks the basins they form.
    void flood(GridHeightSource& source);
    // The basin a label stands for now: the root of its merges.
    std::int32_t findBasin(std::int32_t id);
    std::int32_t newBasin(bool closed, const Node& bottom);
    Node node(std::uint32_t at) const;
    void processNode(GridHeightSource& source, const Entry& entry);
    void addLowerBasins(std::uint32_t at, std::uint32_t shape);
    void growRegion(const Entry& start);
    void labelRegion(std::int32_t id);
    void mergeRegion(GridHeightSource& source, bool outside);

    double dx_ = 0.0, dy_ = 0.0;
    std::int32_t nx_ = 0, ny_ = 0;
    Point3D low_{}, high_{};
    std::int32_t reported_ = 0;
    std::int64_t offsets_[8] = {};     // index steps to the 8 neighbours
    double zLow_ = 0.0, zHigh_ = 0.0;  // the site's height range
    std::vector<double> heights_;      // node (i, j) at i + j * nx
    std::vector<std::int32_t> labels_;
    std::vector<std::uint32_t> shapes_;
    std::vector<Entry> order_;      // the site's nodes, lowest first
    std::vector<Basin> basins_;     // basin id k at index k - 1
    std::vector<BasinLink> links_;  // union-find over basin ids
    // The flat region being grown and what it touches.
    std::vector<std::uint32_t> region_;
    std::vector<std::int32_t> lower_;  // ids of the neighbouring lower basins
    bool regionInside_ = true;
};
