#pragma once
// Placeholder for the interpreter of the changes made to 3D points and
// contour lines since the last build, which Build Surface runs after the
// full rebuild, before the local-edit interpreters exist. It finds nothing
// and emits nothing.

#include "terrain/interpreter.h"

class CE_Interpreter : public Interpreter {
public:
    // Placeholder: no change is found (false).
    bool prepare();
    // Placeholder: 1e-6.
    double tolerance() override;
    // Placeholder: nothing is superseded (false).
    bool supersedes(ConstraintVertex& record) override;
    // Placeholder: emits nothing and returns 1.
    int interpret(double tolerance, ConstraintSet& set, double from, double to) override;
    // Placeholder: returns 1.
    int finish(double from, double to) override;
    int id() const override { return InterpreterId::CE; }
    const char* className() const override { return "CE_Interpreter"; }
};
