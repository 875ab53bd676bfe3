#pragma once
// The interpreter of a full surface build: the document's 3D points and
// contour lines as they stood at the last build (a changed item contributes
// its earlier copy) plus everything new, and two frames of extra points
// around the data so that the network reaches smoothly beyond it. The first
// frame's heights come from a weighted least-squares fit over the data; the
// second frame's points are deferred and take the height of the surface
// built so far.

#include <cstdint>
#include <vector>

#include "platform/value_records.h"
#include "terrain/interpreter.h"

struct ContourLine;

// Sub-kind bits of the flags word of 3D points and contour lines.
namespace SurfaceBits {
constexpr std::uint32_t PointNew = 0x40000;     // 3D point new or changed since the last build
constexpr std::uint32_t PointHeld = 0x30000;    // 3D point the surface holds (either bit)
constexpr std::uint32_t PointTaken = 0x20000;   // given to a 3D point a build took in
constexpr std::uint32_t ContourNew = 0x20000;   // contour line new or changed
constexpr std::uint32_t ContourHeld = 0x50000;  // contour line the surface holds (either bit)
constexpr std::uint32_t ContourCopy = 0x80000;  // the unedited copy of a changed contour
constexpr std::uint32_t Converted = 0x80;       // set on records a build replaced
constexpr std::uint32_t ChangeBit = 0x40;
}  // namespace SurfaceBits

// Chain kinds the interpreters make.
namespace ChainKind {
constexpr int32_t Points = 1;
constexpr int32_t GridNodes = 36;
constexpr int32_t Contour = 28;
constexpr int32_t Emitted = 37;
constexpr int32_t FirstFrame = 38;
constexpr int32_t SecondFrame = 39;
constexpr int32_t SetAside = 40;
}  // namespace ChainKind

class SDE_Interpreter : public Interpreter {
public:
    // Whether anything calls for a rebuild: a new 3D point or contour line,
    // or a point added or deleted since the boundary's counts were stored.
    bool prepare();

    double tolerance() override;
    // Every earlier constraint is hidden and none is added again.
    bool supersedes(ConstraintVertex& record) override;
    int interpret(double tolerance, ConstraintSet& set, double from, double to) override;
    // The points taken in are marked as held by the surface; the new
    // contour lines taken in are deleted. 0 when fewer points were replaced
    // than prepared.
    int finish(double from, double to) override;
    int id() const override { return InterpreterId::SDE; }
    const char* className() const override { return "SDE_Interpreter"; }
};

// Widens the data box (minimum and maximum x, y and z) by the point.
void growDataBox(Point3D& low, Point3D& high, const Point3D& p);

// 0.005 x the plan diagonal of the piece ends of the live visible contour
// lines the surface holds (0x50000 with the curved flag) and, withNewLines,
// of those new since the last build (0x20000); 1e-6 for a box of no size.
double contourBoxTolerance(bool withNewLines);

// The samples of one contour line at the step as chain records (normal
// mode 2, the unit tangent as vector, 0x20 on a node, also 0x40 on a node of
// a new contour line); false when the sampler refuses the line.
bool sampleContourChain(const ContourLine& contour, std::vector<ConstraintVertex>& list, double step);

// Appends link {kind, 0} with the frame points of an n x n cell grid over
// the data box enlarged by 24 % on every side: one random point in every
// cell that holds no data point, kept when acceptAll or outside the box
// enlarged by 12 %. Kind 38 estimates the heights (polling for cancel after
// each row, progress from..to), checks them and appends them to the data;
// kind 39 gives deferred points. False on cancel or a failed check.
bool addFramePoints(std::vector<Point3D>& data, const Point3D& boxMin, const Point3D& boxMax,
                    ConstraintSet& set, int32_t kind, bool acceptAll, int cells, double from, double to);

// The two frames around the data (none without data): the first of 35 x 35
// cells (every empty cell taken with acceptAllFirst, progress from..to),
// then the second of 75 x 75 cells; false when the first failed.
bool addFrames(std::vector<Point3D>& data, const Point3D& boxMin, const Point3D& boxMax, ConstraintSet& set,
               bool acceptAllFirst, double from, double to);

// False (after message 8030) when the frame heights spread more than ten
// times the data's height range, or when one of them is not finite.
bool checkFrameHeights(const std::vector<Point3D>& data, const std::vector<Point3D>& frame);

// The height at (x, y) estimated from the data: with fewer than 6 points by
// estimateHeightFewPoints (3 to 5 points get a ring of 24 points added to
// the data first), at a data point its z, otherwise the constant term of a
// quadratic fitted by least squares with weights 1 / distance^4. Data on
// one straight line give nearestPointHeight.
double estimateHeightFromPoints(double x, double y, std::vector<Point3D>& data);
double estimateHeightFewPoints(double x, double y, std::vector<Point3D>& data);
// Appends 4 k (k clamped to 2..500) points on a circle of twice the diagonal
// of the data's enlarged plan box, their heights interpolated from the two
// nearest data points, or on the plane of the data when they all lie on one.
void addRingPoints(std::vector<Point3D>& data, int k);
// z of the data point nearest in plan (the first on ties); 0 without data.
double nearestPointHeight(double x, double y, const std::vector<Point3D>& data);
