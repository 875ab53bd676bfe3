/*
 * Brings clipboard content into the current document's paste block, starts the drag that places
 * it, and sets the state of the Edit menu items. pasteFromClipboard prefers the program's own
 * format and turns to the plan format when the own one is absent or cannot be opened. The own
 * block is walked twice: first to count entries and reserve list room, then to rebuild, check and
 * add each item. It is all or nothing: one damaged entry or a refused layer question empties the
 * paste block again. The answer to that question is kept in two file-level flags, so they must be
 * reset before the first entry is read.
 */
#include "editing/clipboard_paste.h"

#include <array>
#include <memory>

#include "app/document_windows.h"
#include "database/blocks.h"
#include "database/document_record.h"
#include "database/layers.h"
#include "records/record_codec.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "editing/clipboard_entries.h"
#include "editing/item_passes.h"
#include "editing/plan_block.h"
#include "geometry/item_transforms.h"
#include "planview/active_view.h"
#include "platform/alerts.h"
#include "app/clipboard_blocks.h"
#include "platform/log_stream.h"
#include "app/windows_helpers.h"
#include "tools/paste_drag_tool.h"
#include "tools/tool_input.h"

namespace {

constexpr int kLayerQuestion = 8059;
constexpr int kOkCancel = 3;
// Sub-kinds of the 3D points: surveyed (two kinds) and set by hand.
constexpr std::uint32_t kSurveyedPointFlags = ItemFlag::PointSubKind1 | ItemFlag::PointSubKind2;
constexpr std::uint32_t kLowFlagBits = 0xFFFF;

// Edit menu: group and item offsets.
constexpr int kEditMenu = 300;
constexpr int kCutItem = 3;
constexpr int kCopyItem = 4;
constexpr int kPasteItem = 5;
constexpr int kClearItem = 6;

// The layer question of one paste: asked at most once, its answer kept.
bool askedAboutLayers = false;
bool layersAnsweredOk = false;

// Locked and hidden layers share this one answer, so an OK given for a locked layer also shows a
// hidden one later in the same paste without asking again.
bool layerQuestionAnsweredOk() {
    if (!askedAboutLayers) {
        layersAnsweredOk = alertQuestion(kOkCancel, kLayerQuestion) == kAnswerOk;
        askedAboutLayers = true;
    }
    return layersAnsweredOk;
}

// A point surveyed or imported arrives as a point set by hand.
void markPastedPoint(ItemHeader& h) {
    if (h.kind != Kind::Point) return;
    PropertyBlock* p = getItemPropPtr(&h);
    if ((p->flags & kSurveyedPointFlags) == 0) return;
    // The mask drops every flag above the low 16 bits, not just the two surveyed sub-kinds, before
    // the new sub-kind is set.
    p->flags = (p->flags & kLowFlagBits) | ItemFlag::PointSubKind3;
    p->colour = currentDocument->settings.changedPointColour;
}

// Gives every member list of the paste block room for the entries of its
// kind in one step, so a paste of many items grows each list once. False
// when a list cannot hold them all: the paste must then place nothing.
bool reservePasteRoom(const std::uint8_t* block, std::uint32_t used) {
    std::array<int, BlockMemberListCount> counts{};
    std::array<ItemKind, BlockMemberListCount> kinds{};
    RecordReader r(block, used, ByteOrder::Little);
    // Needs used to be at least kClipHeaderSize, which readOwnBlock checks first; otherwise the
    // unsigned subtraction would wrap. Room for two words is required because both the length and
    // the kind behind it are read.
    for (std::uint32_t offset = kClipHeaderSize; used - offset >= 2 * kClipEntryLengthSize;) {
        const std::uint32_t length = r.getU32(offset);
        // A length that runs past the block just ends the count; readOwnClipboardEntry meets the
        // same entry later and reports it as Bad.
        if (length > used - offset - kClipEntryLengthSize) break;
        // A site boundary arrives as a polyline.
        ItemKind kind = r.getI32(offset + kClipEntryLengthSize);
        if (kind == Kind::SiteBoundary) kind = Kind::Polyline;
        if (const int k = blockListOfKind(kind); k >= 0) {
            ++counts[static_cast<std::size_t>(k)];
            // Whichever kind came last stands for its list when the room is reserved.
            kinds[static_cast<std::size_t>(k)] = kind;
        }
        // A point entry at offset 8 with an 88-byte payload leads to offset 8 + 4 + 88 = 100.
        offset += kClipEntryLengthSize + length;
    }
    for (std::size_t k = 0; k < counts.size(); ++k)
        if (counts[k] > 0 && !reserveBlockMembers(&currentDocument->pasteBlock, kinds[k], counts[k]))
            return false;
    return true;
}

// Reads the own block's entries into the paste block; false when nothing is
// to be pasted (refused or bad). The block stays locked while it is read.
bool readOwnBlock() {
    resetPastedLayerQuestion();
    // clipboardDataSize gives a used length the block really holds (or 0).
    const std::uint32_t used = clipboardDataSize();
    const auto* block = static_cast<const std::uint8_t*>(lockClipboardData());
    const std::uint32_t tag = block && used >= 4 ? RecordReader(block, used, ByteOrder::Little).getU32(0) : 0;
    // Starts as Read, so a block with a different tag or without entries is no error: nothing is
    // added, and pasteFromClipboard ends on the member count of 0.
    EntryRead read = EntryRead::Read;
    if (used > kClipHeaderSize && tag == kClipTagQTRX) {
        if (!reservePasteRoom(block, used)) {
            traceMessage("pasteFromClipboard: too many items for the paste block, nothing pasted");
            read = EntryRead::Bad;
        }
        // The offset goes in by value and comes back as the next entry's start. One to three stray
        // bytes after the last entry cannot hold a length, so they make the whole block Bad.
        for (std::uint32_t offset = kClipHeaderSize; offset < used && read == EntryRead::Read;)
            read = readOwnClipboardEntry(block, used, offset, offset);
        if (read == EntryRead::Bad) traceMessage("pasteFromClipboard: damaged clipboard block, nothing pasted");
    }
    unlockClipboardData();
    return read == EntryRead::Read;
}

}  // namespace

void resetPastedLayerQuestion() {
    askedAboutLayers = false;
    layersAnsweredOk = false;
}

// An unknown layer falls back to the general layer without a question. A locked or hidden one is
// changed in the document itself once the user agrees; a refusal returns before the line style is
// checked.
bool checkPastedLayer(PropertyBlock& properties) {
    if (layerIndexById(properties.layerId) < 0) {
        properties.layerId = kGeneralLayer;
    } else {
        if (isLayerLocked(properties.layerId)) {
            if (!layerQuestionAnsweredOk()) return false;
            setLayerLocked(false, properties.layerId);
        }
        if (!isLayerVisible(properties.layerId)) {
            if (!layerQuestionAnsweredOk()) return false;
            setLayerVisible(true, properties.layerId);
            redrawItemsOnLayer(properties.layerId);
        }
    }
    // With 5 line styles, index 4 stays, while 5 or -1 becomes 0.
    if (properties.lineStyle < 0 || properties.lineStyle >= currentDocument->lineStyles.count)
        properties.lineStyle = 0;
    return true;
}

EntryRead readOwnClipboardEntry(const std::uint8_t* block, std::uint32_t used, std::uint32_t offset,
                                std::uint32_t& next) {
    EntryRead result = EntryRead::Bad;
    if (block && offset <= used && used - offset >= kClipEntryLengthSize) {
        RecordReader r(block + offset, used - offset, ByteOrder::Little);
        const std::uint32_t length = r.getU32(0);
        if (length <= used - offset - kClipEntryLengthSize) {
            // Cannot overflow or pass the end of the block, since the length was just checked
            // against the bytes left. It is set before the payload is read, so a skipped entry
            // still moves the caller on.
            next = offset + kClipEntryLengthSize + length;
            std::unique_ptr<RebuiltItem> item;
            const PayloadRead read = readClipboardPayload(block + offset + kClipEntryLengthSize, length, item);
            if (read == PayloadRead::Skipped) {
                result = EntryRead::Read;
            } else if (read == PayloadRead::Item) {
                ItemHeader* h = item->header();
                markPastedPoint(*h);
                // The item is added even when its layer was refused; the Refused result makes the
                // caller clear the whole paste block.
                const bool accepted = checkPastedLayer(*getItemPropPtr(h));
                if (!addItemToBlock(&currentDocument->pasteBlock, h))
                    result = EntryRead::Bad;
                else
                    result = accepted ? EntryRead::Read : EntryRead::Refused;
            }
        }
    }
    return result;
}

std::int32_t pasteFromClipboard() {
    DocumentRecord* doc = currentDocument;
    // Must come before the clearing below, so that the paste block is left alone while the paste
    // drag tool is current.
    if (!doc || currentToolCode() == kPasteDragTool) return 0;
    clearBlockMembers(&doc->pasteBlock);
    deselectAll();
    if (queryClipboardFormat(kClipTagQTRX) != 0 && openClipboardData(kOwnClipboardFormat)) {
        const bool keep = readOwnBlock();
        closeClipboardData();
        if (!keep) clearBlockMembers(&doc->pasteBlock);
    } else if (const desktop::UINT format = queryClipboardFormat(kClipTagPLAN);
               format != 0 && openClipboardData(format)) {
        const std::uint32_t size = static_cast<std::uint32_t>(desktop::GlobalSize(currentClipboardBlock()));
        readPlanBlock(static_cast<const std::uint8_t*>(lockClipboardData()), size);
        closeClipboardData();
    }
    const std::int32_t members = blockMemberCount(&doc->pasteBlock);
    if (members == 0) return 0;
    // Clipboard positions are real-world, so this document's origin is taken off. An x stored as
    // 50 under origin 1000 is written as 1050 and becomes 250 in a document with origin 800.
    translateBlock(doc->pasteBlock, -doc->originX, -doc->originY);
    return startPasteDrag();
}

void updateEditMenu() {
    if (openDocumentCount <= 0 || !currentDocument) {
        for (int item : {kCutItem, kCopyItem, kClearItem}) enableMenuItem(kEditMenu, item, false);
        return;
    }
    const bool planView = currentDocument->viewKind == kPlanView;
    // Looks at the formats on offer, not at their content, so an enabled Paste can still end up
    // placing nothing.
    const bool canPaste = planView && !isNavigationMode() &&
                          (queryClipboardFormat(kClipTagQTRX) != 0 || queryClipboardFormat(kClipTagPLAN) != 0);
    enableMenuItem(kEditMenu, kPasteItem, canPaste);
    const bool canCopy = planView && selectionPanelId() != 0;
    for (int item : {kCutItem, kCopyItem, kClearItem}) enableMenuItem(kEditMenu, item, canCopy);
}
