#pragma once
// What the settings dialogs share: their event pattern, pen numbers, sizes in
// millimetres or points, typed angles, the selected text of a combo, and the
// change of the common attributes applied to the selection.
#include <string>

#include "database/selection_attributes.h"
#include "database/text_item.h"
#include "ui/dialog_launchers.h"
#include "ui/dialog_manager.h"
#include "ui/selection_attribute_record.h"

// The events of a settings dialog: the init event runs init; Cancel (and
// Esc) sets dialogCancelled and closes; OK gives ok's answer (0 closes, 1
// keeps the dialog open); other controls keep it open.
template <class Init, class Ok>
int settingsDialogEvent(int dialog, const DialogEvent* e, Init&& init, Ok&& ok) {
    if (e->kind == DialogEventKind::Init) {
        init(dialog);
        return 1;
    }
    if (e->kind != DialogEventKind::Item) return 1;
    if (e->itemId == kCancelId) {
        dialogCancelled = 1;
        return 0;
    }
    return e->itemId == kOkId ? ok(dialog) : 1;
}

// A whole number typed into the field (the fraction dropped): false for an
// empty field (present false) or text that is no finite number; huge
// numbers read as they are, for the caller to bound.
bool readWholeNumber(int dialog, int id, bool* present, double* value);

// The pen typed into the field: a number 1..99; false for an empty field or
// anything else (which then leaves the pen as it is).
bool readPenNumber(int dialog, int id, int* pen);
void showPenNumber(int dialog, int id, int pen);
// The pen in the edit of a colour pair, or the pair shown as mixed (edit
// empty, swatch highlighted) when the selected items differ.
void showPenOrMixed(int dialog, int id, bool shared, int pen);

// A length in metres in the document's length unit; an empty field when not
// shown.
void showLengthField(int dialog, int id, bool shown, double metres);
// A value typed into a field with no range of its own: an empty field
// leaves out unset; text that is no value (or none within 1e100) gets the
// shown value written back (an empty field when nothing was shown), beeps
// and returns false. A text that reads as the shown value's own gives that
// value exactly. An elevation is a length in metres in the document's length
// unit; a free angle is in decimal degrees.
bool readLevelField(int dialog, int id, const FlaggedValue<double>& shown, FlaggedValue<double>* out);
bool readFreeAngleField(int dialog, int id, const FlaggedValue<double>& shown, FlaggedValue<double>* out);
// The angle in decimal degrees; an empty field when not shown.
void showAngleField(int dialog, int id, bool shown, double degrees);

// Writes "mm" or "Pt" into the unit label (points while the document's length
// unit is imperial) and returns the length unit type sizes are shown in (0
// millimetres, 15 points).
int showSizeUnit(int dialog, int labelId);
// A size held in millimetres, shown in the unit type; an empty field when not
// shown.
void showMillimetres(int dialog, int id, bool shown, double mm, int unitType);

// A size on paper held in millimetres and typed in the unit type, within
// [smallest, largest]: an empty field leaves out unset; out-of-range or
// unreadable text is corrected by the validator (beeped when beep is set)
// and false returned.
bool readPaperSize(int dialog, int id, int unitType, bool beep, double smallest, double largest, double shownMm,
                   FlaggedValue<double>* out);

// The layer of the row chosen in the layer list, when it may take items:
// with a selection the user is first asked to show or unlock it (a refusal
// leaves it unset).
FlaggedValue<std::int32_t> readLayerChoice(int dialog, int listId, bool selectionMode);

// A length in metres written into the field in the document's length unit.
void showLength(int dialog, int id, double metres);

// The text of the selected entry of a combo; false without a selection.
bool selectedComboText(int dialog, int id, std::string* text);

// The font face of a font record (at most its 31 characters), and a face
// stored into one (cut to 31 characters, the rest of the field cleared).
std::string fontFaceOf(const DFont& font);
void storeFontFace(DFont& font, const std::string& face);
// Selects the face in a font combo filled by fillFontCombo; no selection when
// not shown or the face is empty.
void showFontChoice(int dialog, int comboId, bool shown, const std::string& face);
