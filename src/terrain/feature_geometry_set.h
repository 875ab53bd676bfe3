#pragma once
// A small set of plan-view elements that say where, and how, the terrain
// surface is shaped locally (a circle around a changed elevation, a polygon,
// a band along a path segment, a changed contour stretch, a moved 3D point).
// The set keeps its elements and the pairs of elements that overlap, answers
// whether a point lies in a modified area, and walks the elements handing
// their samples to a callback of the caller. It knows nothing about the
// terrain: the surface interpreters turn the samples into constraints.
//
// Nothing here reports an error to the user: a builder with invalid
// parameters or an element that cannot be stored leaves the set unchanged.

#include <cstdint>
#include <memory>
#include <vector>

#include "records/item_records.h"
#include "platform/value_records.h"
#include "platform/containers.h"
#include "platform/memory.h"

struct ContourLine;

// Bits of a sample's flags word.
namespace SampleBit {
// What the sample is: a member of a constraint chain or a single point
// (0: not stated, a single point).
constexpr int32_t RoleMask = 0x3;
constexpr int32_t ChainMember = 0x1;
constexpr int32_t SinglePoint = 0x2;
// What the vector is: a direction the constraint keeps, a fixed surface
// normal, or nothing (0: the normal is to be estimated).
constexpr int32_t VectorMask = 0x30;
constexpr int32_t Direction = 0x10;
constexpr int32_t FixedNormal = 0x20;
// First and last sample of a chain.
constexpr int32_t ChainStart = 0x200;
constexpr int32_t ChainEnd = 0x400;
// The anchor of an element (circle centre, polygon reference point, moved
// point), and a sample on a node of its contour (0x1000 marks node samples).
constexpr int32_t PlaceMask = 0x3000;
constexpr int32_t NodeMark = 0x1000;
constexpr int32_t Anchor = 0x2000;
constexpr int32_t OnNode = 0x3000;
}  // namespace SampleBit

// One sample handed to the surface interpreters (56 bytes).
struct SampleVertex {
    Point3D position;
    Point3D vector;  // a surface normal, a direction or zero, as the flags say
    int32_t flags = 0;
    int32_t spare = 0;

    void setFlags(int32_t clearMask, int32_t setMask) { flags = (flags & ~clearMask) | setMask; }
    void clearFlags(int32_t mask) { flags &= ~mask; }
    int32_t testFlags(int32_t mask) const { return flags & mask; }
};
static_assert(sizeof(SampleVertex) == 56);

// The samples of one element (at most 9999).
using SampleVertexList = BoundedDynList<SampleVertex>;

// Receives one sample and the caller's context; its result is ignored.
using SampleVertexCallback = void (*)(SampleVertex sample, void* context);

enum class ElementType : int32_t { Circle = 0, Polygon = 1, Band = 2, ContourBand = 3, PointPair = 4 };

// The element classes' common operations.
class GeometryElement {
public:
    virtual ~GeometryElement() = default;
    // Sets every field to its empty value.
    virtual void reset() = 0;
    // Frees the storage the element owns.
    virtual void release() {}
    // Plan containment; z is not used.
    virtual bool contains(double x, double y, double z) const = 0;
    // Appends the element's primary samples (anchors, centre lines) to the
    // list: their number, -1 on failure.
    virtual int emitPrimary(double step, SampleVertexList& list) = 0;
    // Appends the samples where the modified area meets the existing
    // surface: their number, -1 on failure.
    virtual int emitOutline(double step, SampleVertexList& list) = 0;
    // Draws the element's anchor, or its outline, with the property block.
    virtual void drawMarker(PropertyBlock props, int mode) = 0;
    virtual void drawOutline(PropertyBlock props, int mode) = 0;
    virtual ElementType typeCode() const = 0;
    // Elements are never equal.
    virtual bool equals(const GeometryElement&) const { return false; }
    virtual int byteSize() const = 0;
    // Plan box of the element's anchor: min x, min y, max x, max y.
    virtual void getBox(double& minX, double& minY, double& maxX, double& maxY) const = 0;
    // A plan box (min x, min y, max x, max y) outside which the element
    // contains no point; false when the element knows none.
    virtual bool reachBox(double&, double&, double&, double&) const { return false; }
};

// A pair of overlapping elements by their indices in the set.
struct IndexPair {
    int32_t newer = 0;
    int32_t older = 0;
};

class FeatureGeometrySet {
public:
    // The element table holds at most this many elements.
    static constexpr int32_t kMaxElements = kMaxListElements;

    FeatureGeometrySet();
    ~FeatureGeometrySet();
    FeatureGeometrySet(const FeatureGeometrySet&) = delete;
    FeatureGeometrySet& operator=(const FeatureGeometrySet&) = delete;

    // An empty element table of 5 slots (growth step 5) and a pair list of
    // limit 5 (delta 5); the set is ready.
    bool prepare();
    // Destroys every element, frees the element table and the pair list,
    // empties the box and clears ready; the result of the pair list reset.
    bool clear();
    bool isEmpty() const { return elements_.empty(); }
    bool isReady() const { return ready_; }
    // Union of the elements' boxes; +1e101 / -1e101 while empty.
    void getBox(double& minX, double& minY, double& maxX, double& maxY) const;

    // The builders check their parameters and change nothing when a check
    // fails: radius > 0; a point Handle with more than 3 points (closing
    // point included); a Handle with at least 2 points and width > 0.
    void addCircle(double x, double y, double z, double radius);
    void addPolygon(double x, double y, double z, Handle points, int32_t count);
    // One band element per consecutive point pair.
    void addBandPath(Handle points, int32_t count, double width);
    // One contour band element per changed stretch between the unedited and
    // the edited contour; width > 0 and step > 0.
    void addContourChanges(const ContourLine& unedited, const ContourLine& edited, double width, double step);
    // The positions of two kind-1 records; radius > 0.
    void addPointPair(const PointItem& unedited, const PointItem& moved, double radius);

    // Appends the element, widens the box and records its overlap pairs.
    // False (the set unchanged, the element destroyed) when the table cannot
    // take it.
    bool add(std::unique_ptr<GeometryElement> element);

    // Walks the elements' primary samples, every one delivered.
    void emitPrimarySamples(double step, SampleVertexCallback callback, void* context);
    // Walks the elements' outline samples; a sample that lies inside an
    // element overlapping its own is not delivered.
    void emitOutlineSamples(double step, SampleVertexCallback callback, void* context);
    // Hands the samples of element `index` to the callback, with the overlap
    // filter when asked; the number of samples left in the list, -1 (no
    // callback) for an index outside the elements or a list without storage.
    int deliverSamples(bool filter, int32_t index, SampleVertexList& list, SampleVertexCallback callback,
                       void* context);
    // The first nonzero answer of the elements' containment in order; 0.
    int containsPoint(double x, double y, double z) const;

    int32_t elementCount() const { return static_cast<int32_t>(elements_.size()); }
    const GeometryElement* element(int32_t i) const;
    int32_t pairCount() const { return pairs_._count; }
    // Pair i, or {-1, -1} outside the list.
    IndexPair pair(int32_t i) const;
    // Index of the first pair of the two indices in either order, or -1.
    int32_t findPair(int32_t a, int32_t b) const;

private:
    void walk(bool outline, double step, SampleVertexCallback callback, void* context);
    bool makeReady() { return ready_ || prepare(); }
    void resetBox();
    void buildReachIndex() const;
    void recordPairs(int32_t newIndex);

    // The elements, owned, in the order they were added; the table's
    // capacity grows by its step up to kMaxElements.
    std::vector<std::unique_ptr<GeometryElement>> elements_;
    int32_t capacity_ = 0;
    int32_t growthStep_ = 0;
    DDynArray<IndexPair> pairs_;
    double minX_ = kHugeValue;
    double maxX_ = -kHugeValue;
    double minY_ = kHugeValue;
    double maxY_ = -kHugeValue;
    bool ready_ = false;

    // Where containsPoint looks: the elements by the cells of a grid over
    // their reach boxes (each cell's element indices in order), and the
    // elements without a reach box, which are asked everywhere. Built on
    // the first question after the elements changed.
    struct ReachIndex {
        bool valid = false;
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        double cellWidth = 1.0, cellHeight = 1.0;
        int32_t columns = 0, rows = 0;
        std::vector<int32_t> cellStart;  // columns * rows + 1 offsets into cellElements
        std::vector<int32_t> cellElements;
        std::vector<int32_t> everywhere;
        int32_t cellOf(double v, double low, double size, int32_t n) const;
    };
    mutable ReachIndex reach_;
};

// The reach of an element in the overlap test: a circle's radius, a band's
// width; 0 for the other types.
double elementReach(const GeometryElement& element);
// Plan distance between two elements for the overlap test; 1e101 for pairs
// other than circle and band in any combination.
double elementDistance(const GeometryElement& older, const GeometryElement& newer);
// True when the reaches of two circles or bands add up to more than their
// distance; false for every other pair.
bool elementsInteract(const GeometryElement& older, const GeometryElement& newer);

// A set for a document (created with it, destroyed when it closes); null
// when memory is lacking.
FeatureGeometrySet* newFeatureGeometrySet();
// Destroys the set; null is passed over.
void deleteFeatureGeometrySet(FeatureGeometrySet* set);
