#pragma once
// The attribute record that travels between the selection and an item
// settings dialog, and the small helpers those dialogs share: the layer
// list, the line-type list and the three-way roof choice.
//
// A dialog keeps two records of its kind. The gathered record says, per
// attribute, whether every selected item of the kind holds the same value
// (flag set, the value beside it). The apply record says which attributes
// OK changes (flag set) and to what; the others stay as they are.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "database/selection_attributes.h"

// One attribute behind the common part: its flag and its value.
template <class T>
struct FlaggedValue {
    bool set = false;
    T value{};
};

// Clears the apply flag when the new value equals the shared old one:
// doubles within 1e-8, names without regard to case, everything else exactly.
template <class T>
void dropUnchanged(FlaggedValue<T>& apply, const FlaggedValue<T>& gathered) {
    if (!apply.set || !gathered.set) return;
    bool same = false;
    if constexpr (std::is_floating_point_v<T>) {
        same = std::fabs(apply.value - gathered.value) <= 1e-8;
    } else if constexpr (std::is_same_v<T, std::string>) {
        same = apply.value.size() == gathered.value.size();
        for (std::size_t i = 0; same && i < apply.value.size(); ++i)
            same = std::tolower(static_cast<unsigned char>(apply.value[i])) ==
                   std::tolower(static_cast<unsigned char>(gathered.value[i]));
    } else {
        same = apply.value == gathered.value;
    }
    if (same) apply.set = false;
}

// On an apply record: drops every common attribute that would not change
// the shared value of the gathered record (pen widths within 1e-8).
void dropUnchangedCommon(CommonSettings& apply, const CommonSettings& gathered);

// Fills the layer list behind control number n (id n + 100) with the live
// layers of the document in table order and selects the row of the layer id
// (0, or an id not in the table: no row selected).
void fillDialogLayerList(int dialog, int n, std::int32_t layerId);
// The layer id of the selected row; -1 without a list or a selected row.
std::int32_t dialogLayerSelection(int dialog, int n);

// Line types 1..5 are list rows 1..5; every other value is row 0 (solid),
// both ways.
int lineTypeToIndex(int lineType);
int indexToLineType(int index);

// The roof choice of the block-model dialog: 1, 2, 3 check radios 122, 123,
// 124 (anything else none); reading gives 3, 2, 1 for the first of 124, 123,
// 122 checked, else 0.
void setRoofChoice(int dialog, int value);
int getRoofChoice(int dialog);
