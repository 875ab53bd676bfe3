#pragma once
// The dialogs of the plateaus: the plateau settings (1012) of the selected
// plateaus or of new ones, and the slants of one plateau edge (1013), asked
// while the edges of a plateau are edited.
//
// Slants are typed in percent, 0 to 50000 %, and kept as the angles of those
// slopes in degrees. A value out of range is written back as the nearer
// bound, unreadable text as the value the field started from, each with a
// beep; the dialog then stays open and stores nothing.
#include <cmath>

#include "editing/selection_settings.h"
#include "ui/dialog_manager.h"

// What the plateau settings dialog leaves its caller to do.
namespace PlateauSettingsResult {
constexpr int Nothing = 0;      // cancelled, or the defaults were stored
constexpr int Apply = 1;        // the change was applied to the selected plateaus
constexpr int ChangeSlope = 2;  // "Change slope...": the change is in the shown record
}  // namespace PlateauSettingsResult

// A side's slant as the slope faces of a plateau and the plateau settings
// keep it: the slant down (side 0) negative, the slant up (side 1) positive.
inline double signedPlateauSlant(int side, double degrees) {
    return side == 0 ? -std::fabs(degrees) : std::fabs(degrees);
}

// The plateau settings dialog. With plateaus selected it shows the settings
// of the shown record (a field whose all-equal flag is clear stays empty),
// offers "Change slope..." when exactly one is selected, and on OK applies
// what the user changed against the compare record to the selected
// plateaus as one operation; "Change slope..." copies what the fields hold
// into the shown record instead. With none selected it shows and stores the
// defaults of new plateaus and the document's plateau slants. Returns the
// result.
int runPlateauSettingsDialog(PlateauSettings& shown, const PlateauSettings& compare);
int plateauSettingsProc(int dialog, DialogEvent* event);

// How the edge slants dialog was left.
namespace EdgeSlantsAnswer {
constexpr int Cancel = 0;
constexpr int Ok = 1;
constexpr int Finish = 2;
}  // namespace EdgeSlantsAnswer

// The edge slants dialog over the document's two finish slants: it shows
// them, and OK or Finish stores the typed ones back. Returns the answer.
int runPlateauFinishDialog();
int plateauFinishProc(int dialog, DialogEvent* event);
