// The program-wide settings the preferences write (the preferences block,
// the pick tolerance, autosave, the mouse constraints and the custom
// angle's rotation), put back when the keeper goes, so that the tests after
// it in the same program start from the same settings.
#pragma once

#include "app/autosave.h"
#include "app/preferences.h"
#include "database/view_mapping.h"
#include "tools/mouse_constraints.h"

namespace app_test {

class SettingsKeeper {
public:
    ~SettingsKeeper() {
        preferences = preferences_;
        pickTolerance = pickTolerance_;
        autosaveController = autosave_;
        mouseConstraints = mouse_;
        customAngleMatrix = matrix_;
    }

private:
    PreferencesBlock preferences_ = preferences;
    int pickTolerance_ = pickTolerance;
    AutosaveController autosave_ = autosaveController;
    MouseConstraints mouse_ = mouseConstraints;
    CustomAngleMatrix matrix_ = customAngleMatrix;
};

}  // namespace app_test
