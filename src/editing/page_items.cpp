/*
 * Puts the document's items on a page by walking the tables in enumerator order and drawing each
 * live item that the mode admits. If the page asks for scaled text, drawScaledCopy gets the first
 * chance at an item and handles texts and dimensions from temporary copies. For other kinds it
 * returns false, and the stored item is drawn instead.
 */
#include "editing/page_items.h"

#include "database/item_drawing.h"
#include "database/document_record.h"
#include "database/item_records.h"
#include "database/record_copies.h"
#include "editing/dimension_records.h"
#include "database/table_walk.h"
#include "geometry/dimension_helpers.h"
#include "platform/text_item.h"
#include "planview/view_transform.h"

namespace {

constexpr double kItemStep = 0.05;

// Draws a text or a dimension from a copy whose texts are scaled by the
// factor; false for an item of another kind.
bool drawScaledCopy(ItemTable table, const ItemHeader& h, double factor) {
    if (table == ItemTable::Texts) {
        DBText copy;
        copyTextRecord(&copy, recordAs<DBText>(const_cast<ItemHeader&>(h)));
        copy.box.width *= factor;
        copy.box.height *= factor;
        copy.font.height *= factor;
        copy.box.invalidate();
        copy.layout(false);
        redrawItem(&copy.header, kDrawNormal, kItemStep);
        return true;
    }
    if (table == ItemTable::Dimensions) {
        DimensionRecord copy;
        copyDimensionRecord(&copy, &recordAs<DimensionRecord>(const_cast<ItemHeader&>(h)));
        // Only the witness line, marker and text sizes change; updateDimension then works the copy
        // out again before it is drawn.
        for (double* size : {&copy.witnessLength, &copy.witnessGap, &copy.markerSize}) *size *= factor;
        copy.text.font.height *= factor;
        updateDimension(&copy, false, 0.0, 0.0, true);
        redrawItem(&copy.header, kDrawNormal, kItemStep);
        return true;
    }
    return false;
}

}  // namespace

void drawItemsForPage(int mode) {
    const PageMapping* page = currentPageLayout;
    const bool scaleTexts = page && page->textSizeMode == 1 && page->paperScale > 0.0;
    // A paperScale of 0.005 gives 1 / (1000 x 0.005) = 0.2.
    const double factor = scaleTexts ? 1.0 / (1000.0 * page->paperScale) : 1.0;
    // The order of the ItemTable enumerators sets both the drawing order and the end of the walk,
    // which takes in Crossings and nothing after it.
    for (int t = 0; t <= static_cast<int>(ItemTable::Crossings); ++t) {
        const ItemTable table = static_cast<ItemTable>(t);
        forEachRecord(table, [&](ItemHeader& h, int) {
            if (h.state <= 0) return;
            if (mode == 2 && h.state != StateSelected) return;
            if (scaleTexts && drawScaledCopy(table, h, factor)) return;
            redrawItem(&h, kDrawNormal, kItemStep);
        });
    }
}
