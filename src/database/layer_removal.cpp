/*
 * Layer removal and its reversal work through one journal held by the document. removeLayers fills
 * it, and toggleRemovedLayers swaps its values with the live layer states and default layers, so
 * the same call serves Undo and Redo. A later removal replaces the journal, and a serial other
 * than the journal's changes nothing.
 */
#include "database/layer_removal.h"

#include <array>
#include <utility>

#include "database/document_record.h"
#include "database/item_deletion.h"
#include "database/layers.h"
#include "database/operation_serials.h"

namespace {

constexpr std::int32_t kRemovedState = -1;

// The layer fields of the default records that a removal may move.
std::array<std::int32_t*, kDefaultLayerGroups> defaultLayerFields(DocumentRecord& doc) {
    return {&doc.defaultDimension.props.layerId,     &doc.defaultText.props.layerId,
            &doc.defaultHotspot.props.layerId,       &doc.defaultLine.props.layerId,
            &doc.defaultArc.props.layerId,           &doc.defaultCircle.props.layerId,
            &doc.defaultPolyline.props.layerId,      &doc.defaultSpline.props.layerId,
            &doc.defaultFreehand.props.layerId,      &doc.defaultHatch.props.layerId,
            &doc.defaultSectionDrawing.props.layerId};
}

void exchangeDefaultLayers(DocumentRecord& doc, LayerRemovalJournal& journal) {
    const auto fields = defaultLayerFields(doc);
    for (int k = 0; k < kDefaultLayerGroups; ++k) std::swap(*fields[k], journal.defaultLayers[k]);
}

}  // namespace

bool removeLayers(const std::vector<std::int32_t>& ids) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return false;
    std::vector<std::int32_t> live;
    for (std::int32_t id : ids)
        if (layerIndexById(id) >= 0) live.push_back(id);
    if (live.empty()) return false;
    // Begun only once a live layer is known to be in the list, and before the serial is read into
    // the journal, which would otherwise name the previous operation.
    newOperationSerial();
    LayerRemovalJournal journal;
    journal.serial = doc->currentSerial;
    const auto fields = defaultLayerFields(*doc);
    // Copied before the loop, while the fields still hold the layers from before the removal.
    for (int k = 0; k < kDefaultLayerGroups; ++k) journal.defaultLayers[k] = *fields[k];
    for (std::int32_t id : live) {
        LayerRecord record;
        if (!getLayerAt(&record, layerIndexById(id))) continue;
        deleteItemsOnLayer(id);
        // The state must be saved before it is overwritten: a layer in state 1 is journaled as 1
        // and stored as -1, and the first toggle exchanges the two.
        journal.layers.push_back({id, record.state});
        record.state = kRemovedState;
        setLayerRecord(&record, id);
    }
    doc->layerRemovals = std::move(journal);
    return true;
}

void toggleRemovedLayers(std::int32_t serial) {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->layerRemovals.serial != serial) return;
    LayerRemovalJournal& journal = doc->layerRemovals;
    for (RemovedLayer& layer : journal.layers) exchangeLayerState(layer.id, &layer.state);
    exchangeDefaultLayers(*doc, journal);
}

void rollBackRemovedLayers(std::int32_t serial) {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->layerRemovals.serial != serial) return;
    // One swap restores the earlier values; the emptied journal then has serial -1, so a later
    // toggle with this serial finds no match.
    toggleRemovedLayers(serial);
    doc->layerRemovals = LayerRemovalJournal{};
}
