#pragma once
// Edit > Paste: the program's own clipboard block, or else the host CAD
// program's plan block, into the current document's paste block, from where
// the paste tool places the items. Also the Edit menu's enabling of Cut,
// Copy, Paste and Clear.
#include <cstdint>

#include "records/item_records.h"

// The tool that places the pasted items.
inline constexpr int kPasteDragTool = 1140;

// What reading one entry of the own block gave.
enum class EntryRead {
    Read,     // the entry was read (its item added unless it is not pasted)
    Refused,  // the user refused the layer question: nothing is to be pasted
    Bad,      // the entry does not fit the block, cannot be read or finds no room
};

// The body of Edit > Paste: the number of items collected, or the result of
// the paste tool's start when there are any.
std::int32_t pasteFromClipboard();

// Reads the entry at `offset` of the open own block, locked by the caller at
// `block` with `used` bytes that it really holds, adds the rebuilt item to
// the paste block and sets `next` to the following entry.
EntryRead readOwnClipboardEntry(const std::uint8_t* block, std::uint32_t used, std::uint32_t offset,
                                std::uint32_t& next);

// Checks and mends the property block of an item about to be pasted: a layer
// that no longer exists becomes the general layer 111; a locked or hidden
// layer asks once per paste whether to unlock or show it; a line style past
// the document's count becomes 0. False when the user refused.
bool checkPastedLayer(PropertyBlock& properties);

// Starts a paste: the layer question has not been asked yet.
void resetPastedLayerQuestion();

// Enables or greys Cut, Copy, Paste and Clear of the Edit menu.
void updateEditMenu();
