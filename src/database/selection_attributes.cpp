/*
 * Works out which drawing attributes the selected items share, and reads or writes the one colour
 * shown for an item. commonSettingsOfSelection walks the tables, seeds a CommonSettings with the
 * first property block it meets and compares later ones against it; a field that differs loses its
 * flag for good. The getters then hand out a value only while its flag stands. barColourOf
 * supplies the colour for that comparison, because some kinds keep it outside the ordinary
 * property block.
 */
#include "database/selection_attributes.h"

#include <cmath>

#include "database/document_record.h"
#include "database/layers.h"
#include "database/table_walk.h"
#include "database/tool_state.h"

namespace {

constexpr int kHighestCommonLineStyle = 5;
constexpr double kPenWidthTolerance = 1e-8;
// Plateaus built for roads and paths never take part.
constexpr std::uint32_t kRoadPlateauBits = 0x20000 | 0x40000;

bool isSiteFeatureTable(ItemTable t) {
    switch (t) {
    case ItemTable::BlockModels:
    case ItemTable::HousePlots:
    case ItemTable::Lanes:
    case ItemTable::Plateaus:
    case ItemTable::Crossings:
    case ItemTable::Contours:
    case ItemTable::Boundaries:
        return true;
    default:
        return false;
    }
}

bool hasOwnLineStyle(ItemTable t) {
    return t == ItemTable::Lines || t == ItemTable::Circles || t == ItemTable::VertexLists;
}

}  // namespace

// Must stay in step with setBarColour: a kind handled in one but not the other would show one
// field and change another. The own block is used only for kinds without a case here.
std::int32_t barColourOf(const ItemHeader& h, const PropertyBlock& own) {
    switch (h.kind) {
    case Kind::Hatch:
        return recordAs<HatchItem>(h).hatchProps.colour;
    case Kind::Dimension:
    case Kind::DimensionVariant:
        return recordAs<DimensionRecord>(h).lineColour;
    case Kind::BlockModel:
        return recordAs<BlockModelItem>(h).props2.colour;
    default:
        return own.colour;
    }
}

void setBarColour(ItemHeader& h, PropertyBlock& own, std::int32_t colour) {
    switch (h.kind) {
    case Kind::Hatch:
        recordAs<HatchItem>(h).hatchProps.colour = colour;
        break;
    case Kind::Dimension:
    case Kind::DimensionVariant: {
        DimensionRecord& d = recordAs<DimensionRecord>(h);
        d.lineColour = colour;
        d.witnessColour = colour;
        break;
    }
    case Kind::BlockModel:
        recordAs<BlockModelItem>(h).props2.colour = colour;
        break;
    default:
        own.colour = colour;
        break;
    }
}

bool CommonSettings::init(double width, std::int32_t layerId, std::int32_t colourIndex, std::int32_t style,
                          std::uint32_t flagsWord) {
    // Asked before any field is touched, so a refusal leaves the earlier settings whole.
    if (!checkLayerBeforePlacing(layerId, 1)) return false;
    penWidthEqual = layerEqual = colourEqual = lineStyleEqual = flagsEqual = true;
    penWidth = width;
    layer = layerId;
    colour = colourIndex;
    lineStyle = style;
    flags = flagsWord;
    // The value is still stored: with style 7, lineStyle is 7 while its flag is false, and
    // getLineStyle leaves the output alone.
    if (lineStyle > kHighestCommonLineStyle) lineStyleEqual = false;
    return true;
}

// Compares with the values stored by init and never replaces them, so init has to come first.
// Flags are only cleared: widths 0.25, 0.5, 0.25 lose penWidthEqual at the second item, and the
// third does not bring it back.
void CommonSettings::update(double width, std::int32_t layerId, std::int32_t colourIndex, std::int32_t style,
                            std::uint32_t flagsWord) {
    if (std::fabs(width - penWidth) > kPenWidthTolerance) penWidthEqual = false;
    if (layerId != layer) layerEqual = false;
    if (colourIndex != colour) colourEqual = false;
    if (style != lineStyle || style > kHighestCommonLineStyle) lineStyleEqual = false;
    if (flagsWord != flags) flagsEqual = false;
}

// The stored values remain, but no getter will hand them out.
void CommonSettings::clearFlags() {
    penWidthEqual = layerEqual = colourEqual = lineStyleEqual = flagsEqual = false;
}

bool CommonSettings::getPenWidth(double& out) const {
    if (penWidthEqual) out = penWidth;
    return penWidthEqual;
}
bool CommonSettings::getLayer(std::int32_t& out) const {
    if (layerEqual) out = layer;
    return layerEqual;
}
bool CommonSettings::getColour(std::int32_t& out) const {
    if (colourEqual) out = colour;
    return colourEqual;
}
bool CommonSettings::getLineStyle(std::int32_t& out) const {
    if (lineStyleEqual) out = lineStyle;
    return lineStyleEqual;
}
bool CommonSettings::getFlags(std::uint32_t& out) const {
    if (flagsEqual) out = flags;
    return flagsEqual;
}

bool commonSettingsOfSelection(CommonSettings& settings, bool& noSiteFeatureSelected, bool& lineStyleApplies,
                               bool& always) {
    always = true;
    bool found = false;
    // The order fixes which item seeds the comparison. Roads, paths and block references are not
    // walked, so they have no influence on the settings or on the two applicability outputs.
    constexpr ItemTable kOrder[] = {
        ItemTable::Points,      ItemTable::Lines,       ItemTable::Dimensions, ItemTable::Texts,
        ItemTable::Circles,     ItemTable::VertexLists, ItemTable::Hatches,    ItemTable::SectionDrawings,
        ItemTable::BlockModels, ItemTable::HousePlots,  ItemTable::Lanes,      ItemTable::Plateaus,
        ItemTable::Crossings,   ItemTable::Contours,    ItemTable::Boundaries,
    };
    for (ItemTable t : kOrder) {
        forEachRecord(t, [&](ItemHeader& h, int) {
            if (h.state != StateSelected) return;
            const PropertyBlock* p = getItemPropPtr(&h);
            if (!p) return;
            // Returning here also keeps such a plateau from clearing lineStyleApplies and
            // noSiteFeatureSelected.
            if (t == ItemTable::Plateaus && (p->flags & kRoadPlateauBits) != 0) return;
            // With a selected line and a lane of two segments, three blocks are taken: the line's
            // through init, then one per segment through update.
            auto take = [&](const PropertyBlock& block, std::int32_t colour) {
                if (!found)
                    settings.init(block.penWidth, block.layerId, colour, block.lineStyle, block.flags);
                else
                    settings.update(block.penWidth, block.layerId, colour, block.lineStyle, block.flags);
                found = true;
            };
            if (t == ItemTable::Lanes) {
                // A lane takes part through its segments' property blocks.
                DBLane& lane = recordAs<DBLane>(h);
                // An empty lane has no block to compare and leaves before the outputs are touched.
                if (lane.segments.usedCount() < 1) return;
                for (int i = 0; i < lane.segments.usedCount(); ++i)
                    if (const DBLaneSegment* s = lane.segments.elementAt(i)) take(s->props, s->props.colour);
            } else {
                take(*p, barColourOf(h, *p));
            }
            if (!hasOwnLineStyle(t)) lineStyleApplies = false;
            if (isSiteFeatureTable(t)) noSiteFeatureSelected = false;
        });
    }
    return found;
}
