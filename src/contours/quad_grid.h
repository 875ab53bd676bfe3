// The adaptive quadtree contour tracer.  A coarse grid of top cells lies over
// the site, one cell between four nodes of the client's height grid.  Every
// level crossing of a cell edge is found, edges and cells are halved where a
// straight answer could be wrong (levels crowding, saddles, crossings near a
// corner, known contour points nearby), the crossings inside each (sub)cell
// are paired into segments, the segments are joined across cells into
// chains, and the chains go back to the client level by level as contour
// lines, smoothed into splines when it asks for that.
//
// The tracer knows no document: its client implements ContourTraceSink (the
// levels, the known points, progress) and GridHeightSource (the heights).
//
// Units: a position inside top cell (i, j) is given in top-cell units, 0 to 1
// across the cell; heights inside the grid are divided by the cell scale
// u = sqrt(dx^2 + dy^2) / sqrt(2), and so are the interval and the first
// level.  No height sampled from the client lies on a level: a height within
// 1e-7 of an interval above or below one is raised by 5e-7 of the interval.
//
// Records refer to each other by index into the work arrays, never by
// pointer, because the arrays grow while the trace runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "contours/contour_set.h"
#include "platform/value_records.h"
#include "platform/containers.h"
#include "platform/fresh_pages.h"

struct PointBuffer;

// The receiving side of a trace, in the order of its operations.
class ContourTraceSink {
public:
    virtual ~ContourTraceSink() = default;
    // Once, before anything else.
    virtual void beginTrace() = 0;
    // The completed fraction; false when the user cancels.
    virtual bool reportProgress(double& fraction) = 0;
    // When a trace ends, successfully or cancelled.
    virtual void endTrace() = 0;
    // Once before the first level is handed over.
    virtual void clearLevels() = 0;
    // One finished level: the sink copies it (the level object is reused).
    virtual bool addLevel(const ContourLevel& level) = 0;
    virtual double interval() = 0;
    // Height of level 0.
    virtual double firstLevel() = 0;
    // Number of levels between the world heights zLow and zHigh.
    virtual std::int32_t countLevels(double zLow, double zHigh) = 0;
    // Whether the chains become smoothed splines.
    virtual bool smoothContours() = 0;
    // Rewinds the list of known contour points.
    virtual void resetKnownPoints() = 0;
    // The next known point, or false at the end of the list.
    virtual bool nextKnownPoint(std::uint8_t& hasDirection, std::uint8_t& isFixed, Point3D& point,
                                Point2D& direction) = 0;
};

// A regular height grid over the site and the terrain between its nodes.
class GridHeightSource {
public:
    virtual ~GridHeightSource() = default;
    // Node counts along x and y.
    virtual void gridSize(std::int32_t& nx, std::int32_t& ny) = 0;
    // The site's lowest and highest corner with its height range; false when
    // there is no site.
    virtual bool extents(Point3D& low, Point3D& high) = 0;
    virtual double gridHeight(std::int32_t i, std::int32_t j) = 0;
    // Terrain height at a world point.
    virtual double heightAt(double x, double y) = 0;
    // 1 when node (i, j) belongs to the grid, else 0 (not used by the tracer).
    virtual std::int32_t inRange(std::int32_t i, std::int32_t j) = 0;
    // Takes a candidate water level found while searching the grid; false
    // when it cannot be kept.  Sources that collect nothing refuse it.
    virtual bool collectLevel(const Point3D& /*point*/) { return false; }
    // Fills the list with the site boundary's outline (an open ring); false
    // when there is none.  Sources without a site answer false.
    virtual bool boundaryPolygon(PointBuffer& /*list*/) { return false; }
};

// One object serves a trace as both.
class ContourTraceClient : public ContourTraceSink, public GridHeightSource {};

// ------------------------------------------------------------------ records

// Kinds of a crossing.
namespace CrossingKind {
constexpr std::int32_t Edge = 0;           // a level crossing a cell edge
constexpr std::int32_t PointOnly = 1;      // a known point without direction
constexpr std::int32_t ContourVertex = 2;  // a known point on a contour line, with direction
constexpr std::int32_t FixedPoint = 3;     // a fixed known point with direction
}  // namespace CrossingKind

// Status of a top cell, shared by all its sub-cells.
namespace CellStatus {
constexpr std::int32_t Clear = 0;
constexpr std::int32_t OddCrossings = 2;  // a level crosses the boundary an odd number of times
constexpr std::int32_t Unpaired = 3;      // a crossing found no partner
constexpr std::int32_t AtMaxDepth = 4;    // resolving at the deepest level: relaxed tests
constexpr std::int32_t Unresolved = 5;    // the deepest level gave no resolution
constexpr std::int32_t Steep = 6;         // too steep to contour
constexpr std::int32_t AppendFailed = 8;  // a crossing or segment could not be stored
}  // namespace CellStatus

// Edges of a (sub)cell, in the order of its ranges.
enum CellEdge : int { LeftEdge = 0, RightEdge = 1, BottomEdge = 2, TopEdge = 3 };

struct IndexRange {
    std::int32_t first = 0;
    std::int32_t end = 0;
    std::int32_t size() const { return end - first; }
};

// A point where a level crosses an edge, or a known point taking part in the
// linking.  There are two records for every crossing of a shared edge (one
// per side), so the record is kept small: the doubles first, then the
// integers, the narrow ones last, in 64 bytes.  Its world point is not
// stored: an edge crossing's follows from its top cell and its place there
// (QuadGrid::worldOf), and a known point's is kept in its own record
// (KnownPoint), with whatever else only known points carry.  The length of
// its tangent is the same at both ends of a segment, so the segment keeps it
// (CrossingLink::tangentLength).
struct ContourCrossing {
    double x = 0.0, y = 0.0;  // top-cell units of its top cell
    double height = 0.0;      // normalised; the level itself for an edge crossing
    // The unit normal of its edge (inward for the cell that computed it);
    // once chains are built, the contour's tangent into its own segment.
    Point2D direction{};
    std::int32_t levelIndex = 0;  // nearest level index of the height
    std::int32_t segment = -1;    // the segment using it
    std::int32_t twin = -1;       // the same point seen from the neighbouring (sub)cell
    std::int32_t point = -1;      // an on-level known point's place in the trace's list of them
    // A grid has at most 32767 top cells a side.
    std::int16_t column = 0, row = 0;
    // +1 where the height rises along the computing cell's boundary run
    // counterclockwise, -1 where it falls, 0 for known points.
    std::int8_t sign = 0;
    std::uint8_t kind = CrossingKind::Edge;
    std::uint8_t used = 0;
};
static_assert(sizeof(ContourCrossing) == 64);

// End point of a piece an edge was cut into (top-cell units, normalised height).
struct EdgeVertex {
    double x = 0.0, y = 0.0, height = 0.0;
};

// What lies across one end of a segment: the twin of its crossing and the
// segment that uses the twin.
struct SegmentEnd {
    std::int32_t twin = -1, segment = -1;
};

// A segment inside one (sub)cell.
struct CrossingLink {
    std::int32_t from = -1, to = -1;
    std::int32_t previous = -1, next = -1;  // neighbours in its chain
    std::uint8_t unoriented = 0;            // both crossings have sign 0
    std::uint8_t walkedForward = 0;
    std::uint8_t walked = 0;
    std::uint8_t live = 0;
    std::int32_t depth = 0;  // subdivision depth of the cell that made it
    // While chains are joined (and every twin points back at its crossing):
    // across `from` and across `to`, so that a walk from segment to segment
    // reads one record per step.
    SegmentEnd fromEnd, toEnd;
    // The length of the tangents at both of its ends, in world units, once
    // its chain's tangents are set.
    double tangentLength = 0.0;
};

struct ContourChain {
    std::int32_t first = -1, last = -1, count = 0;
    double height = 0.0;  // world units
    // Where its segments, first to last, start in the trace's list of chain
    // orders (a guide for fetching ahead, not the links themselves).
    std::int32_t order = -1;
    // Where its curve nodes, first to last, start in the trace's list of
    // them; -1 when they were not captured.
    std::int32_t nodes = -1;
};

// A chain segment as a curve node: its ends and the tangent vectors there,
// in world units.
struct ChainNode {
    Point2D start, startTangent, end, endTangent;
};

// A known contour point, sorted by its cell and its Morton key inside it.
struct KnownPoint {
    double worldX = 0.0, worldY = 0.0;
    std::uint32_t cellKey = 0, subcellKey = 0;
    double worldZ = 0.0;
    double levelOffset = 0.0;  // normalised distance from the nearest level
    Point2D pointDirection{};  // the supplied direction, unit length
    ContourCrossing crossing;
};

// Every top cell of the walk is written and its neighbours read, so the
// record is kept to two cache lines: in the work array's line-aligned
// segments it then touches two lines, not three.
struct TopCell {
    double corners[4] = {0.0, 0.0, 0.0, 0.0};  // normalised, index 2 * di + dj
    IndexRange segments;
    // A grid has at most 32767 top cells a side.
    std::int16_t column = 0, row = 0;
    IndexRange crossings[4];  // by CellEdge
    IndexRange vertices[4];   // stored edge vertices, by CellEdge
    IndexRange knownPoints;
    IndexRange onLevelPoints;
    std::int32_t status = CellStatus::Clear;

    // Whether edge e (a CellEdge) holds no crossing and no stored vertex.
    bool edgeEmpty(int e) const { return crossings[e].size() == 0 && vertices[e].size() == 0; }
};
static_assert(sizeof(TopCell) == 128);

// A work array: a segmented array that grows one segment at a time, with an
// element cap that a test may lower.  Its records are plain values, always
// written whole when appended, so a new segment is neither zero-filled nor
// constructed.  Every segment starts on a cache line, so that a record of
// 64 bytes (a crossing) lies on one line: a walk that reads records here and
// there then fetches one line for each, not two.  Elements never move while
// the array grows.
template <class T>
class WorkArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    WorkArray() = default;
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;
    ~WorkArray() { release(); }

    // Empties the array and sizes it for `initial` elements in segments of
    // `segmentSize` (rounded up to a power of two); false when memory is
    // lacking.  Segments of the same size are kept.
    bool reset(std::int32_t initial, std::int32_t segmentSize) {
        std::int32_t shift = 0;
        while (shift < 30 && (std::int32_t{1} << shift) < segmentSize) ++shift;
        if (shift != shift_) {
            release();
            shift_ = shift;
        }
        count_ = 0;
        return reserve(std::min(initial, cap_));
    }
    // Frees every segment.
    void release() {
        for (T* segment : segments_) ::operator delete (segment, std::align_val_t{kLine});
        segments_.clear();
        segments_.shrink_to_fit();
        reserved_ = 0;
        count_ = 0;
    }
    std::int32_t count() const { return count_; }
    // Drops the elements from n on (n not above the count).
    void truncate(std::int32_t n) { count_ = n; }
    // Appends and gives the new index, or -1 when the array cannot grow.
    std::int32_t append(const T& value) {
        // The room already there is checked inline; growing is out of line.
        if ((count_ >= cap_ || count_ >= reserved_) && !growFor(count_ + 1)) return -1;
        (*this)[count_] = value;
        return count_++;
    }
    // Appends n elements for the caller to write, and gives the index of
    // the first; -1 (nothing appended) when the array cannot grow so far.
    std::int32_t appendSpace(std::int32_t n) {
        const std::int32_t first = count_;
        if (n < 0 || first > cap_ - n || !reserve(first + n)) return -1;
        count_ = first + n;
        return first;
    }
    T& operator[](std::int32_t i) { return segments_[static_cast<std::size_t>(i >> shift_)][i & mask()]; }
    const T& operator[](std::int32_t i) const {
        return segments_[static_cast<std::size_t>(i >> shift_)][i & mask()];
    }
    void setCap(std::int32_t cap) { cap_ = cap; }
    std::int32_t cap() const { return cap_; }

    // The elements' places, held by value for a loop that writes records of
    // this array: read through the array, the segment table and the shift
    // would be read again after every store, which could (as far as the
    // compiler knows) have changed them.  Valid until the array grows.
    class Places {
    public:
        T& operator[](std::int32_t i) const {
            return segments_[static_cast<std::size_t>(i >> shift_)][i & mask_];
        }
        // Element i, given element i - 1 (or null): inside a segment the
        // next place, without a look into the segment table.
        T* after(T* previous, std::int32_t i) const {
            return previous && (i & mask_) != 0 ? previous + 1 : &(*this)[i];
        }

    private:
        friend class WorkArray;
        Places(T* const* segments, std::int32_t shift, std::int32_t mask)
            : segments_(segments), shift_(shift), mask_(mask) {}
        T* const* segments_;
        std::int32_t shift_, mask_;
    };
    Places places() { return Places(segments_.data(), shift_, mask()); }

private:
    static constexpr std::size_t kLine = 64;
    std::int32_t mask() const { return (std::int32_t{1} << shift_) - 1; }
    std::size_t segmentBytes() const { return (std::size_t{1} << shift_) * sizeof(T); }
    // Segments for n elements.  A new segment is about to be filled, so its
    // pages are mapped in one call instead of faulting in one by one (a
    // large trace fills hundreds of megabytes).
    bool reserve(std::int32_t n) {
        while (reserved_ < n) {
            void* segment = ::operator new (segmentBytes(), std::align_val_t{kLine}, std::nothrow);
            if (!segment) return false;
            prepareForWriting(segment, segmentBytes());
            try {
                segments_.push_back(static_cast<T*>(segment));
            } catch (const std::bad_alloc&) {
                ::operator delete (segment, std::align_val_t{kLine});
                return false;
            }
            reserved_ = static_cast<std::int64_t>(segments_.size()) << shift_;
        }
        return true;
    }
    // Room for n elements, within the cap.
    [[gnu::noinline]] bool growFor(std::int32_t n) { return n <= cap_ && reserve(n); }
    std::vector<T*> segments_;
    std::int64_t reserved_ = 0;  // elements the segments hold
    std::int32_t count_ = 0;
    std::int32_t shift_ = -1;
    std::int32_t cap_ = kMaxSegArrayElements;
};

// Asks the memory for every cache line that the record touches: a record
// that does not start on a line may reach one line further than its size.
template <class T>
inline void prefetchWhole(const T& record) {
    const char* first = reinterpret_cast<const char*>(&record);
    for (std::size_t offset = 0; offset < sizeof(T); offset += 64) __builtin_prefetch(first + offset);
    __builtin_prefetch(first + sizeof(T) - 1);
}

// One piece of an edge under refinement.
struct EdgePiece {
    std::int32_t cell = 0;    // top-cell slot
    int orientation = 0;      // 0 vertical (along y at fixed x), 1 horizontal
    double fixed = 0.0;       // the fixed coordinate
    int side = 0;             // 0 left or bottom edge, 1 right, top or inner edge
    double g = 0.0, h = 1.0;  // parameter range along the edge
    double a = 0.0, b = 0.0;  // normalised heights at g and h
    std::int32_t depth = 0;
};

// What one edge produced.
struct EdgeResult {
    IndexRange crossings;
    IndexRange vertices;  // scratch edge vertices
};

// A (sub)cell under test.
struct SubCell {
    std::int32_t cell = 0;  // top-cell slot
    IndexRange crossings[4];
    IndexRange vertices[4];  // scratch edge vertices
    IndexRange knownPoints;
    IndexRange onLevelPoints;
    double corners[4] = {0.0, 0.0, 0.0, 0.0};
    double x0 = 0.0, y0 = 0.0, x1 = 1.0, y1 = 1.0;
    std::int32_t depth = 0;
};

// The cell and Morton key of a known point.
struct PointKey {
    std::uint32_t cell = 0;
    std::uint32_t subcell = 0;
};

class QuadGrid {
public:
    QuadGrid();
    QuadGrid(const QuadGrid&) = delete;
    QuadGrid& operator=(const QuadGrid&) = delete;

    // Traces every level of the client: true when the contours were produced
    // and handed over; false on cancel, failure or a degenerate grid, with
    // the client's earlier levels left in place.  endTrace follows every
    // beginTrace.
    bool traceContours(ContourTraceClient& client);

    // ---- the rules, for their own sake and for tests

    // The subdivision depth for a grid of nx x ny nodes.
    static std::int32_t depthForNodes(std::int32_t nx, std::int32_t ny);
    // h moved off the levels first + k * interval.
    static double shiftOffLevel(double h, double first, double interval);
    // A node height as the cell walk reads it, once buildGrid has set the
    // levels and the scale: n is h moved off the levels, in normalised
    // units, and band the floor of n in intervals above the first level.
    void normaliseNode(double h, double& n, double& band) const;

    // ---- the stages of a trace, each usable on its own (tests)

    // Setup: node counts, depth, transform, levels, the top cells' first
    // column and the known points.  False on a degenerate grid, missing
    // extents or an unusable interval (the walk refuses non-finite node
    // heights as it reads them).
    bool buildGrid(ContourTraceClient& client);
    // Walks every top cell, joins the chains and emits the levels.
    bool resolveAllCells();
    // The walk alone: every top cell column by column, its shared edges
    // inherited from its left and lower neighbours; false on cancel or a
    // failed append.
    bool walkCells();
    // Releases the work arrays and forgets the client.
    void finish();

    // Refines one edge piece (and its halves) into crossings and scratch
    // vertices; false on a failed append.
    bool refineEdge(const EdgePiece& piece, EdgeResult& out);
    // Resolves one (sub)cell or splits it; false only on a failed append.
    bool subdivideCell(const SubCell& cell);
    bool resolveCell(const SubCell& cell);
    // Links two crossings into a segment; false when it cannot be stored.
    bool linkCrossings(std::int32_t from, std::int32_t to, std::int32_t depth);
    // Joins the segments into chains; false on cancel.
    bool joinChains();
    // Builds the chain through the segments first..last when it survives;
    // walkOrdered when chainOrder_ already holds its segments from `first`
    // on, as the walk that joined them found them.
    bool buildChain(std::int32_t first, std::int32_t last, std::int32_t count, bool walkOrdered = false);
    // Hands every level over to the client.
    void emitLevels();
    // Makes the directions of F and T unit vectors and gives the length of
    // the tangents of segment F -> T: the distance between them, cut back to
    // keep the curve in its sub-cell.
    double limitTangents(std::int32_t from, std::int32_t to, std::int32_t depth);

    PointKey pointKey(double x, double y) const;
    void shiftOffSubcellLines(double& x, double& y) const;
    bool isRedundantPoint(double x, double y) const;
    // Loads, filters and sorts the client's known points.
    void loadKnownPoints();
    void indexKnownPoints();

    // Sets a top cell (column, row) up: corners read, point ranges found.
    // Cells must be prepared in column-major order.
    bool prepareTopCell(std::int32_t column, std::int32_t row);
    // The slot of top cell (column, row) while its column or the next one is
    // processed.
    std::int32_t cellSlot(std::int32_t column, std::int32_t row) const { return (column & 1) * rows_ + row; }
    bool processTopCell(std::int32_t column, std::int32_t row);

    // ---- state, read by tests
    std::int32_t maxDepth() const { return maxDepth_; }
    // The most chain nodes that smoothing merges into one curve node (0: no
    // limit, each run then costs the square of its length).
    void setSmoothRun(std::int32_t nodes) { smoothRun_ = nodes; }
    static constexpr std::int32_t kSmoothRun = 32;
    // Whether cells that no level crosses are settled from their corners
    // alone (the default) or resolved in full like any other.
    void setClearCellShortcut(bool on) { clearCellShortcut_ = on; }
    // Whether each chain's curve nodes are captured as it is built (the
    // default), so that its crossings can go before the lines are made, or
    // read from the crossings when it is emitted.
    void setNodeCapture(bool on) { nodeCapture_ = on; }
    // Whether each segment learns what lies across its ends as the walk
    // links it and its twins (the default), so that joining the chains need
    // not pass over every crossing first when the edge normals need no
    // conversion; otherwise that pass fills them in.
    void setLinkedEnds(bool on) { linkedEnds_ = on; }
    double cellScale() const { return u_; }
    double normalisedInterval() const { return intervalN_; }
    double normalisedFirst() const { return firstN_; }
    std::int32_t columns() const { return columns_; }
    std::int32_t rows() const { return rows_; }
    TopCell& topCell(std::int32_t slot) { return cells_[slot]; }
    WorkArray<ContourCrossing>& crossings() { return crossings_; }
    WorkArray<EdgeVertex>& scratchVertices() { return scratch_; }
    WorkArray<CrossingLink>& segments() { return segments_; }
    WorkArray<ContourChain>& chains() { return chains_; }
    WorkArray<KnownPoint>& knownPoints() { return known_; }
    WorkArray<KnownPoint>& onLevelPoints() { return onLevel_; }
    // World point of a position in top cell (i, j).
    Point2D worldPoint(std::int32_t i, std::int32_t j, double x, double y) const {
        return Point2D{(i + x) * dx_ + x0_, (j + y) * dy_ + y0_};
    }
    // The on-level known point that crossing c stands for, or null for any
    // other crossing.
    const KnownPoint* knownPointOf(const ContourCrossing& c) const {
        return c.kind != CrossingKind::Edge && c.point >= 0 && c.point < onLevel_.count() ? &onLevel_[c.point]
                                                                                          : nullptr;
    }
    // The supplied direction of the on-level known point that crossing c
    // stands for; none for any other crossing.
    Point2D pointDirectionOf(const ContourCrossing& c) const {
        const KnownPoint* p = knownPointOf(c);
        return p ? p->pointDirection : Point2D{};
    }
    // World point of crossing c: a known point's as it was supplied, any
    // other's from its place in its top cell (the very expression that
    // placed it, so the same bits).
    Point2D worldOf(const ContourCrossing& c) const {
        if (const KnownPoint* p = knownPointOf(c)) [[unlikely]]
            return Point2D{p->worldX, p->worldY};
        return worldPoint(c.column, c.row, c.x, c.y);
    }
    // World height of crossing c: a known point's as supplied, a level's
    // from its normalised height.
    double worldZOf(const ContourCrossing& c) const {
        if (const KnownPoint* p = knownPointOf(c)) [[unlikely]]
            return p->worldZ;
        return c.height * u_;
    }
    // A known point's normalised height becomes a level index.
    std::int32_t nearestLevel(double hN) const;

    // The most levels a trace walks; more fail the trace.
    static constexpr double kMaxLevels = 1000000.0;
    // The most crossings (and segments) a trace holds, about 1.5 GB of
    // crossings: a fine interval over a large rough site (840 levels over
    // 30 km of real hills need about 14 million) fits, a runaway one stops.
    static constexpr std::int32_t kMaxTraceCrossings = 24000000;
    // The cap new traces take (kMaxTraceCrossings unless a test lowers it).
    static std::int32_t traceCapacity;
    // Whether the last trace failed because its crossings or segments
    // reached kMaxTraceCrossings (not a cancel or a bad height), and which
    // share of the grid's columns it had walked by then.
    bool ranOutOfRoom() const { return ranOutOfRoom_; }
    double walkedShare() const { return walkedShare_; }

private:
    // Setup and walk (quad_grid.cpp).
    bool startProgress(std::int32_t phase, std::int32_t units);
    // Reports step `step` of the current phase; false on cancel.  Called
    // once per segment while chains are joined, so it is kept inline.
    bool reportStep(std::int32_t step) {
        const std::int64_t done = static_cast<std::int64_t>(phase_) * phaseUnits_ + step;
        if (done > 2 * static_cast<std::int64_t>(phaseUnits_)) return true;
        double fraction = static_cast<double>(done) / (2.0 * phaseUnits_ * 1.2);
        return client_->reportProgress(fraction);
    }
    double sampleHeight(double x, double y, bool& ok);
    bool inheritEdge(std::int32_t column, std::int32_t row, CellEdge edge);
    // inheritEdge for a neighbour's edge that the walk knows to be empty:
    // the empty ranges start where copies would have gone, and the
    // neighbour's record is not read.
    void inheritEmptyEdge(std::int32_t column, std::int32_t row, CellEdge edge);
    // Appends `copy` (a crossing placed on the other side of its edge) as
    // the twin of crossing `original`: free, with the sign and the normal
    // reversed.  False (and the trace failed) when it cannot be stored.
    bool appendTwin(std::int32_t original, ContourCrossing copy);
    // The normalised corner heights of top cell (column, row), index
    // 2 * di + dj; false on a height that is not a number.
    bool readCorners(std::int32_t column, std::int32_t row, double* corners);
    // Fills the slot of top cell (column, row): its corners, empty ranges
    // and its known points.
    void setUpTopCell(std::int32_t column, std::int32_t row, const double* corners);
    // Empties a top cell's ranges and stores its place and corners; no
    // known point is assigned to it.  The fields are stored one by one: a
    // copy of the corners or of a whole record compiles here to a memmove
    // call or a string store, dearer than the stores themselves.
    static void resetTopCell(TopCell& cell, std::int32_t column, std::int32_t row, const double* corners) {
        const double c0 = corners[0], c1 = corners[1], c2 = corners[2], c3 = corners[3];
        cell.corners[0] = c0;
        cell.corners[1] = c1;
        cell.corners[2] = c2;
        cell.corners[3] = c3;
        cell.segments = IndexRange{};
        cell.column = static_cast<std::int16_t>(column);
        cell.row = static_cast<std::int16_t>(row);
        for (int e = 0; e < 4; ++e) {
            cell.crossings[e] = IndexRange{};
            cell.vertices[e] = IndexRange{};
        }
        cell.knownPoints = IndexRange{};
        cell.onLevelPoints = IndexRange{};
        cell.status = CellStatus::Clear;
    }
    void assignPointRanges(TopCell& cell);
    bool levelsUsable();

    // Edges (quad_grid_edges.cpp).
    enum class Placement { Placed, SplitNeeded, Failed };
    Placement placeEdgeCrossings(const EdgePiece& piece);
    bool edgeNeedsSplit(const EdgePiece& piece);
    void setCrossingSign(ContourCrossing& c, int orientation, int side, double a, double b) const;
    bool addKnownPoint(double x, double y, double z);
    bool addOnLevelPoint(double x, double y, double z, bool hasDirection, bool isFixed, Point2D direction);
    void fillKnownPoint(KnownPoint& p, double x, double y, double z) const;

    // Cells (quad_grid_cells.cpp).
    bool copyTwins(std::int32_t first, std::int32_t end, IndexRange& copies);
    bool linkThroughPoint(std::int32_t point, std::int32_t current, std::int32_t next, std::int32_t depth);
    bool pairCrossings(const SubCell& cell, const std::int32_t* order, std::int32_t q, std::int32_t onLevel);
    void extendByKnownPoints(const SubCell& cell, double& lo, double& hi) const;
    bool resolveSaddle(const std::int32_t* order, std::int32_t depth);
    // Sets up and settles top cell (column, row) in `cell`, whose corners
    // lie between the same two levels, without building its edges: the walk
    // has found that nothing else can make a level cross it.  segmentsEnd
    // is the count of segments, where its empty range of them starts.
    static void settleClearCell(TopCell& cell, std::int32_t column, std::int32_t row, const double* corners,
                                std::int32_t segmentsEnd);
    // Settles the cells of column `column` from row `row` on for as long as
    // each can be settled: its corners share a band and its left
    // neighbour's right edge is empty (rightEdgeFree_), while the caller
    // knows that nothing else can split an edge and that the top edge of
    // the cell below `row` is empty.  Gives the first row not settled
    // (rows_ when the column is done).
    std::int32_t settleClearCells(std::int32_t column, std::int32_t row);
    // Reads the nodes of grid column i into the buffers of its parity:
    // normalised heights and their level bands (floor of the height in
    // intervals above the first level).  Corner heights keep at least 1e-7
    // of an interval from every level, so a cell whose four corners share a
    // band has no level between them.  False on a height that is not a
    // number.
    bool loadNodeColumn(std::int32_t i);
    void markFailed();

    // Chains (quad_grid_chains.cpp).
    // Walks the links from segment `key` back to the chain's start or on to
    // its end, counting the segments; a forward walk appends each segment
    // it passes to chainOrder_.
    std::int32_t followChain(std::int32_t key, bool forward, std::int32_t& count);
    bool dropShortSegments(std::int32_t& first, std::int32_t& last, std::int32_t& count);
    // Sets the tangents along the chain from its first segment, and
    // captures its curve nodes on the way (see captureNodes).
    void setChainTangents(ContourChain& chain);
    // The chain's segments from `first` on along their links, into
    // chainOrder_ (at most `count` + 1 of them).
    void gatherChain(std::int32_t first, std::int32_t count, bool forward);
    // Asks the memory for the two crossings of a segment some places after
    // `position` in chainOrder_, and for a segment further on, so that a
    // walk along a chain does not wait for each record in turn.
    void prefetchAhead(std::size_t position);
    // The same for a walk over chainOrder_ from its end back to its start:
    // the segment record further ahead, the crossings nearer.  Both are
    // defined inline in quad_grid_chains.cpp, their only user: called out
    // of line they fetch nothing, since the compiler drops the calls.
    void prefetchBehind(std::size_t position);
    // The last direction made unit length, and the result, so that the
    // next segment of a chain, whose start direction is its reverse, need
    // not measure it again.
    struct UnitMemo {
        Point2D given{}, unit{};
        bool valid = false;
    };
    // limitTangents with the distance between the two crossings known.
    double limitTangents(std::int32_t from, std::int32_t to, std::int32_t depth, double len,
                         UnitMemo* memo = nullptr);
    void emitLevelChains(ContourLevel& level, double z, std::int32_t& cursor, bool smooth, double siteDiagonal);

    ContourTraceClient* client_ = nullptr;
    double dx_ = 1.0, dy_ = 1.0, x0_ = 0.0, y0_ = 0.0;
    double u_ = 1.0, dxN_ = 1.0, dyN_ = 1.0;
    double interval_ = 1.0, first_ = 0.0, intervalN_ = 1.0, firstN_ = 0.0;
    double perInterval_ = 1.0, perIntervalN_ = 1.0;  // reciprocals of the intervals
    // Nodes with |h| up to this take their band from the shift's quotient
    // (normaliseNode); negative where the scales rule that out.
    double bandFromShiftLimit_ = -1.0;
    std::int32_t columns_ = 0, rows_ = 0;
    std::int32_t maxDepth_ = 6;
    std::int32_t smoothRun_ = kSmoothRun;
    bool clearCellShortcut_ = true;
    bool nodeCapture_ = true;
    bool linkedEnds_ = true;
    // The segments' ends were kept up to date through the whole walk.
    bool endsLinked_ = false;
    std::int32_t phase_ = -1, phaseUnits_ = 1;
    bool appendFailed_ = false;
    bool ranOutOfRoom_ = false;
    double walkedShare_ = 0.0;
    // Merge cursors of the two point arrays over the top cells.
    std::int32_t knownCursor_ = 0, onLevelCursor_ = 0;

    WorkArray<ContourCrossing> crossings_;
    WorkArray<KnownPoint> known_;
    // The known points of top cell (i, j), column by column, are
    // known_[knownStarts_[i * rows_ + j]] up to knownStarts_[i * rows_ + j + 1].
    std::vector<std::int32_t> knownStarts_;
    WorkArray<KnownPoint> onLevel_;
    WorkArray<EdgeVertex> scratch_;
    // The top cell that processTopCell hands to the subdivision.  Each call
    // writes every field but the extent and the depth, which keep a top
    // cell's defaults: kept here, it is not filled with zeros again first.
    SubCell topSub_;
    // Stored edge vertices by column parity: only the previous column's right
    // edges and the current column's top edges are ever shared, so the array
    // of column i is recycled for column i + 2.
    WorkArray<EdgeVertex> stored_[2];
    WorkArray<CrossingLink> segments_;
    WorkArray<ContourChain> chains_;
    // The segments of the chain in hand, in the order of its walk.
    std::vector<std::int32_t> chainOrder_;
    // The live segments of every built chain, first to last, one chain after
    // the other.
    std::vector<std::int32_t> chainSegments_;
    // The curve nodes of every chain, captured as each is built, while
    // nodesFinal_ holds (see captureNodes).
    WorkArray<ChainNode> chainNodes_;
    bool nodesFinal_ = true;
    void captureNodes(ContourChain& chain);
    // Marks that a chain walk stopped with a link beyond its end; gives
    // `current`.
    std::int32_t linkedOutside(std::int32_t current);
    // The curve nodes of the chain being emitted; it only grows.
    std::vector<CurveNode> curveNodes_;
    // Lines of the level being emitted, kept from level to level with their
    // pieces and break vertices: line k of a level is built over line k of
    // the one before instead of in fresh storage.  A level borrows them
    // while the client copies it.
    std::vector<std::unique_ptr<ContourLine>> linePool_;
    // Pool line k made ready to be built over like a fresh line.
    ContourLine& recycledLine(std::int32_t k);
    // The level's lines go back to the pool, fresh lines left in their place.
    void returnLines(ContourLevel& level);
    // Whether the segments' ends (CrossingLink::fromEnd, toEnd) are filled
    // in and kept: only while chains are joined, and only when every twin
    // points back at its crossing; otherwise a walk reads the crossings.
    bool endsCached_ = false;
    // The segment using crossing x becomes `segment`.
    void setCrossingSegment(std::int32_t x, std::int32_t segment);
    // The end of `segment` at crossing x learns what lies across it.
    void setEndAt(std::int32_t segment, std::int32_t x, SegmentEnd across) {
        CrossingLink& seg = segments_[segment];
        if (seg.from == x) seg.fromEnd = across;
        if (seg.to == x) seg.toEnd = across;
    }
    // The nodes of the two grid columns around the column of cells being
    // walked, by column parity.
    std::vector<double> nodeHeights_[2], nodeBands_[2];
    // Top cells of two columns: the one being processed and the one before.
    WorkArray<TopCell> cells_;
    // By row: 1 while the right edge of the last walked cell of that row
    // holds no crossing and no stored vertex, so that its right neighbour
    // can be settled without reading that cell.
    std::vector<std::uint8_t> rightEdgeFree_;
};
