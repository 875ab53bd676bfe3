#pragma once
// Removing layers as one operation that Edit > Undo can take back.  The
// layers dialog removes the layers the user deleted together: the items on
// them are deleted under one new operation serial (so the ordinary Undo of
// records brings them back), the default records are moved off them, and the
// layer records are marked removed.  The layer records and the defaults'
// layers carry no serial, so what they were before is kept here for that
// operation: its Undo gives the layers and the defaults' layers back, Redo
// removes them again.  It lives in memory only: stored files keep the layers
// as they stand.

#include <cstdint>
#include <vector>

struct RemovedLayer {
    std::int32_t id = 0;
    std::int32_t state = 0;  // the record's state as it was (-1 once the Undo brought it back)
};

// The default records whose layer a removal may move, in a fixed order.
inline constexpr int kDefaultLayerGroups = 11;

struct LayerRemovalJournal {
    std::int32_t serial = -1;                              // the operation that removed the layers
    std::vector<RemovedLayer> layers;                      // the removed layers' states (swapped by Undo)
    std::int32_t defaultLayers[kDefaultLayerGroups] = {};  // the defaults' layers (swapped by Undo)
};

// Begins a new operation and removes the layers, in the order given: the
// items on each are deleted, the default records moved off it and its record
// marked removed.  Ids that are no live layer are skipped; with none left no
// operation begins.  True when an operation was begun.
bool removeLayers(const std::vector<std::int32_t>& ids);

// Undo and Redo of the operation: the kept layer states and default layers
// and the document's change places.
void toggleRemovedLayers(std::int32_t serial);
// Rollback of the operation: the layers and defaults from before it, for good.
void rollBackRemovedLayers(std::int32_t serial);
