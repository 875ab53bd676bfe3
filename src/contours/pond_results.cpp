// The pond results of a document: two slots (current and previous), the
// computations that fill them and the services that read them.
#include "contours/pond_results.h"

#include <utility>
#include <vector>

#include "contours/contour_set.h"
#include "contours/pond_height_grid.h"
#include "database/document_record.h"
#include "geometry/kernel/polygon_boolean.h"
#include "database/drawing_services.h"

// ------------------------------------------------------------------ PondResult

void PondResult::clear() {
    ponds.release();
    boxes.clear();
    boxes.shrink_to_fit();
}

void PondResult::reset() {
    clear();
    tolerance = 0.0;
}

void PondResult::takeFrom(PondResult& source) {
    // The source must be a different object: this call would otherwise empty it before its ponds
    // are copied.
    clear();
    tolerance = source.tolerance;
    // The set has no move: its Handles are copied once and the source freed.
    copyPolygonSet(ponds, source.ponds);
    boxes = std::move(source.boxes);
    source.reset();
}

void PondResult::draw(int colourIndex) const {
    constexpr int kPenColour = 0;
    constexpr int kIslandColour = 0;  // the default fill, painted over the pond
    std::vector<Point2D> points;
    // Where fills overlap the later one shows, so running downwards leaves the lowest-numbered
    // pond on top.
    for (std::int32_t n = ponds.size() - 1; n >= 0; --n) {
        const PointArrayList& pond = ponds.polygon(n);
        for (std::int32_t r = 0; r < pond.size(); ++r) {
            const PointBuffer& ring = pond.ring(r);
            if (ring.count == 0) continue;
            points.clear();
            for (std::int32_t i = 0; i < ring.count; ++i) points.push_back(toPoint2D(ring[i]));
            // Stored rings are open, so the first point is repeated to close the outline.
            points.push_back(points.front());
            drawFilledPolygon(points.data(), static_cast<int>(points.size()),
                              r == 0 ? colourIndex : kIslandColour, kPenColour, true);
        }
    }
}

bool PondResult::waterLevelAt(Point3D& point) const {
    // computeBoxes stops at kMaxBoxes, so there can be more ponds than boxes; a pond without a box
    // is not found here.
    const std::size_t n = std::min(boxes.size(), static_cast<std::size_t>(ponds.size()));
    for (std::size_t i = 0; i < n; ++i) {
        const PondBox& b = boxes[i];
        // Cheap rejection before the polygon test. A box left empty has min above max and so
        // rejects every point.
        if (!(b.minX <= point.x && point.x < b.maxX && b.minY <= point.y && point.y < b.maxY)) continue;
        const PointArrayList& pond = ponds.polygon(static_cast<std::int32_t>(i));
        // Any non-zero answer counts, so a point on the boundary (1) is accepted as well as one
        // inside (2).
        if (pond.size() == 0 || pond.ring(0).count == 0 || pointInPolygonWithHoles(point, pond) == 0) continue;
        // Every point of a pond's rings carries the same water level, so the first one is enough;
        // raise keeps this true by shifting them all.
        point.z = pond.ring(0)[0].z;
        return true;
    }
    return false;
}

void PondResult::raise(double dz) {
    for (std::int32_t n = 0; n < ponds.size(); ++n) {
        PointArrayList& pond = ponds.polygon(n);
        for (std::int32_t r = 0; r < pond.size(); ++r) {
            PointBuffer& ring = pond.ring(r);
            for (std::int32_t i = 0; i < ring.count; ++i) ring[i].z += dz;
        }
    }
}

// ------------------------------------------------------------------ PondSlot

void PondSlot::init() {
    result.reset();
    state = kEmpty;
}

void PondSlot::release() { result.reset(); }

void PondSlot::reset() {
    release();
    init();
}

void PondSlot::take(PondResult& source) {
    reset();
    result.takeFrom(source);
    // The caller has to set the state afterwards, as install does; a slot left at kEmpty is
    // ignored by unref and by the drawing and level queries.
    state = kEmpty;
}

void PondSlot::unref() {
    if (state < kPrevious) return;
    --state;
    if (state == kEmpty) release();
}

// ------------------------------------------------------------------ PondResults

std::int32_t PondResults::state() const { return current < 0 ? PondSlot::kEmpty : slots[current].state; }

// Ages both slots by one step instead of emptying them: states 2 and 1 become 1 and 0, so the
// current result survives as the previous one and a second call frees it.
void PondResults::releaseAll() {
    slots[0].unref();
    slots[1].unref();
    if (current >= 0 && slots[current].state == PondSlot::kEmpty) current = -1;
}

// With states {2, 1} and slot 0 current, ageing gives {1, 0}, then slot 1 takes the new result:
// {1, 2}. A result already aged to 1 is not aged again, which would free it. The first install
// goes to slot 0.
void PondResults::install(PondResult& result) {
    if (state() == PondSlot::kCurrent) releaseAll();
    current = current < 0 ? 0 : 1 - current;
    slots[current].take(result);
    slots[current].setState(PondSlot::kCurrent);
}

// States {1, 2} become {2, 1}, so a second call swaps back. With {2, 0} the result drops to {1, 0}
// and no slot is current, which makes updatePonds compute a new one.
void PondResults::swapSlots() {
    for (PondSlot& slot : slots) {
        if (slot.state == PondSlot::kPrevious)
            slot.setState(PondSlot::kCurrent);
        else if (slot.state == PondSlot::kCurrent)
            slot.unref();
    }
    if (slots[0].state == PondSlot::kEmpty && slots[1].state == PondSlot::kEmpty) return;
    current = slots[1].state > slots[0].state ? 1 : 0;
}

void PondResults::draw(int colourIndex) const {
    // state() gives kEmpty when current is -1, so this test also guards the slot index.
    if (state() == PondSlot::kCurrent) slots[current].result.draw(colourIndex);
}

bool PondResults::waterLevelAt(Point3D& point) const {
    return state() == PondSlot::kCurrent && slots[current].result.waterLevelAt(point);
}

void PondResults::raise(double dz) {
    // A result held as previous keeps its heights.
    if (state() == PondSlot::kCurrent) slots[current].result.raise(dz);
}

// ------------------------------------------------------------------ computations

PondRunOutcome runPondComputation(const PondResults& holder, PondResult& result) {
    PondHeightGrid grid(holder.pondCancelEnabled != 0);
    if (!grid.valid()) return PondRunOutcome::NoGrid;
    // Must be set before tracing, which reads it for merging saddles and lowering the water level;
    // the clear at the start of tracing keeps it.
    result.tolerance = PondResult::kTolerance;
    // Both pointers are non-null here, so an answer other than 1 can only mean a cancel. A surface
    // without ponds still counts as Built.
    return tracePondOutlines(result, &grid, &grid, contourInterval()) == 1 ? PondRunOutcome::Built
                                                                           : PondRunOutcome::Cancelled;
}

bool computePonds(PondResults& holder, PondResult& result) {
    return runPondComputation(holder, result) == PondRunOutcome::Built;
}

void updatePonds(PondResults* holder) {
    if (!holder || holder->pondsShown == 0 || holder->state() == PondSlot::kCurrent) return;
    const std::uint8_t cancelEnabled = holder->pondCancelEnabled;
    // The height grid takes this flag when the run starts, so it is cleared first and restored on
    // both outcomes.
    holder->pondCancelEnabled = 0;
    PondResult scratch;
    if (computePonds(*holder, scratch))
        holder->install(scratch);
    else
        holder->pondsShown = 0;
    holder->pondCancelEnabled = cancelEnabled;
}

bool recomputePonds(PondResults* holder) {
    if (!holder) return true;
    if (holder->pondsShown == 0) {
        // The current result only drops to previous, so swapSlots can bring it back on an undo.
        holder->releaseAll();
        return true;
    }
    // Computing into a scratch result leaves the holder's slots untouched if the run is cancelled.
    PondResult scratch;
    switch (runPondComputation(*holder, scratch)) {
    case PondRunOutcome::Built:
        holder->install(scratch);
        return true;
    case PondRunOutcome::NoGrid:
        // Nothing can be computed on this site: display switches off as
        // after a failed computation and the edit itself goes on; the old
        // result stays for an undo.
        holder->pondsShown = 0;
        return true;
    case PondRunOutcome::Cancelled:
        break;
    }
    return false;
}

void resetAndUpdatePonds(PondResults* holder) {
    if (!holder) return;
    // The swap must come first: updatePonds returns at once when it finds a current result, so a
    // restored one is not recomputed.
    holder->swapSlots();
    updatePonds(holder);
}

// ------------------------------------------------------------------ the document's holder

PondResults* newPondResults() { return new PondResults; }

void deletePondResults(PondResults* results) { delete results; }

void setPondsInteractive(bool interactive) {
    if (currentDocument && currentDocument->ponds)
        currentDocument->ponds->pondCancelEnabled = interactive ? 1 : 0;
}

bool pondsShown() {
    return currentDocument && currentDocument->ponds && currentDocument->ponds->pondsShown != 0;
}

bool documentPondWaterLevelAt(Point3D& point) {
    return currentDocument && currentDocument->ponds && currentDocument->ponds->waterLevelAt(point);
}

void resetAndUpdatePonds() {
    if (currentDocument) resetAndUpdatePonds(currentDocument->ponds);
}

// Without a document there is nothing to cancel, so the answer is true, as for a null holder.
bool recomputePonds() { return currentDocument ? recomputePonds(currentDocument->ponds) : true; }

void shiftPondElevations(double dz) {
    if (currentDocument && currentDocument->ponds) currentDocument->ponds->raise(dz);
}

void drawPondResults(const PondResults* results, int colourIndex) {
    if (results) results->draw(colourIndex);
}
