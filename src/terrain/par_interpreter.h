#pragma once
// The interpreter of the surface-editing tools' pending edits (the spots
// whose elevation changed, the ridge lines, the affect-range polygon), held
// as elements of the document's feature geometry set. It hides every old
// constraint inside the elements, emits the elements' own vertices as new
// constraints, and ties the edited area into the surrounding surface with
// the elements' rim samples at the height the surface has there before the
// rebuild.

#include "terrain/interpreter.h"
#include "terrain/surface_elements.h"

class PaR_Interpreter : public Interpreter {
public:
    // 0.005 x the diagonal of the owner's rectangle.
    double tolerance() override;
    // Marks the record deferred and answers whether it lies inside an
    // element of the document's set: its copy then goes back into the model
    // as a deferred record, placed on the rebuilt surface.
    bool supersedes(ConstraintVertex& record) override;
    // One chain {37, 0}: the elements' primary samples, then their outline
    // samples on the present surface. 1.
    int interpret(double tolerance, ConstraintSet& set, double from, double to) override;
    // With elements pending, the live 3D points the surface holds (a bit of
    // 0x30000) that lie inside an element are deleted. 1.
    int finish(double from, double to) override;
    int id() const override { return InterpreterId::PaR; }
    const char* className() const override { return "PaR_Interpreter"; }

    // Where the samples of one walk go: the link being filled of the
    // scratch set.
    struct EmitContext {
        ConstraintSet* set = nullptr;
        std::int32_t link = -1;
    };
    // Pushes a chain record made from the sample onto the context's link
    // when the link is valid; true.
    static bool addEditVertex(const SampleVertex& vertex, EmitContext& context);
    // The sample takes the document model's height and normal at its plan
    // position, becomes a fixed normal, and goes to addEditVertex.
    static bool addSurfaceVertex(SampleVertex vertex, EmitContext& context);
};

// The chain record a sample becomes: normal mode 2 for a direction, 3 for
// a fixed normal, 0 otherwise; the node mark for a sample on a contour node.
ConstraintVertex chainRecordFromSample(const SampleVertex& vertex);
