#pragma once
// The entries of the program's own clipboard block.
//
// After the 8-byte header (tag and used length) the block holds entries back
// to back: a 32-bit little-endian payload length L, then L bytes of payload
// that open with an item record in its file layout (so its first 32-bit value
// is the item kind), followed by the record's owned lists:
//
//   1 point            88-byte record
//   2 line             120-byte record
//   4, 5 circle, arc   112-byte record
//   6 text             248-byte text block, text area (C bytes), lines (N x 12)
//   9, 10, 11, 27      96-byte record, vertices (count x 24, 88 or 96)
//   14 fill            152-byte record, outline (n x 24), hatch points (m x 24)
//   15, 16 dimension   first 248 bytes of the record, the text block of its
//                      text, text area (C), lines (N x 12)
//   24 block model     168-byte record, nodes (n x 24), edge angles (n x 8),
//                      edge flags (n), faces of side 0 and 1 (p x 56 each),
//                      roof and wall parts (q x 48)
//   25 plateau         152-byte record, nodes, angles, flags, edge links
//                      (n x 16), faces of side 0 and 1 (m x 56 each)
//   26 house plot      104-byte record, nodes, angles, flags, edge links
//   28 contour line    136-byte record, pieces (c x 112)
//   30 site boundary   184-byte record, nodes, angles, flags, then the bytes
//                      of its three derived grids
//
// Every field goes through the record codecs in little-endian order; handle
// words are 0. Positions are written in real-world coordinates: the stored
// position plus the document origin.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "records/item_records.h"

// Size of the text block that carries a text without its buffers.
inline constexpr std::size_t kClipboardTextBlockSize = 248;

// The payload of one item as the kind's layout writes it, its positions moved
// by (originX, originY); empty for a kind that is never written.
std::vector<std::uint8_t> clipboardPayload(ItemKind kind, const ItemHeader& item, double originX,
                                           double originY);
// The same into `out` (emptied first, its room kept); false for a kind that is
// never written.
bool writeClipboardPayload(ItemKind kind, const ItemHeader& item, double originX, double originY,
                           std::vector<std::uint8_t>& out);

// Appends the entry of one item record to the clipboard block being written
// (between beginClipboardData and its hand-over). Nothing for a kind outside
// the layouts. False when the block could not grow: the block keeps what was
// written before, and the copy should end.
bool copyItemToClipboard(ItemKind kind, const ItemHeader& item);

// With kind 6: writes a text entry for every live label (owner kind not 0)
// sharing the item's link id. Any other kind does nothing.
void copyAttachedLabels(const ItemHeader& item, ItemKind kind);

// An item rebuilt from a payload, owning its buffers.
class RebuiltItem {
public:
    virtual ~RebuiltItem() = default;
    virtual ItemHeader* header() = 0;
};

// What reading a payload gave.
enum class PayloadRead {
    Item,     // `item` holds the rebuilt record
    Skipped,  // a well-formed entry that is not pasted (hidden plateau, section contour)
    Bad,      // lengths, counts or offsets that the payload does not hold, or an unknown kind
};

// Rebuilds the record of one payload of `length` bytes: state 1, positions as
// written. Every count and length is checked against the payload first, so a
// damaged or foreign payload can never be read past its end or make a large
// allocation. A site boundary comes back as a polyline (kind 9) from the
// document's polyline defaults with flag 0x100000, its colour and its nodes.
PayloadRead readClipboardPayload(const std::uint8_t* payload, std::size_t length,
                                 std::unique_ptr<RebuiltItem>& item);
