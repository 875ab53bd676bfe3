#pragma once
// The working copy of the preferences pages. The pages never edit the live
// settings: a preferences command loads the copy from them, runs its pages
// over the copy and writes it back once at the end. Cancel on a page loads
// the copy again, so the write-back then leaves everything as it was.
#include <cstdint>

struct PreferencesWorkingCopy {
    bool autosaveOn = false;
    bool autosaveByTime = true;  // false: by operation count
    int autosaveSeconds = 0;
    int autosaveSteps = 0;
    bool makeBackup = true;
    int gravityRange = 0;  // pick tolerance, pixels
    int planBackground = 0;
    int background3D = 0;
    bool hvConstraint = true;
    bool customAngleOn = true;
    double customAngle = 45.0;  // degrees
    bool metric = true;
    int lengthUnit = 0;
    int lengthDecimals = 0;
    int angleUnit = 0;
    int angleDecimals = 0;
    int dialogDecimals = 0;
    int dimLengthUnit = 0;
    int dimLengthDecimals = 0;
    int dimAngleUnit = 0;
    int dimAngleDecimals = 0;
};

extern PreferencesWorkingCopy preferencesCopy;

// Fills the copy from the live settings. Without an open document only the
// six default units of new documents are loaded; the rest keeps its values.
void loadPreferencesWorkingCopy();

// Writes the copy back. With an open document: backup and autosave, pick
// tolerance, paper colours, the property bar, the mouse constraints, the
// metric flag and the document's units; a changed length unit or length
// decimals relabels the contours, a changed unit or decimals of angles or
// dimensions rebuilds the dimensions, and either redraws the view; the dialog
// decimals alone change none of this. The backup flag and the autosave
// settings also go into the preferences block for the next run, and new
// paper colours and dimension units for new documents. Always: the six
// units become the defaults of new documents, and a length unit of the other
// unit system (metric or imperial) brings the defaults' unit-dependent
// factory values that the user has not changed over to that system.
void applyPreferences();
