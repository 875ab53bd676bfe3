#pragma once
// Curve samplers: walk a curve and produce its samples one at a time with the
// unit tangent at each. Samples are spaced evenly in the curve's parameter so
// that their number follows a requested step along the curve or a requested
// count; the caller says whether the start and end points are included.

#include <cstdint>

#include "platform/value_records.h"

struct ContourLine;

struct SampleParams {
    bool includeStart = true;
    bool includeEnd = true;
    double step = 0.0;       // wanted distance between samples; in use when > 2e-8
    int32_t count = -1;      // wanted number of samples; in use when > 0
    int32_t firstNode = -1;  // node range of a multi-piece curve; (-1, -1) = not set
    int32_t lastNode = -1;
};

// Step and count both in use, or exactly one of them with the node range not
// set or ordered (0 <= first <= last).
bool acceptableSampleParams(const SampleParams& p);

class CurveSampler {
public:
    SampleParams params;
    Point3D current;
    bool hasNext = false;

    virtual ~CurveSampler() = default;
    // Advances to the following sample.
    virtual bool next() = 0;
    // Unit tangent at the current sample, written to out and returned.
    virtual Point3D unitTangent(Point3D& out) = 0;
    // The same, with result 0.
    virtual int tangent(Point3D& out) = 0;
    // Flags of the current sample into the word; the base has none (false).
    virtual bool reportFlags(int32_t& /*flags*/) { return false; }
    virtual bool paramsValid() const { return acceptableSampleParams(params); }
    // Defaults, current point 0, no next sample.
    virtual int resetAll();
    virtual int resetAllAgain() { return resetAll(); }
    virtual void resetParams();
    // Goes to the first sample / evaluates the current one.
    virtual bool start() = 0;
    virtual bool evaluate() = 0;
    // Plans the walk.
    virtual bool applyParams() { return true; }

    // Takes acceptable parameters, plans the walk and goes to the first
    // sample; on failure the parameters return to the defaults (false).
    bool setParams(const SampleParams& p);
    // Parameters valid, start and evaluate all succeed.
    bool isValid();
};

// One cubic piece in Hermite form (only x and y are used).
class CubicSegmentSampler : public CurveSampler {
public:
    double ax[4] = {0, 0, 0, 0};  // x(t) = ((a t + b) t + c) t + d
    double ay[4] = {0, 0, 0, 0};
    bool hasSegment = false;
    double t = 0.0;
    double dt = 0.0;
    int32_t total = 0;
    int32_t index = 0;

    // piece: start point, start tangent, end point, end tangent; null -> false.
    bool setSegment(const Point3D* piece);
    bool next() override;
    Point3D unitTangent(Point3D& out) override;
    int tangent(Point3D& out) override;
    bool paramsValid() const override { return CurveSampler::paramsValid() && hasSegment; }
    int resetAll() override;
    void resetParams() override { resetAll(); }
    bool start() override;
    bool evaluate() override;
    bool applyParams() override;

    // Mean plan chord over a parameter step of 0.05 (the piece is about 20
    // times as long).
    double lengthEstimate() const;

private:
    Point2D at(double u) const;
};

// Walks a contour item (kind 28) piece by piece through two embedded cubic
// samplers. This class gives the members that forward to the embedded
// samplers; choosing the pieces and advancing from piece to piece (set
// source, next, flags, parameter check, start, evaluate, apply parameters)
// belongs to the contour code, which defines those members.
struct ItemHeader;
class ContourSampler : public CurveSampler {
public:
    const ContourLine* contour = nullptr;
    CubicSegmentSampler active;   // the piece being walked
    CubicSegmentSampler pending;  // the next piece, prepared in advance
    int32_t activeNode = -1;
    int32_t pendingNode = -1;

    Point3D unitTangent(Point3D& out) override { return active.unitTangent(out); }
    int tangent(Point3D& out) override { return active.tangent(out); }
    int resetAll() override;
    int resetAllAgain() override;
    void resetParams() override;

    // Defined by the contour code.
    bool setContourItem(const ItemHeader* record);
    bool next() override;
    bool reportFlags(int32_t& flags) override;
    bool paramsValid() const override;
    bool start() override;
    bool evaluate() override;
    bool applyParams() override;
    // Makes `filter` the first acceptable piece after piece `index` (which
    // it advances); index -1 when there is none.
    void evaluateRange(CubicSegmentSampler& filter, int32_t& index);

private:
    void forgetContour();
};
