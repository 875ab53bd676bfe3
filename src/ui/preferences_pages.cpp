#include "ui/preferences_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "app/document_windows.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "database/document_record.h"
#include "platform/alerts.h"
#include "tools/mouse_constraints.h"
#include "tools/tool_input.h"
#include "ui/item_settings_fields.h"
#include "ui/preferences_working_copy.h"

int preferencesPageIndex = 0;
int nextPreferencesPage = -1;

namespace {

constexpr int kPageIds[] = {2000, 2005, 2020, 2030, 2040};
constexpr int kPageCount = static_cast<int>(std::size(kPageIds));
constexpr int kTextLimit = 256;
constexpr double kDegreesToRadians = 3.14159265358979323846 / 180.0;

// The length unit list (menu 150): its entries, the unit code each stands
// for and whether that unit is metric. Entry 3 is a separator.
struct LengthEntry {
    int entry;
    int unit;
    bool metric;
};
constexpr LengthEntry kLengthEntries[] = {{0, 6, true},   {1, 3, true},   {2, 1, true},   {4, 13, false},
                                          {5, 12, false}, {6, 10, false}, {7, 14, false}, {8, 11, false}};

// The angle unit list (menu 153): entries 2 and 5 are separators.
struct AngleEntry {
    int entry;
    int unit;
};
constexpr AngleEntry kAngleEntries[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {6, 5}};

// The two last entries of the angle list, taken off on the Dimensions page:
// the separator and "surveyor's unit".
constexpr int kSurveyorSeparatorEntry = 5;
constexpr int kSurveyorEntry = 6;
constexpr int kHighestDecimals = 4;

// The entry of a unit, or -1 (no selection) for a unit without one.
int lengthEntryOf(int unit) {
    for (const LengthEntry& e : kLengthEntries)
        if (e.unit == unit) return e.entry;
    return -1;
}
const LengthEntry* lengthOfEntry(int entry) {
    for (const LengthEntry& e : kLengthEntries)
        if (e.entry == entry) return &e;
    return nullptr;
}
int angleEntryOf(int unit) {
    for (const AngleEntry& e : kAngleEntries)
        if (e.unit == unit) return e.entry;
    return -1;
}
const AngleEntry* angleOfEntry(int entry) {
    for (const AngleEntry& e : kAngleEntries)
        if (e.entry == entry) return &e;
    return nullptr;
}

// ---- the lists ---------------------------------------------------------------------------------

int listLink(int dialog, int id) { return getControlLink(dialog, id); }
void selectEntry(int dialog, int id, int entry) { selectListItem(dialog, listLink(dialog, id), entry); }
int chosenEntry(int dialog, int id) { return getListSelection(dialog, listLink(dialog, id)); }

void showDecimals(int dialog, int id, int decimals) {
    selectEntry(dialog, id, decimals >= 0 && decimals <= kHighestDecimals ? decimals : -1);
}
// The decimals chosen; unchanged without a choice.
void takeDecimals(int dialog, int id, int& decimals) {
    const int entry = chosenEntry(dialog, id);
    if (entry >= 0 && entry <= kHighestDecimals) decimals = entry;
}

// ---- whole numbers -----------------------------------------------------------------------------

// The whole number typed into the field; 0 for an empty field or text that
// is no finite number. Huge numbers come out as the nearest int.
int typedWhole(int dialog, int id) {
    bool present = false;
    double value = 0.0;
    if (!readWholeNumber(dialog, id, &present, &value)) return 0;
    constexpr double kLargest = 2147483647.0;
    return static_cast<int>(std::clamp(value, -kLargest, kLargest));
}

void showWhole(int dialog, int id, int value) { setItemText(dialog, id, std::to_string(value).c_str()); }

// The typed number kept within [low, high]: a number beyond a bound becomes
// that bound, written back into the field, and counts as a correction (the
// first one of the page beeped and told).
int boundedTyped(int dialog, int id, int low, int high, bool* corrected) {
    const int typed = typedWhole(dialog, id);
    const int value = std::clamp(typed, low, high);
    if (value != typed) correctWholeField(dialog, id, low, high, value, false, corrected);
    return value;
}

// ---- the page list -----------------------------------------------------------------------------

// One page: the id of its page list, and its fields shown from and stored
// into the working copy. store is false when a value had to be corrected
// (the page then stays open).
struct PrefsPage {
    int pageList;
    void (*init)(int dialog);
    bool (*store)(int dialog);
};

// A new choice in the page list stores the page and closes it, so that the
// loop opens the chosen page. Without a document the page stays and the
// list goes back to the page; so it does when a value had to be corrected.
int choosePage(const PrefsPage& page, int dialog) {
    const int chosen = chosenEntry(dialog, page.pageList);
    const int current = preferencesPageIndex;
    if (chosen < 0 || chosen >= kPageCount || chosen == current) return 1;
    if (!currentDocument) {
        selectEntry(dialog, page.pageList, current);
        return 1;
    }
    preferencesPageIndex = chosen;
    nextPreferencesPage = kPageIds[chosen];
    if (page.store(dialog)) return 0;
    preferencesPageIndex = current;
    selectEntry(dialog, page.pageList, current);
    return 1;
}

int pageEvent(const PrefsPage& page, int dialog, const DialogEvent* e) {
    if (e->kind == DialogEventKind::Init) {
        selectEntry(dialog, page.pageList, preferencesPageIndex);
        page.init(dialog);
        return 1;
    }
    if (e->kind != DialogEventKind::Item) return 1;
    if (e->itemId == kCancelId) {
        nextPreferencesPage = -1;
        loadPreferencesWorkingCopy();
        return 0;
    }
    if (e->itemId == kOkId) {
        nextPreferencesPage = -1;
        return page.store(dialog) ? 0 : 1;
    }
    if (e->itemId == page.pageList) return choosePage(page, dialog);
    return 1;
}

void runPage(int dialogId, DialogProcedure procedure) {
    if (const int dialog = OpenDialog(dialogId, 2)) {
        RunDialog(dialog, procedure, frameWindow);
        CloseDialog(dialog);
    }
}

// ---- Drawing Units (2000) ----------------------------------------------------------------------

namespace units {
constexpr int kPageList = 111;
constexpr int kLengthUnit = 112;
constexpr int kAngleUnit = 113;
constexpr int kLengthDecimals = 114;
constexpr int kAngleDecimals = 115;
constexpr int kDialogDecimals = 116;

void init(int dialog) {
    const PreferencesWorkingCopy& c = preferencesCopy;
    selectEntry(dialog, kLengthUnit, lengthEntryOf(c.lengthUnit));
    showDecimals(dialog, kLengthDecimals, c.lengthDecimals);
    selectEntry(dialog, kAngleUnit, angleEntryOf(c.angleUnit));
    showDecimals(dialog, kAngleDecimals, c.angleDecimals);
    showDecimals(dialog, kDialogDecimals, c.dialogDecimals);
}

bool store(int dialog) {
    PreferencesWorkingCopy& c = preferencesCopy;
    takeDecimals(dialog, kLengthDecimals, c.lengthDecimals);
    takeDecimals(dialog, kAngleDecimals, c.angleDecimals);
    takeDecimals(dialog, kDialogDecimals, c.dialogDecimals);
    if (const LengthEntry* length = lengthOfEntry(chosenEntry(dialog, kLengthUnit))) {
        c.lengthUnit = length->unit;
        c.metric = length->metric;
    }
    if (const AngleEntry* angle = angleOfEntry(chosenEntry(dialog, kAngleUnit))) c.angleUnit = angle->unit;
    return true;
}

constexpr PrefsPage kPage{kPageList, init, store};
}  // namespace units

// ---- Mouse Constraints (2005) ------------------------------------------------------------------

namespace mouse {
constexpr int kHorizontalVertical = 103;
constexpr int kCustomAngleOn = 106;
constexpr int kCustomAngle = 107;
constexpr int kPageList = 113;
// The tool whose copies follow the custom angle while they are placed.
constexpr int kBlockPlacingTool = 8038;

// The direction's angle in degrees from 0 to 180: a direction and its
// opposite constrain alike.
double shownAngle(Point2D direction) {
    double degrees = direction.x == 0.0 && direction.y == 0.0
                         ? 0.0
                         : std::atan2(direction.y, direction.x) / kDegreesToRadians;
    if (degrees < 0.0) degrees += 360.0;
    if (degrees > 360.0) degrees -= 360.0;
    if (degrees > 180.0) degrees -= 180.0;
    return degrees;
}

// The typed angle in decimal degrees, whatever the unit settings; text that
// is no finite number reads as 0.
double typedAngle(int dialog) {
    char text[kTextLimit] = {};
    getItemText(dialog, kCustomAngle, text, sizeof text);
    const double degrees = std::strtod(text, nullptr);
    return std::isfinite(degrees) ? degrees : 0.0;
}

void init(int dialog) {
    PreferencesWorkingCopy& c = preferencesCopy;
    setCheck(dialog, kHorizontalVertical, c.hvConstraint);
    setCheck(dialog, kCustomAngleOn, c.customAngleOn);
    const Point2D direction = currentDocument ? currentDocument->customDirection
                                              : Point2D{std::cos(c.customAngle * kDegreesToRadians),
                                                        std::sin(c.customAngle * kDegreesToRadians)};
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.2f", shownAngle(direction));
    setItemText(dialog, kCustomAngle, text);
    c.customAngle = std::strtod(text, nullptr);
}

// The new angle takes effect at once: a later Cancel keeps it.
bool store(int dialog) {
    PreferencesWorkingCopy& c = preferencesCopy;
    c.customAngle = typedAngle(dialog);
    const double radians = c.customAngle * kDegreesToRadians;
    setCustomConstraintDirection({std::cos(radians), std::sin(radians)});
    c.customAngleOn = getCheck(dialog, kCustomAngleOn) == 1;
    c.hvConstraint = getCheck(dialog, kHorizontalVertical) == 1;
    if (currentToolCode() == kBlockPlacingTool)
        if (const OpenDocument* doc = activeDocument())
            loopServices().trackCursor(doc->lastCursor, kCursorCancel);
    return true;
}

constexpr PrefsPage kPage{kPageList, init, store};
}  // namespace mouse

// ---- Dimensions (2020) -------------------------------------------------------------------------

namespace dimensions {
constexpr int kPageList = 106;
constexpr int kLengthUnit = 109;
constexpr int kLengthDecimals = 110;
constexpr int kAngleUnit = 111;
constexpr int kAngleDecimals = 112;

void init(int dialog) {
    const PreferencesWorkingCopy& c = preferencesCopy;
    const int link = listLink(dialog, kAngleUnit);
    deleteComboItem(dialog, link, kSurveyorEntry);
    deleteComboItem(dialog, link, kSurveyorSeparatorEntry);
    selectEntry(dialog, kLengthUnit, std::max(lengthEntryOf(c.dimLengthUnit), 0));
    showDecimals(dialog, kLengthDecimals, c.dimLengthDecimals);
    const int angleEntry = angleEntryOf(c.dimAngleUnit);
    selectEntry(dialog, kAngleUnit, angleEntry < kSurveyorSeparatorEntry ? angleEntry : -1);
    showDecimals(dialog, kAngleDecimals, c.dimAngleDecimals);
}

// The metric flag belongs to the drawing units: it stays.
bool store(int dialog) {
    PreferencesWorkingCopy& c = preferencesCopy;
    if (const LengthEntry* length = lengthOfEntry(chosenEntry(dialog, kLengthUnit)))
        c.dimLengthUnit = length->unit;
    takeDecimals(dialog, kLengthDecimals, c.dimLengthDecimals);
    if (const AngleEntry* angle = angleOfEntry(chosenEntry(dialog, kAngleUnit))) c.dimAngleUnit = angle->unit;
    takeDecimals(dialog, kAngleDecimals, c.dimAngleDecimals);
    return true;
}

constexpr PrefsPage kPage{kPageList, init, store};
}  // namespace dimensions

// ---- Autosave (2030) ---------------------------------------------------------------------------

namespace autosave {
constexpr int kPageList = 104;
constexpr int kOn = 107;
constexpr int kOff = 108;
constexpr int kByTime = 109;
constexpr int kBySteps = 110;
constexpr int kSeconds = 111;
constexpr int kSteps = 112;
constexpr int kBackup = 115;
// The controls "Autosave Off" greys: both choices, both numbers and their
// unit labels.
constexpr int kLimitControls[] = {kByTime, kSeconds, 113, kBySteps, kSteps, 114};
constexpr int kFewestSteps = 10, kMostSteps = 1000;
constexpr int kFewestSeconds = 60, kMostSeconds = 10000;

void enableLimits(int dialog, bool enable) {
    for (int id : kLimitControls) enableItem(dialog, id, enable);
}

void init(int dialog) {
    const PreferencesWorkingCopy& c = preferencesCopy;
    setRadioButton(dialog, kOn, c.autosaveOn);
    setRadioButton(dialog, kOff, !c.autosaveOn);
    setRadioButton(dialog, kByTime, c.autosaveByTime);
    setRadioButton(dialog, kBySteps, !c.autosaveByTime);
    showWhole(dialog, kSteps, c.autosaveSteps);
    showWhole(dialog, kSeconds, c.autosaveSeconds);
    setCheck(dialog, kBackup, c.makeBackup);
    if (!c.autosaveOn) {
        enableLimits(dialog, false);
        enableItem(dialog, kBackup, false);
    }
}

// Limits outside what autosave takes are put right in their fields, with
// one beep for both.
bool store(int dialog) {
    PreferencesWorkingCopy& c = preferencesCopy;
    bool corrected = false;
    c.autosaveSteps = boundedTyped(dialog, kSteps, kFewestSteps, kMostSteps, &corrected);
    c.autosaveSeconds = boundedTyped(dialog, kSeconds, kFewestSeconds, kMostSeconds, &corrected);
    c.autosaveOn = getCheck(dialog, kOn) == 1;
    c.autosaveByTime = getCheck(dialog, kByTime) == 1;
    c.makeBackup = getCheck(dialog, kBackup) == 1;
    return !corrected;
}

// "Make backup copy" keeps the state the page opened with.
int procedure(int dialog, DialogEvent* e) {
    if (e->kind == DialogEventKind::Item && (e->itemId == kOn || e->itemId == kOff)) {
        enableLimits(dialog, e->itemId == kOn);
        return 1;
    }
    return pageEvent({kPageList, init, store}, dialog, e);
}
}  // namespace autosave

// ---- Miscellaneous (2040) ----------------------------------------------------------------------

namespace display {
constexpr int kPageList = 104;
constexpr int kGravityRange = 108;
constexpr int kPlanBackground = 114;
constexpr int kBackground3D = 118;
constexpr int kLargestGravity = 100;

void init(int dialog) {
    const PreferencesWorkingCopy& c = preferencesCopy;
    showWhole(dialog, kGravityRange, c.gravityRange);
    showWhole(dialog, kPlanBackground, c.planBackground);
    showWhole(dialog, kBackground3D, c.background3D);
}

bool store(int dialog) {
    PreferencesWorkingCopy& c = preferencesCopy;
    bool corrected = false;
    c.gravityRange = boundedTyped(dialog, kGravityRange, 0, kLargestGravity, &corrected);
    c.planBackground = typedWhole(dialog, kPlanBackground);
    c.background3D = typedWhole(dialog, kBackground3D);
    return !corrected;
}

constexpr PrefsPage kPage{kPageList, init, store};
}  // namespace display

}  // namespace

int unitsPrefsProc(int dialog, DialogEvent* e) { return pageEvent(units::kPage, dialog, e); }
int anglePrefsProc(int dialog, DialogEvent* e) { return pageEvent(mouse::kPage, dialog, e); }
int units2PrefsProc(int dialog, DialogEvent* e) { return pageEvent(dimensions::kPage, dialog, e); }
int autosavePrefsProc(int dialog, DialogEvent* e) { return autosave::procedure(dialog, e); }
int displayPrefsProc(int dialog, DialogEvent* e) { return pageEvent(display::kPage, dialog, e); }

void runUnitsPrefsPage() { runPage(2000, unitsPrefsProc); }
void runAnglePrefsPage() { runPage(2005, anglePrefsProc); }
void runUnits2PrefsPage() { runPage(2020, units2PrefsProc); }
void runAutosavePrefsPage() { runPage(2030, autosavePrefsProc); }
void runDisplayPrefsPage() { runPage(2040, displayPrefsProc); }

void runPreferencesDialog(int page) {
    static void (*const kPageLaunchers[])() = {runUnitsPrefsPage, runAnglePrefsPage, runUnits2PrefsPage,
                                               runAutosavePrefsPage, runDisplayPrefsPage};
    const int* found = std::find(std::begin(kPageIds), std::end(kPageIds), page);
    if (found == std::end(kPageIds)) return;
    preferencesPageIndex = static_cast<int>(found - std::begin(kPageIds));
    do {
        // A page that cannot open asks for no other.
        nextPreferencesPage = -1;
        kPageLaunchers[preferencesPageIndex]();
    } while (nextPreferencesPage > 0);
}
