#pragma once
// The drawing attributes that the whole selection shares, for the property
// bar's display.
#include <cstdint>

// The property block of the selected items with an all-equal flag per field:
// a flag is set exactly when every item gathered agrees on the field (a line
// style above 5 never counts as common).
struct CommonSettings {
    bool penWidthEqual = false;
    bool layerEqual = false;
    bool colourEqual = false;
    bool lineStyleEqual = false;
    bool flagsEqual = false;
    double penWidth = 0.0;
    std::int32_t layer = 0;
    std::int32_t colour = 0;
    std::int32_t lineStyle = 0;
    std::uint32_t flags = 0;

    // Every field from one item; false (nothing changed) when the user
    // declines to show or unlock the item's layer.
    bool init(double penWidth, std::int32_t layer, std::int32_t colour, std::int32_t lineStyle,
              std::uint32_t flags);
    // Clears the flag of every field that differs from the item's.
    void update(double penWidth, std::int32_t layer, std::int32_t colour, std::int32_t lineStyle,
                std::uint32_t flags);
    void clearFlags();
    // True when any of the five flags is set.
    bool anyFlagSet() const {
        return penWidthEqual || layerEqual || colourEqual || lineStyleEqual || flagsEqual;
    }

    // Each copies its value into out when the field's flag is set (out is
    // untouched otherwise) and returns the flag.
    bool getPenWidth(double& out) const;
    bool getLayer(std::int32_t& out) const;
    bool getColour(std::int32_t& out) const;
    bool getLineStyle(std::int32_t& out) const;
    bool getFlags(std::uint32_t& out) const;
};

struct ItemHeader;
struct PropertyBlock;

// The colour the property bar shows and sets for an item: a fill's fill
// colour, a dimension's line colour, a block model's roof colour, else the
// pen of its property block.
std::int32_t barColourOf(const ItemHeader& record, const PropertyBlock& own);
// Sets that colour; a dimension's witness lines take it with its line.
void setBarColour(ItemHeader& record, PropertyBlock& own, std::int32_t colour);

// The attributes common to the selected items of every kind; true when any
// item is selected. lineStyleApplies is cleared by a selected item that has
// no line style of its own (anything but lines, circles, arcs and the
// polyline table's items), noSiteFeatureSelected by a selected site feature;
// the caller sets both true before the call. `always` becomes true.
bool commonSettingsOfSelection(CommonSettings& settings, bool& noSiteFeatureSelected, bool& lineStyleApplies,
                               bool& always);
