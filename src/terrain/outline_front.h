// The advancing front of an outline triangulation (outline_faces.h): the
// outline's edges, its holes' edges, one bridge per hole and every inner edge
// made so far, and a first-in first-out queue of the edges still to be
// given triangles.  Each triangle rests on a front edge o and a neighbouring
// front edge w and is closed by the edge s between their far corners,
// existing or new.
//
// Every edge lookup (the neighbours of an edge, the edges a new side could
// cross, the corners a triangle could hold) goes through buckets of a plan
// grid; the plain scan over all edges gives the same answers and is kept as
// the reference.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "geometry/kernel/geometry_utilities.h"
#include "platform/value_records.h"
#include "terrain/site_model.h"

// The front takes two end points within this plan distance as one.
inline constexpr double kFrontSideTolerance = 0.0001;

// Whether every end point of the list's edges has coordinates that are
// numbers.
bool edgesHaveNumbers(IntList edges);

enum class FrontSetup {
    Ready,
    NotClosed,   // the outline or a hole does not close
    NotNumbers,  // a corner has coordinates that are not numbers
};

// One triangle of the front: its edges, the new one among them (or 0).
struct FrontTriangle {
    Site3DHandle o = 0;
    Site3DHandle w = 0;
    Site3DHandle s = 0;
    Site3DHandle made = 0;
};

class OutlineFront {
public:
    explicit OutlineFront(bool plainScan) : plainScan_(plainScan) {}

    // Empties the front, the queue and the model's frontList, takes the
    // outline's and the holes' edges in and bridges each hole to the rings
    // bridged before it.
    FrontSetup prepare(IntList outline, const IntList* holes, int holeCount);
    // The outline, hole and bridge edges the front was prepared with.
    int edgeCount() const { return initialEdges_; }
    // The next triangle: its edges' front counts are raised and a new edge
    // is in the front; false when the queue is worked off.  The pops are
    // bounded by the edges the front was prepared with.
    bool nextTriangle(FrontTriangle& out);
    // Whether an outline or hole edge is left without its triangle, or a
    // bridge or inner edge without its two.
    bool leftOpen() const;

private:
    struct Edge {
        Site3DHandle edge = 0;
        Site3DHandle from = 0;
        Site3DHandle to = 0;
        Point3D a{};
        Point3D b{};
    };
    struct Corner {
        Site3DHandle vertex = 0;
        Point3D p{};
    };
    struct Candidate {
        Corner p, r, q;
    };

    // Appends the edge to the front, the model's frontList and the queue.
    int add(Site3DHandle e);
    bool isClosed(int index) const;
    bool winnerFor(int o, FrontTriangle& out);
    void neighbours(int o, std::vector<int>& sideA, std::vector<int>& sideB);
    bool candidate(int o, int w, Candidate& c) const;
    bool acceptable(int o, int w, const Candidate& c);
    int edgeBetween(const Point3D& p, const Point3D& q);
    bool crossesFront(const Point3D& p, const Point3D& q, int skipA, int skipB);
    bool holdsFrontCorner(const Candidate& c);
    bool insideHole(int hole, const Point2D& m) const;
    PointLocation locateInOuter(const Point2D& m);
    void bridgeHole(IntList hole);
    void ringOf(IntList edges, std::vector<Corner>& out) const;

    // Indices of the front edges in the buckets the box meets, in no
    // particular order (or all edges, in front order, without the grid).
    void edgesInBox(double x0, double y0, double x1, double y1, std::vector<int>& out);
    // Indices of the front edges in the buckets that a segment (n = 2) or a
    // triangle (n = 3) meets, in no particular order.
    void edgesNear(const Point3D* shape, int n, std::vector<int>& out);
    // Without the grid: every edge (true).
    bool allEdges(std::vector<int>& out) const;
    template <typename Visit>
    void forBucketRows(const Point3D* shape, int n, Visit visit) const;
    void collectRow(int row, int i0, int i1, std::vector<int>& out);
    void buildGrid(int edgeCount);
    void index(int i);
    void bucketRange(double x0, double y0, double x1, double y1, int& i0, int& j0, int& i1, int& j1) const;

    bool plainScan_ = false;
    std::vector<Edge> edges_;
    std::vector<int> queue_;
    std::size_t head_ = 0;
    int initialEdges_ = 0;
    std::set<std::tuple<int, int, int>> made_;
    std::vector<Point3D> outer_;
    std::vector<std::vector<Point3D>> holes_;
    std::vector<Corner> ring_;
    // Buckets of edge indices over the outline's box.
    bool gridOn_ = false;
    double gx0_ = 0.0, gy0_ = 0.0, cell_ = 1.0;
    int gnx_ = 0, gny_ = 0;
    std::vector<std::vector<int>> buckets_;
    std::vector<unsigned> stamps_;
    unsigned stamp_ = 0;
    // Buckets of the outline polygon's sides (side k from point k - 1 to k).
    std::vector<std::vector<int>> outerBuckets_;
    std::vector<unsigned> outerStamps_;
    unsigned outerStamp_ = 0;
    std::vector<int> found_, sideA_, sideB_;
};
