#include "app/globals.h"

// The objects below are defined in this one file, so they are constructed in
// this order before the entry point runs and destroyed in the reverse order
// at exit.
LastDialogPath lastDialogPath;
AutosaveControllerState autosaveControllerState;
PreferenceDefaultRecords preferenceDefaultRecords;

PreferenceDefaultRecords::~PreferenceDefaultRecords() { freeContourLine(&contourDefault); }

void AutosaveControllerState::reset() {
    state = 0;
    words[0] = words[1] = -1;
    const std::int32_t firstStart[4] = {0, -1, 0, 0};
    const std::int32_t secondStart[6] = {0, 0, 0, 0, 0, -1};
    for (int i = 0; i < 4; ++i) first[i] = firstStart[i];
    for (int i = 0; i < 6; ++i) second[i] = secondStart[i];
    finalWord = 0;
}
