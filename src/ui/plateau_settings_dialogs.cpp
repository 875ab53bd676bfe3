#include "ui/plateau_settings_dialogs.h"

#include <cmath>

#include "app/frame.h"
#include "database/document_record.h"
#include "platform/units_angle.h"
#include "ui/dialog_launchers.h"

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
