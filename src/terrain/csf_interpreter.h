#pragma once
// The interpreter that turns site features into terrain (command 313): the
// level areas of plateaus and house plots, the surfaces of roads and paths,
// and the cut and fill slope faces around plateaus and roads, for the kinds
// the document's conversion options enable. Old constraints inside a
// converted feature, or under a cut face or above a fill face, move onto
// the feature's surface; new fixed constraints run 0.05 beside every
// outline edge of the converted features.

#include "platform/value_records.h"
#include "terrain/interpreter.h"

// The kinds the conversion options enable.
struct ConversionKinds {
    bool housePlots = false;
    bool roads = false;
    bool paths = false;
    bool plateaus = false;
    // Plateaus, roads or paths: the kinds whose slope faces count.
    bool slopes() const { return plateaus || roads || paths; }
};

// The current document's options (nothing enabled without a document).
ConversionKinds documentConversionKinds();

// The lowest slant-up (cut) face or the highest slant-down (fill) face over
// a plan point.
struct SlopeFaceHit {
    bool found = false;
    double height = 0.0;
    Point3D normal{0.0, 0.0, 1.0};  // unit, pointing up
};

// Over the cut faces of the enabled plateaus (when slope kinds are
// enabled) and of the roads (when roads are), the lowest face containing
// (x, y). A vertical face (c = 0) has no height there and is passed over.
SlopeFaceHit cutFaceBelow(const ConversionKinds& kinds, double x, double y);
// The same over the fill faces, the highest one.
SlopeFaceHit fillFaceAbove(const ConversionKinds& kinds, double x, double y);

class CSF_Interpreter : public Interpreter {
public:
    // 0.005 x the diagonal of the owner's rectangle.
    double tolerance() override;
    // The record moved onto a converted feature or clamped to its slope
    // faces; true when it changed.
    bool supersedes(ConstraintVertex& record) override;
    // One chain {37, 0} of the samples beside the outlines of the converted
    // features, each placed on its feature or on the surface. 1.
    int interpret(double tolerance, ConstraintSet& set, double from, double to) override;
    // The converted features are removed and the stray generated points
    // inside the boundary's rectangle deleted. 1.
    int finish(double from, double to) override;
    int id() const override { return InterpreterId::CSF; }
    const char* className() const override { return "CSF_Interpreter"; }

    // The first rule that applies places the record: inside an enabled
    // plateau (house plots off) or the innermost enabled outline of the
    // plateau table (house plots on) at its level with the normal (0, 0, 1);
    // inside a road or a path on its surface; otherwise, with useSurface, on
    // the terrain, then clamped to the slope faces, and with the terrain's
    // normal when no face took it. Every placed record gets normal mode 3.
    // True when a feature or a face changed the record.
    bool placeOnFeature(ConstraintVertex& record, bool useSurface);
    // The height clamped to at most the cut face below and at least the fill
    // face above (the cut face winning where it lies below the fill face),
    // with the normal of the face that set it; true when it changed.
    bool clampToSlopeFaces(ConstraintVertex& record);
};
