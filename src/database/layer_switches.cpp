/*
 * Layer switches are compared as two snapshots: the entries that differ from the layers' present
 * values go into the document's single journal. Undo and Redo are the same exchange between
 * journal and layers, each call reversing the one before.
 */
#include "database/layer_switches.h"

#include <utility>

#include "database/document_record.h"
#include "database/document_view_services.h"
#include "database/layers.h"

namespace {

constexpr int kRedrawWholeView = 1;

// Puts the entry's switches into its layer and the layer's into the entry;
// true when the layer was shown or hidden by it.  A layer removed since is
// left alone.
bool exchangeSwitches(LayerSwitch& entry) {
    const int index = layerIndexById(entry.id);
    LayerRecord record;
    if (index < 0 || !getLayerAt(&record, index)) return false;
    // Compared before the swap, which would reverse the two values. A change of the lock alone
    // returns false and so causes no redraw.
    const bool shownOrHidden = record.visible != entry.visible;
    std::swap(record.visible, entry.visible);
    std::swap(record.locked, entry.locked);
    setLayerRecord(&record, entry.id);
    return shownOrHidden;
}

}  // namespace

std::vector<LayerSwitch> takeLayerSwitches() {
    std::vector<LayerSwitch> out;
    const LayerTable* table = currentLayerTable();
    LayerRecord record;
    for (int i = 0; table && i < table->count; ++i)
        if (getLayerAt(&record, i)) out.push_back({record.id, record.visible, record.locked});
    return out;
}

void keepLayerSwitchesForUndo(const std::vector<LayerSwitch>& before) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    std::vector<LayerSwitch> changed;
    for (const LayerSwitch& was : before) {
        const int index = layerIndexById(was.id);
        LayerRecord now;
        if (index < 0 || !getLayerAt(&now, index)) continue;
        // The earlier values are kept: a layer hidden before and visible now is stored with
        // visible 0, and after Undo the entry holds 1 for Redo.
        if (now.visible != was.visible || now.locked != was.locked) changed.push_back(was);
    }
    // With no difference, the journal of an earlier operation stays in place under its own serial.
    if (changed.empty()) return;
    doc->layerSwitches.serial = doc->currentSerial;
    doc->layerSwitches.other = std::move(changed);
}

void toggleLayerSwitches(std::int32_t serial) {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->layerSwitches.serial != serial) return;
    bool shownOrHidden = false;
    // The |= runs the exchange for every entry; a short-circuiting || would stop swapping after
    // the first layer shown or hidden.
    for (LayerSwitch& entry : doc->layerSwitches.other) shownOrHidden |= exchangeSwitches(entry);
    if (shownOrHidden) redrawDocumentView(kRedrawWholeView);
}

void rollBackLayerSwitches(std::int32_t serial) {
    DocumentRecord* doc = currentDocument;
    if (!doc || doc->layerSwitches.serial != serial) return;
    toggleLayerSwitches(serial);
    doc->layerSwitches = LayerSwitchJournal{};
}
