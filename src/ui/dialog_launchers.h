#pragma once
// What every dialog launcher shares: the result flag the dialog procedures
// set, the dialog-decimals bracket, the launcher pattern of the item and
// site-feature settings dialogs, and the validators the procedures use to
// read and clamp typed numbers when OK is pressed.
#include <cstdint>
#include <string>

#include "ui/dialog_links.h"

// The result flag of the last settings dialog: cleared by each launcher,
// set by the dialog's procedure (0: apply the change record to the
// selection; 1: cancelled, or only the defaults changed).
extern int dialogCancelled;

// While a launcher runs its dialog, the current document's length and angle
// decimals are the decimals for dialog boxes; leaving puts the document's
// own back. Nested brackets (a dialog opened from a dialog) keep the outer
// one's saved values. Without a document both do nothing.
void enterDialogDecimals();
void leaveDialogDecimals();

// The launcher of an item or site-feature settings dialog: the decimals
// bracket; the result flag cleared; the dialog opened at the level, the
// change record cleared (clearChanges), run with the procedure over the frame
// window and closed; when the flag is still 0, applyChanges applies the
// change record to the selection. Nothing is applied when the dialog cannot
// be opened. Returns the item that closed the dialog (0 when it did not open).
int runItemSettingsDialog(int dialogId, int level, DialogProcedure procedure, void (*clearChanges)(),
                          void (*applyChanges)());

// The text as one plain decimal number (the program's decimal character or
// a comma taken as the point, blanks around it allowed); false for anything
// else, an infinite number or one beyond 1e100.
bool readPlainNumber(const char* text, double* out);

// The validators read the text of control number n (id n + 100). Each
// returns true when the text was accepted as it stands; present is false when
// the field was empty (nothing written back, out untouched) or unreadable.
// A value within [minimum - 1e-8, maximum + 1e-8] is taken; a value out of
// range gets the nearer bound written back and taken; unreadable text (no
// number, or one beyond 1e100) gets the default written back and nothing is
// taken. A correction returns false; when beep is set (the first correction
// of an OK) it beeps (5 beep units) and says why (reportFieldCorrection).
// A text that only shows the default (it reads back as the default's own
// text does) gives the default exactly, free of the rounding of the display;
// a text left as a validator wrote it gives the value written, so a bound
// written back is taken by the next OK however its display rounds it.

// A length held in millimetres, shown and typed in the unit type.
bool validateNumberField(int dialog, int n, int unitType, bool beep, bool* present, double minimum,
                         double maximum, double defaultValue, double* out);
// A length in metres in the document's length unit.
bool validateLengthField(int dialog, int n, bool beep, bool* present, double minimum, double maximum,
                         double defaultValue, double* out);
// A slope typed in percent (minimum and maximum in percent); the result is
// the angle of that slope in degrees (default likewise an angle).
bool validateSlopeField(int dialog, int n, bool beep, bool* present, double minimum, double maximum,
                        double defaultAngle, double* outAngle);
// An angle in decimal degrees.
bool validateAngleField(int dialog, int n, bool beep, bool* present, double minimum, double maximum,
                        double defaultValue, double* out);

// What a dialog changed in a field, as the user sees it: the text typed, the
// range the field takes (both empty when it takes any number) and the text
// put in its place; unreadable when the typed text was no number (the value
// put back is the one shown before).
struct FieldCorrection {
    std::string typed;
    std::string lowest;
    std::string highest;
    std::string written;
    bool unreadable = false;
};

// Beeps (5 beep units) and says why a field was changed: a message that
// names the field (its label in the dialog), the range it takes, the text
// typed and the value put in its place; then the field has the focus with
// its whole text selected, so that the next key replaces it.
void reportFieldCorrection(int dialog, int id, const FieldCorrection& correction);

// A whole-number field within [low, high] given the value in place of its
// typed text (the nearer bound, or the value shown before when the text was
// no number): the value is written back and, when it is the first
// correction of the OK (corrected still false), beeped (5 beep units) and
// told; corrected is then set.
void correctWholeField(int dialog, int id, int low, int high, int value, bool unreadable, bool* corrected);

// Writes "Default" (string 9029) or "Selected : n" (string 9030) with the
// selected items of the kind (kind 5: arcs and circles, kind 10 with them)
// into control number n.
void showSelectionCount(int dialog, int n, int kind);
// 0 when the first control is checked, 1 when the second is, else -1.
int getRadioPairChoice(int dialog, int first, int second);
