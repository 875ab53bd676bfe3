// The ponds of a document: the outlines found by pond tracing, the holder
// that keeps the current result and the one before it, and the services
// that show, recompute, draw, query and raise them.
//
// A pond is a PointArrayList: ring 0 its outline, further rings islands,
// every ring an open polygon of Point3D stored anticlockwise whose z is the
// water level.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/value_records.h"
#include "geometry/kernel/point_array_set.h"

class GridHeightSource;
class PondProgress;
struct ContourLevel;

// A plane box; the empty box has min above max.
struct PondBox {
    double minX = 1e101, minY = 1e101, maxX = -1e101, maxY = -1e101;
};

class PondResult {
public:
    // The saddle merge distance and the water-level offset of pond tracing.
    static constexpr double kTolerance = 0.025;
    // The most boxes a result holds.
    static constexpr std::size_t kMaxBoxes = 1000000;

    double tolerance = 0.0;
    PointArraySet ponds;
    std::vector<PondBox> boxes;  // box i bounds ring 0 of pond i

    PondResult() = default;
    PondResult(const PondResult&) = delete;
    PondResult& operator=(const PondResult&) = delete;

    // Frees every ring, pond and the boxes; tolerance 0.
    void reset();
    // Frees every ring, pond and the boxes; the tolerance stays.
    void clear();
    // Moves the contents of `source` here (this result's own are freed);
    // the source is left empty with tolerance 0.
    void takeFrom(PondResult& source);

    // Fills every pond, last to first: ring 0 in the colour, islands in the
    // default colour 0 over it.
    void draw(int colourIndex) const;
    // When a pond whose box holds (x, y) (max sides excluded) contains the
    // point, its water level goes to point.z: true.  Else false, z unchanged.
    bool waterLevelAt(Point3D& point) const;
    // Raises every ring point by dz; the boxes are plane boxes and stay.
    void raise(double dz);

    // Appends the ponds of one level that no pond of the result covers.
    void addUncovered(const PointArraySet& levelPonds);
    // Replaces the ponds by their union: overlapping or touching ponds
    // become one.
    void mergeOverlapping();
    // One box per pond, over its ring 0.
    void computeBoxes();
};

// Extends the box over ring 0 of the pond.
void pondBoundingBox(PondBox& box, const PointArrayList& pond);

// The water level traced for a saddle at h: tolerance below it, moved off
// the contour levels so that a pond's edge never runs along a contour line
// (a fraction of the interval under 0.1 or over 0.9 moves down to 0.1 past
// the level below).  A non-positive or non-finite interval moves nothing.
double pondWaterLevel(double saddle, double tolerance, double contourInterval);

// Builds the ponds of one traced level into levelPonds (emptied first):
// closed lines traced clockwise (lower ground inside) that lie inside the
// sampler's site boundary become ponds, ordered innermost first, and every
// anticlockwise line (a hill) becomes an island of the innermost pond
// around it.
void assembleLevelPonds(GridHeightSource& sampler, const ContourLevel& level, PointArraySet& levelPonds);

// The same from closed rings of one level (open polygons; consumed): the
// clockwise rings inside the site boundary become ponds, the anticlockwise
// ones islands.
void assembleRingPonds(std::vector<PointBuffer>& rings, const PointBuffer& boundary, PointArraySet& levelPonds);

// Fills the result with the ponds of the sampler's surface, each at the
// highest water level it holds.  1 when complete; 0 without progress or
// sampler, and after a cancel (then the result holds no ponds).
int tracePondOutlines(PondResult& result, PondProgress* progress, GridHeightSource* sampler,
                      double contourInterval);

// ------------------------------------------------------------------ the holder

struct PondSlot {
    static constexpr std::int32_t kEmpty = 0;
    static constexpr std::int32_t kPrevious = 1;
    static constexpr std::int32_t kCurrent = 2;

    std::int32_t state = kEmpty;
    PondResult result;

    void init();
    void release();
    void reset();
    // Takes over the source's ponds (the source is left empty); state 0.
    void take(PondResult& source);
    void setState(std::int32_t s) { state = s; }
    // One reference less: 2 becomes 1, 1 becomes 0 and releases the result.
    void unref();
};

struct PondResults {
    std::int32_t current = -1;
    PondSlot slots[2];
    std::uint8_t pondCancelEnabled = 1;
    std::uint8_t pondsShown = 0;

    // The state of the current slot, 0 without one.
    std::int32_t state() const;
    void releaseAll();
    // The result becomes current (state 2); the one before stays as previous.
    void install(PondResult& result);
    // Undo: the previous result becomes current and the current previous.
    void swapSlots();
    void draw(int colourIndex) const;
    bool waterLevelAt(Point3D& point) const;
    void raise(double dz);
};

// What one pond computation came to.
enum class PondRunOutcome { Built, Cancelled, NoGrid };

// Computes the ponds of the current document into the result.
PondRunOutcome runPondComputation(const PondResults& holder, PondResult& result);
// True when the result was built.
bool computePonds(PondResults& holder, PondResult& result);
// Shows the ponds when display is on and no current result exists; a failed
// computation switches display off.
void updatePonds(PondResults* holder);
// After a feature edit: a fresh result when display is on (false when it
// was cancelled; the old result stays); display off releases the results.
bool recomputePonds(PondResults* holder);
// After an undo: the previous result comes back, computed only when there
// is none.
void resetAndUpdatePonds(PondResults* holder);

// ---- the current document's holder

PondResults* newPondResults();
void deletePondResults(PondResults* results);
// The document's interactive byte: Esc may stop a pond computation.
void setPondsInteractive(bool interactive);
bool pondsShown();
// The water level of the current document's pond holding the point (its z
// becomes the level); false without ponds or outside every pond.
bool documentPondWaterLevelAt(Point3D& point);
void resetAndUpdatePonds();
bool recomputePonds();
void shiftPondElevations(double dz);
// Draws the holder's current ponds with the colour index.
void drawPondResults(const PondResults* results, int colourIndex);
