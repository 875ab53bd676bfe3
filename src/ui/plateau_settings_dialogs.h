#pragma once
// The dialogs of the plateaus: the slants of one plateau edge (1013), asked
// while the edges of a plateau are edited.
//
// Slants are typed in percent, 0 to 50000 %, and kept as the angles of those
// slopes in degrees. A value out of range is written back as the nearer
// bound, unreadable text as the value the field started from, each with a
// beep; the dialog then stays open and stores nothing.
#include "ui/dialog_manager.h"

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
