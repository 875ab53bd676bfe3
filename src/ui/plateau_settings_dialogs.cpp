#include "ui/plateau_settings_dialogs.h"

#include <cmath>

#include "database/document_units.h"
#include "app/frame.h"
#include "database/document_record.h"
#include "database/document_tables.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/selection_queries.h"
#include "editing/selection_apply.h"
#include "platform/units_angle.h"
#include "platform/units_length.h"
#include "tools/input_wcontrol.h"
#include "database/tool_input_state.h"
#include "ui/dialog_launchers.h"
#include "ui/item_settings_fields.h"
#include "ui/selection_attribute_record.h"

namespace {

constexpr int kFinishDialog = 1013;
constexpr int kFinishLevel = 3;
constexpr int kFinishButton = 103;
constexpr int kFinishSlantUp = 108;
constexpr int kFinishSlantDown = 109;

// Slants are typed as percent slopes from flat to 500 in 1.
constexpr double kLeastSlantPercent = 0.0;
constexpr double kGreatestSlantPercent = 50000.0;
constexpr int kPercentSlope = 23;
constexpr int kTextLimit = 256;

// Shows a slope angle (degrees, its magnitude) as a percentage.
void showSlant(int dialog, int id, double degrees) {
    char text[kTextLimit] = {};
    formatAngle(std::fabs(degrees), text, sizeof text, kPercentSlope, -1, false);
    setItemText(dialog, id, text);
}

// Reads a slant field against its range. An empty field keeps the value it
// started from. False when the field was corrected; the beep sounds only
// when beep is set.
bool readSlant(int dialog, int id, bool beep, double startAngle, double* angle) {
    bool present = false;
    double typed = startAngle;
    const bool accepted = validateSlopeField(dialog, id - 100, beep, &present, kLeastSlantPercent,
                                             kGreatestSlantPercent, startAngle, &typed);
    *angle = present ? typed : startAngle;
    return accepted;
}

// ---- the slants of one edge (1013) ---------------------------------------------

int g_finishAnswer = EdgeSlantsAnswer::Cancel;

// OK or Finish: both slants read, the second beeping only when the first did
// not. True when both were taken as typed and are stored.
bool takeFinishSlants(int dialog) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return true;
    double up = doc->plateauFinishSlantUp;
    double down = doc->plateauFinishSlantDown;
    const bool upTaken = readSlant(dialog, kFinishSlantUp, true, doc->plateauFinishSlantUp, &up);
    const bool downTaken = readSlant(dialog, kFinishSlantDown, upTaken, doc->plateauFinishSlantDown, &down);
    if (!upTaken || !downTaken) return false;
    doc->plateauFinishSlantUp = up;
    doc->plateauFinishSlantDown = down;
    return true;
}

}  // namespace

int plateauFinishProc(int dialog, DialogEvent* e) {
    if (e->kind == DialogEventKind::Init) {
        if (const DocumentRecord* doc = currentDocument) {
            showSlant(dialog, kFinishSlantUp, doc->plateauFinishSlantUp);
            showSlant(dialog, kFinishSlantDown, doc->plateauFinishSlantDown);
        }
        return 1;
    }
    if (e->kind != DialogEventKind::Item) return 1;
    switch (e->itemId) {
    case kCancelId:
        g_finishAnswer = EdgeSlantsAnswer::Cancel;
        return 0;
    case kOkId:
    case kFinishButton:
        if (!takeFinishSlants(dialog)) return 1;
        g_finishAnswer = e->itemId == kOkId ? EdgeSlantsAnswer::Ok : EdgeSlantsAnswer::Finish;
        return 0;
    default:
        return 1;
    }
}

int runPlateauFinishDialog() {
    g_finishAnswer = EdgeSlantsAnswer::Cancel;
    if (const int dialog = OpenDialog(kFinishDialog, kFinishLevel)) {
        RunDialog(dialog, plateauFinishProc, frameWindow);
        CloseDialog(dialog);
    }
    return g_finishAnswer;
}

namespace {

// ---- plateau settings (1012) -----------------------------------------------------

constexpr int kSettingsDialog = 1012;
constexpr int kSettingsLevel = 2;
constexpr int kColourEdit = 113;
constexpr int kElevationEdit = 117;
constexpr int kSlantDownEdit = 109;
constexpr int kSlantUpEdit = 110;
constexpr int kChangeSlopeButton = 119;
constexpr int kCountLabel = 120;
constexpr int kSlantDown = 0;
constexpr int kSlantUp = 1;
// No elevation typed reaches this.
constexpr double kLargestElevation = 1e99;
constexpr double kChangeTolerance = 1e-8;

// The records of the dialog that runs, from its launcher's start until it
// returns.
struct PlateauDialogState {
    PlateauSettings* shown = nullptr;
    const PlateauSettings* compare = nullptr;
    PlateauSettings change;
    int selected = 0;
    int result = PlateauSettingsResult::Nothing;
};
PlateauDialogState g_plateau;

double documentSlant(int side) {
    const DocumentRecord* doc = currentDocument;
    if (!doc) return 45.0;
    return side == kSlantDown ? doc->plateauSlantDown : doc->plateauSlantUp;
}

void showElevation(int dialog, bool shown, double metres) {
    char text[kTextLimit] = {};
    if (shown) formatLength(metres, text, sizeof text, currentDocumentUnitChoices().lengthUnitType, -1);
    setItemText(dialog, kElevationEdit, text);
}

void showSlantIf(int dialog, int id, bool shown, double degrees) {
    if (shown)
        showSlant(dialog, id, degrees);
    else
        setItemText(dialog, id, "");
}

void initPlateauDialog(int dialog) {
    g_plateau.selected = selectedCountOfKind(Kind::Plateau, 0);
    showSelectionCount(dialog, kCountLabel - 100, Kind::Plateau);
    enableItem(dialog, kChangeSlopeButton, g_plateau.selected == 1);
    if (g_plateau.selected > 0) {
        const PlateauSettings& s = *g_plateau.shown;
        if (s.common.colourEqual)
            showPenNumber(dialog, kColourEdit, s.common.colour);
        else
            setItemFromClass(dialog, kColourEdit);
        showElevation(dialog, s.elevationEqual, s.elevation);
        showSlantIf(dialog, kSlantDownEdit, s.slantDownEqual, s.slantDown);
        showSlantIf(dialog, kSlantUpEdit, s.slantUpEqual, s.slantUp);
        return;
    }
    PlateauItem record;
    initItemFromDefaults(Kind::Plateau, &record.header, false);
    showPenNumber(dialog, kColourEdit, record.props.colour);
    showElevation(dialog, true, record.level);
    showSlant(dialog, kSlantDownEdit, documentSlant(kSlantDown));
    showSlant(dialog, kSlantUpEdit, documentSlant(kSlantUp));
    releaseItemBuffers(&record.header);
}

// What the fields hold when OK or "Change slope..." is pressed. A field
// without a value (empty, or a colour that is no pen) is not present.
struct TypedPlateau {
    bool colourPresent = false;
    int colour = 0;
    bool elevationPresent = false;
    double elevation = 0.0;
    bool slantPresent[2] = {false, false};
    double slant[2] = {0.0, 0.0};  // magnitudes, degrees
    bool corrected = false;        // a field was written back, with one beep
};

// The value a field falls back on: the shown one, else the default's.
double shownOr(bool equal, double value, double fallback) { return equal ? value : fallback; }

TypedPlateau readPlateauFields(int dialog, double elevationDefault, const double (&slantDefault)[2]) {
    TypedPlateau t;
    t.colourPresent = readPenNumber(dialog, kColourEdit, &t.colour);
    bool present = false;
    double value = 0.0;
    if (!validateLengthField(dialog, kElevationEdit - 100, true, &present, -kLargestElevation,
                             kLargestElevation, elevationDefault, &value))
        t.corrected = true;
    t.elevationPresent = present;
    t.elevation = value;
    const int ids[2] = {kSlantDownEdit, kSlantUpEdit};
    for (int side : {kSlantDown, kSlantUp}) {
        double angle = slantDefault[side];
        // Only the first correction beeps.
        bool typed = false;
        if (!validateSlopeField(dialog, ids[side] - 100, !t.corrected, &typed, kLeastSlantPercent,
                                kGreatestSlantPercent, slantDefault[side], &angle))
            t.corrected = true;
        t.slantPresent[side] = typed;
        t.slant[side] = angle;
    }
    return t;
}

// OK or "Change slope..." with plateaus selected: the change record of what
// the fields hold; OK keeps only what differs from what every selected
// plateau holds already. 1 keeps the dialog open after a correction.
int plateauOkOnSelection(int dialog, int pressed) {
    const PlateauSettings& shown = *g_plateau.shown;
    const double slantDefault[2] = {shownOr(shown.slantDownEqual, shown.slantDown, documentSlant(kSlantDown)),
                                    shownOr(shown.slantUpEqual, shown.slantUp, documentSlant(kSlantUp))};
    const double elevationDefault = shownOr(shown.elevationEqual, shown.elevation,
                                            currentDocument ? currentDocument->defaultPlateau.level : 0.0);
    const TypedPlateau t = readPlateauFields(dialog, elevationDefault,
                                             {std::fabs(slantDefault[0]), std::fabs(slantDefault[1])});
    if (t.corrected) return 1;
    PlateauSettings& c = g_plateau.change;
    c.clearFlags();
    c.common.colourEqual = t.colourPresent;
    c.common.colour = t.colour;
    c.elevationEqual = t.elevationPresent;
    c.elevation = t.elevation;
    c.slantDownEqual = t.slantPresent[kSlantDown];
    c.slantDown = signedPlateauSlant(kSlantDown, t.slant[kSlantDown]);
    c.slantUpEqual = t.slantPresent[kSlantUp];
    c.slantUp = signedPlateauSlant(kSlantUp, t.slant[kSlantUp]);
    if (pressed == kChangeSlopeButton) {
        g_plateau.result = PlateauSettingsResult::ChangeSlope;
        return 0;
    }
    const PlateauSettings& old = *g_plateau.compare;
    dropUnchangedCommon(c.common, old.common);
    auto drop = [](bool& changed, double value, bool oldEqual, double oldValue) {
        if (changed && oldEqual && std::fabs(value - oldValue) <= kChangeTolerance) changed = false;
    };
    drop(c.elevationEqual, c.elevation, old.elevationEqual, old.elevation);
    drop(c.slantDownEqual, c.slantDown, old.slantDownEqual, old.slantDown);
    drop(c.slantUpEqual, c.slantUp, old.slantUpEqual, old.slantUp);
    g_plateau.result = PlateauSettingsResult::Apply;
    return 0;
}

// OK with no plateau selected: the defaults of new plateaus and the
// document's plateau slants, stored only when no field needed correction.
int plateauOkOnDefaults(int dialog) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return 0;
    PlateauItem record;
    initItemFromDefaults(Kind::Plateau, &record.header, false);
    const double previousLevel = record.level;
    const TypedPlateau t = readPlateauFields(dialog, previousLevel,
                                             {documentSlant(kSlantDown), documentSlant(kSlantUp)});
    if (!t.corrected) {
        if (t.colourPresent) record.props.colour = t.colour;
        if (t.elevationPresent) record.level = t.elevation;
        if (t.slantPresent[kSlantDown]) doc->plateauSlantDown = t.slant[kSlantDown];
        if (t.slantPresent[kSlantUp]) doc->plateauSlantUp = t.slant[kSlantUp];
        setDefaultsFromItem(&record.header);
        // A new default level is also the level the input bar offers.
        ToolInputState* s = currentToolInputState();
        if (s && std::fabs(record.level - previousLevel) > kChangeTolerance) {
            s->valueZ = record.level;
            inputBarShowField(kTypingFieldZ);
        }
    }
    releaseItemBuffers(&record.header);
    return t.corrected ? 1 : 0;
}

// The one selected plateau's slope faces differ from the copy kept when the
// slants tool started: the edges were edited.
bool selectedSlopesEdited() {
    for (int i = 0; i < plateauCount(); ++i) {
        const PlateauItem* p = plateauRecordAt(i);
        if (p && p->header.state == StateSelected)
            return !plateauSlopesMatchSaved(p, kSlantDown) || !plateauSlopesMatchSaved(p, kSlantUp);
    }
    return false;
}

void clearPlateauChange() { g_plateau.change.clearFlags(); }

// The change goes to the selected plateaus as one operation; so do the
// edited edges of the one selected plateau. Nothing to change starts no
// operation.
void applyPlateauChange() {
    const PlateauSettings& c = g_plateau.change;
    const bool changed = c.common.anyFlagSet() || c.elevationEqual || c.slantDownEqual || c.slantUpEqual;
    if (changed || (g_plateau.selected == 1 && selectedSlopesEdited()))
        applySettingsToSelection(Kind::Plateau, c, true);
}

}  // namespace

int plateauSettingsProc(int dialog, DialogEvent* e) {
    if (e->kind == DialogEventKind::Init) {
        initPlateauDialog(dialog);
        return 1;
    }
    if (e->kind != DialogEventKind::Item) return 1;
    int keepOpen = 1;
    switch (e->itemId) {
    case kCancelId:
        g_plateau.result = PlateauSettingsResult::Nothing;
        keepOpen = 0;
        break;
    case kOkId:
        g_plateau.result = PlateauSettingsResult::Nothing;
        keepOpen = g_plateau.selected > 0 ? plateauOkOnSelection(dialog, kOkId) : plateauOkOnDefaults(dialog);
        break;
    case kChangeSlopeButton:
        if (g_plateau.selected == 1) keepOpen = plateauOkOnSelection(dialog, kChangeSlopeButton);
        break;
    default:
        break;
    }
    // The launcher applies the change only after OK with a selection.
    dialogCancelled = g_plateau.result == PlateauSettingsResult::Apply ? 0 : 1;
    return keepOpen;
}

int runPlateauSettingsDialog(PlateauSettings& shown, const PlateauSettings& compare) {
    g_plateau.shown = &shown;
    g_plateau.compare = &compare;
    g_plateau.result = PlateauSettingsResult::Nothing;
    g_plateau.selected = 0;
    runItemSettingsDialog(kSettingsDialog, kSettingsLevel, plateauSettingsProc, clearPlateauChange,
                          applyPlateauChange);
    if (g_plateau.result == PlateauSettingsResult::ChangeSlope) shown = g_plateau.change;
    g_plateau.shown = nullptr;
    g_plateau.compare = nullptr;
    return g_plateau.result;
}
