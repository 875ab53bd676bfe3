#pragma once
// The interpreter of the changes made to 3D points and contour lines since
// the last build. Build Surface runs it after the full rebuild, which took
// every changed item as it was before its first change. Each changed item is
// paired with that earlier copy: a moved 3D point becomes a point pair, a
// changed contour line one contour band per changed stretch. The old
// constraints inside those elements are hidden and the elements' samples
// become new constraint chains. Afterwards the copies are retired, the
// changed points marked as taken in, the changed contour lines removed and
// the held points that lay in a changed area deleted.

#include <cstdint>

#include "platform/value_records.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/interpreter.h"

class CE_Interpreter : public Interpreter {
public:
    // Flag of `flags`: the changes have been collected into the set.
    static constexpr std::uint32_t kCollected = 0x1;

    // State handed to emitChangedVertex during one emission.
    struct EmitContext {
        int open = 0;       // a chain is being filled
        int32_t link = -1;  // the link being filled, -1 before the first
        ConstraintSet* set = nullptr;
        Point3D lastEnd{};  // end point of the last closed contour stretch
    };

    std::uint32_t flags = 0;

    // True when some live visible 3D point or contour line marked changed
    // has an earlier copy in the document's changed lists (with its layers
    // visible).
    bool prepare();
    // Fills the interpreter's set afresh from the changed items and their
    // copies (affect range as radius and width, contour step 0.5); true.
    bool collectChanges();
    // 0.005 x the diagonal of the owner's rectangle.
    double tolerance() override;
    // Marks the record deferred; true when it lies inside a changed area.
    bool supersedes(ConstraintVertex& record) override;
    // Emits the elements' primary samples as chains and thins the contour
    // chains. 1.
    int interpret(double tolerance, ConstraintSet& set, double from, double to) override;
    // Retires the copies and the replaced items; 0 when the changes were
    // never collected or not every changed point could be replaced.
    int finish(double from, double to) override;
    int id() const override { return InterpreterId::CE; }
    const char* className() const override { return "CE_Interpreter"; }

    // The interpreter's own elements.
    FeatureGeometrySet& features() { return features_; }

    // Turns one sample into a chain record of the context's set.
    static void emitChangedVertex(SampleVertex vertex, void* context);

private:
    FeatureGeometrySet features_;
};
