#pragma once
// The visible and locked switches of the layers that an operation's layer
// question changed, kept for its Undo.  The question is asked before the
// operation begins (whether a hidden or locked layer is to be shown or
// unlocked for the items about to go onto it), so the caller takes the
// switches before it asks and hands them over once the operation has begun.
// Undo of that operation gives the layers their switches back and Redo the
// changed ones again; its rollback gives them back for good.  It lives in
// memory only: stored files keep the layers as they stand.

#include <cstdint>
#include <vector>

struct LayerSwitch {
    std::int32_t id = 0;
    std::uint8_t visible = 1;
    std::uint8_t locked = 0;
};

struct LayerSwitchJournal {
    std::int32_t serial = -1;        // the operation the switches belong to
    std::vector<LayerSwitch> other;  // as before it (as after it, once undone)
};

// The switches of every live layer of the current document, as they are now.
std::vector<LayerSwitch> takeLayerSwitches();

// The layers whose switches differ from `before` get them back by the Undo
// of the current operation.  Nothing is kept when none differ.
void keepLayerSwitchesForUndo(const std::vector<LayerSwitch>& before);

// Undo and Redo of the operation: the kept switches and the layers' own
// change places, and the view is drawn again when a layer was shown or
// hidden.
void toggleLayerSwitches(std::int32_t serial);
// Rollback of the failed operation: the switches from before it, for good.
void rollBackLayerSwitches(std::int32_t serial);
