#pragma once
// The interpreter that gives a document read from an older file (one that
// carried no terrain model) its model: the stored nodes of the site
// boundary's surface grid, the 3D points and the contour lines the surface
// held when the file was saved, and the two frames of the full rebuild. Its
// phase 2 keeps the stored surface grid and only fills the other grids.

#include <cstdint>
#include <vector>

#include "platform/value_records.h"
#include "terrain/interpreter.h"

struct BoundaryItem;

class OFF_Interpreter : public Interpreter {
public:
    // The version of the file being read (0 until set).
    std::int32_t version = 0;

    void setMode(std::int32_t fileVersion) { version = fileVersion; }

    // Over the contour lines the surface holds (new lines do not count).
    double tolerance() override;
    // Every earlier constraint is hidden: the model is built from scratch.
    bool supersedes(ConstraintVertex& record) override;
    int interpret(double tolerance, ConstraintSet& set, double from, double to) override;
    // Reports the end of its share of the bar; 1.
    int finish(double from, double to) override;
    int id() const override { return InterpreterId::OFF; }
    const char* className() const override { return "OFF_Interpreter"; }
};

// Appends link {36, 0} with one record per inner node of the boundary's
// surface grid at the node's plan position and stored height; each node also
// joins the data list and the data box. A grid of fewer than 2 nodes along a
// side, or whose block holds fewer than (R + 2) x (C + 2) heights, gives no
// node. False when the set cannot grow.
bool addBoundaryGridNodes(const BoundaryItem& boundary, ConstraintSet& set, std::vector<Point3D>& data,
                          Point3D& boxMin, Point3D& boxMax);
