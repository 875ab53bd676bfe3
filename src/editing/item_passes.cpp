/*
 * Draws the current document's items table by table and, when asked, writes them to the clipboard
 * block in the same walk. In drawOrCopyItems each row of kPassRows names a table with a draw rule
 * and a copy rule, and both are judged against the item's state and a threshold t. Printing goes
 * its own way, with another table order and a text factor from printScale; when that factor is not
 * 1, fills, dimensions, texts and labelled contours go through temporary copies that are scaled,
 * rebuilt, drawn and dropped. Plateaus and house plots are not drawn from their own tables in
 * either pass but through refreshPlateauRecords, so its place in the sequence matters.
 */
#include "editing/item_passes.h"

#include "database/blocks.h"
#include "database/contour_breaks.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "database/hatch_helpers.h"
#include "database/item_drawing.h"
#include "database/layers.h"
#include "database/record_copies.h"
#include "database/selection_queries.h"
#include "database/table_walk.h"
#include "editing/clipboard_entries.h"
#include "database/dimension_records.h"
#include "geometry/dimension_helpers.h"
#include "geometry/hatch_geometry.h"
#include "plateaus/plateau_table.h"
#include "database/view_mapping.h"
#include "database/text_item.h"

namespace {

// When an item of a row takes part in the pass.
enum class DrawRule {
    AboveThreshold,     // state > t
    AllLiveInSiteCopy,  // every live item in mode 3, else state > t
    NotDrawn,           // drawn by the plateau refresh
};

// What a row writes to the clipboard.
enum class CopyRule {
    None,
    OwnKind,        // state > t, as its own kind
    Fill,           // as kind 14, then its area labels
    Dimension,      // as kind 15, when free or its owner is selected
    UnlessSection,  // lines: not section lines
    WhenSelected,   // state 2 (rows drawn whole in mode 3)
    SiteBoundary,   // mode 3 only: every live record
    FreeText,       // as kind 6, when it has no owner
};

// The two rules are independent: a plateau row draws nothing here yet still copies its items, and
// a road row draws but never copies.
struct PassRow {
    ItemTable table;
    DrawRule draw;
    CopyRule copy;
};

// The tables in drawing order; the plateau refresh runs after the second.
constexpr PassRow kPassRows[] = {
    {ItemTable::Hatches, DrawRule::AboveThreshold, CopyRule::Fill},
    {ItemTable::Dimensions, DrawRule::AboveThreshold, CopyRule::Dimension},
    {ItemTable::Points, DrawRule::AboveThreshold, CopyRule::OwnKind},
    {ItemTable::Lines, DrawRule::AboveThreshold, CopyRule::UnlessSection},
    {ItemTable::Circles, DrawRule::AboveThreshold, CopyRule::OwnKind},
    {ItemTable::VertexLists, DrawRule::AboveThreshold, CopyRule::OwnKind},
    {ItemTable::SectionDrawings, DrawRule::AboveThreshold, CopyRule::None},
    {ItemTable::BlockReferences, DrawRule::AboveThreshold, CopyRule::None},
    {ItemTable::Lanes, DrawRule::AboveThreshold, CopyRule::None},
    {ItemTable::Crossings, DrawRule::AboveThreshold, CopyRule::None},
    {ItemTable::Roads, DrawRule::AllLiveInSiteCopy, CopyRule::None},
    {ItemTable::Paths, DrawRule::AllLiveInSiteCopy, CopyRule::None},
    {ItemTable::BlockModels, DrawRule::AllLiveInSiteCopy, CopyRule::WhenSelected},
    {ItemTable::Boundaries, DrawRule::AllLiveInSiteCopy, CopyRule::SiteBoundary},
    {ItemTable::Contours, DrawRule::AllLiveInSiteCopy, CopyRule::WhenSelected},
    {ItemTable::Plateaus, DrawRule::NotDrawn, CopyRule::OwnKind},
    {ItemTable::HousePlots, DrawRule::NotDrawn, CopyRule::OwnKind},
    {ItemTable::Texts, DrawRule::AboveThreshold, CopyRule::FreeText},
};
// Counts rows from the top of kPassRows, so the refresh falls between Dimensions and Points. A row
// inserted or moved above Points needs this number changed with it.
constexpr int kRowsBeforePlateaus = 2;

// With t = 1 in mode 3, a road of state 1 is drawn because 1 > 0, while a line of state 1 is not
// because 1 > 1 fails. In mode 2 both are left out.
bool drawnInPass(DrawRule rule, const ItemHeader& h, int mode, int t) {
    switch (rule) {
    case DrawRule::AboveThreshold:
        return h.state > t;
    case DrawRule::AllLiveInSiteCopy:
        return mode == kPassCopySite ? h.state > 0 : h.state > t;
    case DrawRule::NotDrawn:
        return false;
    }
    return false;
}

// Writes the item when the row's rule asks for it; false when the clipboard
// block could not grow.
bool copyByRule(CopyRule rule, const ItemHeader& h, int mode, int t) {
    // True means "go on" and covers both an item written and an item the rule passes over, so
    // callers can't read it as "copied". The conditions short-circuit: the copy call runs only
    // when the tests before it let the item through.
    switch (rule) {
    case CopyRule::None:
        return true;
    case CopyRule::OwnKind:
        return h.state <= t || copyItemToClipboard(h.kind, h);
    case CopyRule::Fill:
        if (h.state <= t) return true;
        if (!copyItemToClipboard(Kind::Hatch, h)) return false;
        if ((getItemPropPtr(&h)->flags & ItemFlag::OriginPoint) != 0) copyAttachedLabels(h, Kind::Text);
        return true;
    case CopyRule::Dimension:
        // A dimension with an owner is left out when that owner is not selected, even if the
        // dimension itself is; with owner kind 0 its own state decides.
        return h.state <= t || (h.ownerKind != 0 && !isOwnerSelected(&h)) ||
               copyItemToClipboard(Kind::Dimension, h);
    case CopyRule::UnlessSection:
        return h.state <= t || (getItemPropPtr(&h)->flags & ItemFlag::PointSubKind1) != 0 ||
               copyItemToClipboard(Kind::Line, h);
    case CopyRule::WhenSelected:
        // Tests for the selected state itself rather than t, so a contour of state 1 that mode 3
        // draws is still not written.
        return h.state != StateSelected || copyItemToClipboard(h.kind, h);
    case CopyRule::SiteBoundary:
        return mode != kPassCopySite || h.state <= 0 || copyItemToClipboard(h.kind, h);
    case CopyRule::FreeText:
        return h.state <= t || h.ownerKind != 0 || copyItemToClipboard(Kind::Text, h);
    }
    return true;
}

}  // namespace

void drawOrCopyItems(int mode, bool copyFlag) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    // States above t take part: t = 0 lets in every live item, t = 1 only those with a state above
    // 1.
    const int t = mode == kPassRedraw ? 0 : 1;
    if (mode == kPassRedraw) drawBlockMembers(&doc->pasteBlock, kDrawNormal);
    // A copy that cannot grow the block ends with the block as written.
    bool copying = copyFlag;
    int row = 0;
    for (const PassRow& r : kPassRows) {
        // The old value of row is compared, so this fires once, as the third row starts. Modes 1
        // and 3 refresh with kPlateauDraw; only mode 2 restricts the refresh to the selection.
        if (row++ == kRowsBeforePlateaus)
            refreshPlateauRecords(t == 1 && mode != kPassCopySite ? kPlateauSelected : kPlateauDraw);
        forEachRecord(r.table, [&](ItemHeader& h, int) {
            if (drawnInPass(r.draw, h, mode, t)) {
                redrawItem(&h, kDrawNormal, kRedrawStep);
                // The highlight comes after the item so that it is laid over the drawn shape.
                if (mode == kPassRedraw && h.state == StateSelected) drawItemHighlight(&h);
            }
            // Once a write fails, copying stays false for the remaining items and tables, while
            // the drawing runs on to the end.
            if (copying && !copyByRule(r.copy, h, mode, t)) copying = false;
        });
    }
}

// ------------------------------------------------------------------ printing

namespace {

// A text copy scaled by the factor and laid out again.
void scaleText(DBText& text, double factor) {
    text.font.height *= factor;
    text.box.width *= factor;
    text.box.height *= factor;
    text.box.invalidate();
    text.layout(false);
}

void drawScaledFill(const ItemHeader& h, double factor) {
    HatchItem copy{};
    copyItemRecord(&copy.header, &h);
    copy.spacing *= factor;
    // The lines are built after the spacing has changed, since they depend on it; the drawing then
    // uses the copy, which is freed at the end.
    buildHatchLines(copy, false);
    redrawItem(&copy.header, kDrawNormal, kRedrawStep);
    freeHatchRecord(&copy);
}

void drawScaledDimension(const ItemHeader& h, double factor) {
    DimensionRecord copy;
    copyDimensionRecord(&copy, &recordAs<DimensionRecord>(h));
    for (double* size : {&copy.witnessLength, &copy.witnessGap, &copy.markerSize}) *size *= factor;
    copy.text.font.height *= factor;
    // All sizes have to be scaled before this call, which works the dimension out again from them.
    updateDimension(&copy, false, 0.0, 0.0, true);
    redrawItem(&copy.header, kDrawNormal, kRedrawStep);
}

void drawScaledText(const ItemHeader& h, double factor) {
    DBText copy;
    copyTextRecord(&copy, recordAs<DBText>(h));
    scaleText(copy, factor);
    redrawItem(&copy.header, kDrawNormal, kRedrawStep);
}

// A contour with its labels scaled and drawn, broken where they lie.
void drawLabelledContour(const ItemHeader& h, double factor, int t) {
    ContourLine copy;
    copyItemRecord(&copy.header, &h);
    // Breaks stored with the contour belong to labels at their unscaled size, so they are cleared
    // and made anew from the scaled labels.
    clearContourBreakMarks(&copy);
    forEachRecord(ItemTable::Texts, [&](ItemHeader& label, int) {
        // Labels belong to the contour by sharing its linkId, so callers pass only contours whose
        // linkId is not 0. When only the selection prints, an unselected label is neither drawn
        // nor allowed to break the line.
        if (label.state <= t || label.ownerKind != Kind::ContourLine || label.linkId != h.linkId) return;
        DBText scaled;
        copyTextRecord(&scaled, recordAs<DBText>(label));
        scaleText(scaled, factor);
        redrawItem(&scaled.header, kDrawNormal, kRedrawStep);
        breakContourAtFeature(&copy, &scaled.header, Kind::Text);
    });
    // The contour is drawn last, when every label has left its break in the copy.
    redrawItem(&copy.header, kDrawNormal, kRedrawStep);
    freeContourLine(&copy);
}

// The factor of the page's texts: 1 unless the page keeps texts at their
// size for 1:1000.
double printScale() {
    // A paperScale of 0.002 gives 1 / (1000 x 0.002) = 0.5, so a text height of 4 prints from a
    // copy of height 2; 0.001 gives 1 and no scaling. The test for a positive scale keeps the
    // division away from zero.
    const PageMapping* page = currentPageLayout;
    if (page && page->textSizeMode == 1 && page->paperScale > 0.0) return 1.0 / (1000.0 * page->paperScale);
    return 1.0;
}

void drawTableAsStored(ItemTable table, int t) {
    forEachRecord(table, [&](ItemHeader& h, int) {
        if (h.state > t) redrawItem(&h, kDrawNormal, kRedrawStep);
    });
}

}  // namespace

void drawItemsForPrint(int type) {
    const int t = type == 2 ? 1 : 0;
    const double s = printScale();
    const bool scaled = s != 1.0;
    forEachRecord(ItemTable::Hatches, [&](ItemHeader& h, int) {
        if (h.state <= t) return;
        if (scaled)
            drawScaledFill(h, s);
        else
            redrawItem(&h, kDrawNormal, kRedrawStep);
    });
    forEachRecord(ItemTable::Dimensions, [&](ItemHeader& h, int) {
        if (h.state <= t) return;
        if (scaled)
            drawScaledDimension(h, s);
        else
            redrawItem(&h, kDrawNormal, kRedrawStep);
    });
    forEachRecord(ItemTable::Texts, [&](ItemHeader& h, int) {
        if (h.state <= t) return;
        // When scaling, contour labels are passed over here because drawLabelledContour draws them
        // with their line; drawing them here too would put them on the page twice.
        if (!scaled)
            redrawItem(&h, kDrawNormal, kRedrawStep);
        else if (h.ownerKind != Kind::ContourLine)
            drawScaledText(h, s);
    });
    refreshPlateauRecords(type == 2 ? kPlateauSelected : kPlateauDraw);
    // These kinds are drawn unscaled whatever the factor. Plateaus and HousePlots are missing from
    // the list because the refresh above draws them.
    for (ItemTable table :
         {ItemTable::Points, ItemTable::Lines, ItemTable::Circles, ItemTable::VertexLists,
          ItemTable::SectionDrawings, ItemTable::BlockReferences, ItemTable::Lanes, ItemTable::Crossings,
          ItemTable::Roads, ItemTable::Paths, ItemTable::BlockModels, ItemTable::Boundaries})
        drawTableAsStored(table, t);
    forEachRecord(ItemTable::Contours, [&](ItemHeader& h, int) {
        if (h.state <= t) return;
        // A linkId of 0 ties no labels to the contour, so it is drawn as stored.
        if (!scaled || h.linkId == 0)
            redrawItem(&h, kDrawNormal, kRedrawStep);
        else
            drawLabelledContour(h, s, t);
    });
}
