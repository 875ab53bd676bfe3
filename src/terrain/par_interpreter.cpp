/*
 * Turns the pending edits in the current document's feature geometry set into constraints, and
 * deletes the held points they cover. Both sample walks go through a callback that gets the
 * scratch set and link as its context, and both end in addEditVertex, which converts the sample
 * and pushes it. Outline samples first take their height and normal from the document's terrain,
 * so that model must still hold the old surface while interpret runs.
 */
#include "terrain/par_interpreter.h"

#include "database/document_record.h"
#include "database/item_deletion.h"
#include "terrain/build_progress.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/sde_interpreter.h"
#include "terrain/terrain_model.h"

namespace {

constexpr std::int32_t kDirectionMode = 2;
constexpr std::int32_t kFixedNormalMode = 3;

// Null without a document; callers then treat the edits as empty.
FeatureGeometrySet* documentSet() {
    DocumentRecord* doc = currentDocument;
    return doc ? doc->featureGeometry : nullptr;
}

void emitEdit(SampleVertex vertex, void* context) {
    PaR_Interpreter::addEditVertex(vertex, *static_cast<PaR_Interpreter::EmitContext*>(context));
}

void emitSurface(SampleVertex vertex, void* context) {
    PaR_Interpreter::addSurfaceVertex(vertex, *static_cast<PaR_Interpreter::EmitContext*>(context));
}

}  // namespace

ConstraintVertex chainRecordFromSample(const SampleVertex& vertex) {
    ConstraintVertex r;
    r.serial = -1;
    r.tinIndex = -1;
    r.point = vertex.position;
    r.vector = vertex.vector;
    r.flags = 0;
    const std::int32_t kind = vertex.testFlags(SampleBit::VectorMask);
    if (kind == SampleBit::Direction)
        r.flags = kDirectionMode;
    else if (kind == SampleBit::FixedNormal)
        r.flags = kFixedNormalMode;
    // Added with OR after the mode is assigned, since the assignments above overwrite the whole
    // field: a fixed normal on a node ends as 3 | BuildMark1.
    if (vertex.testFlags(SampleBit::PlaceMask) == SampleBit::NodeMark) r.flags |= ChainFlag::BuildMark1;
    return r;
}

double PaR_Interpreter::tolerance() { return ownerBoxTolerance(); }

bool PaR_Interpreter::supersedes(ConstraintVertex& record) {
    // Set before the test, so a record outside every element, or met with no set at all, is marked
    // too.
    record.flags |= ChainFlag::Deferred;
    const FeatureGeometrySet* set = documentSet();
    return set && set->containsPoint(record.point.x, record.point.y, record.point.z) != 0;
}

bool PaR_Interpreter::addEditVertex(const SampleVertex& vertex, EmitContext& context) {
    if (context.set && context.link >= 0 && context.link < context.set->links.count())
        context.set->pushVertex(context.link, chainRecordFromSample(vertex));
    return true;
}

bool PaR_Interpreter::addSurfaceVertex(SampleVertex vertex, EmitContext& context) {
    DocumentRecord* doc = currentDocument;
    if (doc && doc->terrain) {
        vertex.position.z = doc->terrain->heightAt(vertex.position.x, vertex.position.y);
        vertex.vector = doc->terrain->normalAt(vertex.position.x, vertex.position.y);
    }
    // Done even without a terrain, when the sample keeps its own position and vector;
    // chainRecordFromSample then gives it mode 3.
    vertex.setFlags(SampleBit::VectorMask, SampleBit::FixedNormal);
    return addEditVertex(vertex, context);
}

int PaR_Interpreter::interpret(double tolerance, ConstraintSet& set, double, double to) {
    // The link is added before the set is looked up, so without a set the chain stays empty.
    EmitContext context{&set, set.addLink(ChainKind::Emitted, 0)};
    if (FeatureGeometrySet* elements = documentSet()) {
        elements->emitPrimarySamples(tolerance, emitEdit, &context);
        elements->emitOutlineSamples(tolerance, emitSurface, &context);
    }
    // The bar moves on; a cancel is not looked at here.
    reportProgress(to);
    return 1;
}

int PaR_Interpreter::finish(double, double) {
    DocumentRecord* doc = currentDocument;
    const FeatureGeometrySet* set = documentSet();
    if (!doc || !set || set->isEmpty()) return 1;
    for (int i = 0; i < doc->points.count; ++i) {
        const PointItem* p = doc->points.storage.elementAt(i);
        // Skips empty slots, points that are not live and points the surface does not hold.
        if (!p || p->header.state <= 0 || (p->props.flags & SurfaceBits::PointHeld) == 0) continue;
        if (set->containsPoint(p->position.x, p->position.y, p->position.z)) deleteItem(Kind::Point, i, true);
    }
    return 1;
}
