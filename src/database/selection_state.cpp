/*
 * Decides whether bulk selecting may take a record, and moves a live record between the normal and
 * selected states. The state change applies no layer filter itself, so a caller that must respect
 * hidden or locked layers has to ask the filter first.
 */
#include "database/selection_state.h"
#include "database/item_index.h"

#include "database/document_record.h"
#include "database/layers.h"
#include "database/item_drawing.h"
#include "database/tile_index.h"

namespace {

bool showsEditingPoints(ItemKind kind) {
    switch (kind) {
    case Kind::VertexListPlain:
    case Kind::Polyline:
    case Kind::ArcPolyline:
    case Kind::Spline:
    case Kind::Freehand:
    case Kind::ContourLine:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool selectableByLayer(const ItemHeader& h) {
    if (h.kind == Kind::BlockReference) return true;
    const PropertyBlock* p = getItemPropPtr(&h);
    return p && isItemVisible(p) && !isLayerLocked(p->layerId);
}

void setItemSelected(ItemHeader& h, int index, bool select) {
    if (h.state <= 0) return;
    // Runs for every live record, even when its state already matches and nothing further happens.
    noteItemTablesChanged();
    if (select) {
        if (h.state == StateSelected) return;
        h.state = StateSelected;
        drawItemHighlight(h.kind, index);
        return;
    }
    if (h.state != StateSelected) return;
    if (!showsEditingPoints(h.kind)) {
        h.state = StateNormal;
        drawItemHighlight(h.kind, index);
        return;
    }
    drawItemHighlight(h.kind, index);
    h.state = StateNormal;
    PropertyBlock* p = getItemPropPtr(&h);
    if (p && (p->flags & ItemFlag::ShowHandles) != 0) {
        p->flags &= ~ItemFlag::ShowHandles;
        // The mask follows the flag, so it is recomputed only after the flag has been cleared.
        computeTileMask(&h, documentTiles());
    }
}
