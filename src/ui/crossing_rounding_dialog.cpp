/*
 * Shows a dialog over the shared crossingRounding record and writes the user's choices back into
 * it. runCrossingRoundingDialog opens the window and hands crossingRoundingProc to RunDialog; the
 * Init event fills the items from the record, and OK goes through acceptValues, which reads them
 * back. The record's flags decide which items are offered, so initDialog and acceptValues must
 * agree on them. g_accepted carries the outcome from the procedure to the caller.
 */
#include "ui/crossing_rounding_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "database/document_units.h"
#include "app/frame.h"
#include "platform/alerts.h"
#include "ui/dialog_launchers.h"
#include "ui/item_settings_fields.h"

namespace {

constexpr int kDialogId = 1019;
constexpr int kDialogLevel = 2;

constexpr int kByDistanceRadio = 108;
constexpr int kByRadiusRadio = 109;
constexpr int kDistanceEdit = 110;
constexpr int kRadiusEdit = 111;
constexpr int kJustThisCornerRadio = 122;
constexpr int kAllCornersRadio = 123;
constexpr int kModeLabel = 125;
// initDialog hides these items. The colour edit among them still carries the colour as text, which
// acceptValues reads back.
constexpr int kColourRow[] = {117, 118, 120, 124};
constexpr int kColourEdit = 118;
constexpr int kCrossingKind = 33;

constexpr double kChangeTolerance = 1e-8;
// No length typed into the dialog is beyond this.
constexpr double kLargestLength = 1e99;
constexpr int kCorrectionBeeps = 5;

bool has(std::int32_t bit) { return (crossingRounding.flags & bit) != 0; }
void setFlag(std::int32_t bit, bool on) {
    if (on)
        crossingRounding.flags |= bit;
    else
        crossingRounding.flags &= ~bit;
}

// Checks one radio button of a pair and clears the other.
void choose(int dialog, int chosen, int other) {
    setRadioButton(dialog, chosen, true);
    setRadioButton(dialog, other, false);
}

void initDialog(int dialog) {
    for (int id : kColourRow) showItem(dialog, id, false);
    char colour[16];
    std::snprintf(colour, sizeof colour, "%d", crossingRounding.colour);
    setItemText(dialog, kColourEdit, colour);

    // Without the offer the stored corner flags are passed over and this corner is checked. With
    // it, JustThisCorner wins if both bits are set.
    if (!has(RoundingFlag::CornerChoiceOffered)) {
        enableItem(dialog, kAllCornersRadio, false);
        choose(dialog, kJustThisCornerRadio, kAllCornersRadio);
    } else if (has(RoundingFlag::JustThisCorner)) {
        choose(dialog, kJustThisCornerRadio, kAllCornersRadio);
    } else if (has(RoundingFlag::AllCorners)) {
        choose(dialog, kAllCornersRadio, kJustThisCornerRadio);
    }

    // Without the offer the radius is the one measure left, so its button is checked whatever
    // ByDistance says.
    if (has(RoundingFlag::DistanceOffered)) {
        enableItem(dialog, kByDistanceRadio, true);
        enableItem(dialog, kDistanceEdit, true);
        showLength(dialog, kDistanceEdit, crossingRounding.distance);
        if (has(RoundingFlag::ByDistance))
            choose(dialog, kByDistanceRadio, kByRadiusRadio);
        else if (has(RoundingFlag::ByRadius))
            choose(dialog, kByRadiusRadio, kByDistanceRadio);
    } else {
        enableItem(dialog, kByDistanceRadio, false);
        enableItem(dialog, kDistanceEdit, false);
        choose(dialog, kByRadiusRadio, kByDistanceRadio);
    }
    showLength(dialog, kRadiusEdit, crossingRounding.radius);
    // The label is passed by its number without the 100: 125 - 100 = 25. readLength does the same
    // for its edits.
    showSelectionCount(dialog, kModeLabel - 100, kCrossingKind);
}

// Reads one length field into the stored value and its changed bit. Text
// that does not read leaves the value as it was; false when a negative value
// was set to 0 (the field then shows 0).
bool readLength(int dialog, int id, double* stored, std::int32_t changedBit) {
    bool present = false;
    double value = *stored;
    const bool accepted = validateLengthField(dialog, id - 100, false, &present, 0.0, kLargestLength, *stored,
                                              &value);
    if (!present) return true;
    // Compared before the new value is stored. The bit is cleared as well as set: 5.0 typed over
    // 5.0 clears it, 5.5 sets it.
    setFlag(changedBit, std::fabs(value - *stored) >= kChangeTolerance);
    *stored = value;
    return accepted;
}

// OK: true when every value was taken as typed.
bool acceptValues(int dialog) {
    char colour[32] = {};
    getItemText(dialog, kColourEdit, colour, sizeof colour);
    crossingRounding.colour = static_cast<std::int32_t>(std::strtol(colour, nullptr, 10));

    bool accepted = true;
    if (has(RoundingFlag::DistanceOffered))
        accepted = readLength(dialog, kDistanceEdit, &crossingRounding.distance, RoundingFlag::DistanceChanged);
    // readLength stands left of && so that the radius is read even when the distance was refused.
    accepted = readLength(dialog, kRadiusEdit, &crossingRounding.radius, RoundingFlag::RadiusChanged) &&
               accepted;

    // The other choice's bit is cleared as this one is set, so a checked button leaves one of the
    // two set; with neither checked, both stay as they were.
    if (getCheck(dialog, kJustThisCornerRadio) == 1) {
        setFlag(RoundingFlag::AllCorners, false);
        setFlag(RoundingFlag::JustThisCorner, true);
    } else if (getCheck(dialog, kAllCornersRadio) == 1) {
        setFlag(RoundingFlag::JustThisCorner, false);
        setFlag(RoundingFlag::AllCorners, true);
    }
    if (getCheck(dialog, kByDistanceRadio) == 1) {
        setFlag(RoundingFlag::ByRadius, false);
        setFlag(RoundingFlag::ByDistance, true);
    } else if (getCheck(dialog, kByRadiusRadio) == 1) {
        setFlag(RoundingFlag::ByDistance, false);
        setFlag(RoundingFlag::ByRadius, true);
    }
    if (!accepted) beepTimes(kCorrectionBeeps);
    return accepted;
}

bool g_accepted = false;

}  // namespace

int crossingRoundingProc(int dialog, DialogEvent* event) {
    if (event->kind == DialogEventKind::Init) {
        initDialog(dialog);
        return 1;
    }
    switch (event->itemId) {
    case kOkId:
        // A refused OK returns 1 and keeps the dialog open, so the user can look at the corrected
        // field.
        if (!acceptValues(dialog)) return 1;
        g_accepted = true;
        return 0;
    case kCancelId:
        return 0;
    // An event from a length edit checks its radio button, so the measure follows the field in
    // use.
    case kDistanceEdit:
        choose(dialog, kByDistanceRadio, kByRadiusRadio);
        return 1;
    case kRadiusEdit:
        choose(dialog, kByRadiusRadio, kByDistanceRadio);
        return 1;
    default:
        return 1;
    }
}

bool runCrossingRoundingDialog() {
    g_accepted = false;
    enterDialogDecimals();
    // A zero handle skips the run and leaves the result false; the decimals bracket is closed
    // either way.
    if (const int dialog = OpenDialog(kDialogId, kDialogLevel)) {
        RunDialog(dialog, crossingRoundingProc, frameWindow);
        CloseDialog(dialog);
    }
    leaveDialogDecimals();
    return g_accepted;
}
