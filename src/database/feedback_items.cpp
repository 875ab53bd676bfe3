/*
 * Swaps the contents of the document's feedback block between two XOR draws, the first of which
 * needs the old members still in place.
 */
#include "database/feedback_items.h"

#include "database/blocks.h"
#include "database/document_record.h"
#include "database/item_drawing.h"

namespace {
constexpr int kXorMode = 2;
constexpr double kCurveStep = 0.05;
}  // namespace

void setFeedbackItemArray(int count, const ItemHeader* const* records) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (count <= 0) {
        count = 0;
        doc->feedbackDrawFirst = 0;
        doc->feedbackDrawLast = -1;
    }
    BlockItem* block = &doc->feedbackBlock;
    redrawItem(&block->header, kXorMode, kCurveStep);
    clearBlockMembers(block);
    // A null array adds nothing, so the block stays empty even with a positive count.
    for (int i = 0; records && i < count; ++i)
        if (records[i]) addItemToBlock(block, records[i]);
    redrawItem(&block->header, kXorMode, kCurveStep);
}
