/*
 * Turns a click on a palette family into the tool state of the current document.
 * ToolPaletteHandler passes the family to chooseFamily, which reads the sub-tool from the palette,
 * routes a cancel to the running construction where needed, and lets selectFamilyTool write the
 * codes found in kFamilies into the ToolInputState. finishChoice then empties the feedback block
 * and routes a move, so the new tool starts at the pointer. The cancel has to come before the
 * codes are written, and a double click opens the settings only after the whole choice is done.
 */
#include "app/tool_palette_handler.h"

#include "app/document_windows.h"
#include "app/tool_palette.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_drawing.h"
#include "database/blocks.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "database/site_boundary.h"
#include "desktop/cursor.h"
#include "desktop/window.h"
#include "app/input_bar_helpers.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/palette_tool_selection.h"
#include "database/tool_input_state.h"
#include "ui/property_bar.h"
#include "ui/tool_options.h"
#include "ui/item_settings_dialogs.h"
#include "ui/feature_settings_dialogs.h"
#include "ui/plateau_settings_dialogs.h"
#include "ui/road_settings_dialogs.h"

namespace dt = desktop;

namespace {

// How choosing a family starts its tool.
enum class StartRule {
    Start,                // idle, not started
    IdleRestartOnChange,  // idle; not started only when the previous-tool code changes
    IdleWithSiteExtent,   // idle only when the site has an extent; not started
    CodesOnly,            // the codes alone
};

// The two arrays run in parallel and are indexed by the sub-tool minus 1; only the first count
// slots are meaningful. Family 2 with sub-tool 3 gives tool 8021 and previous-tool code 700.
struct FamilyEntry {
    int family;
    int count;
    int tools[6];
    int previous[6];  // -1 keeps the document's previous-tool code
    StartRule rule;
    bool clearFeedback;
};

constexpr int kKeep = -1;

constexpr FamilyEntry kFamilies[] = {
    {1, 1, {900}, {900}, StartRule::Start, true},
    {2, 3, {8022, 8023, 8021}, {100, 700, 700}, StartRule::Start, true},
    {3, 1, {801}, {100}, StartRule::CodesOnly, false},
    {4, 1, {1100}, {50}, StartRule::IdleWithSiteExtent, true},
    {5,
     6,
     {8040, 8041, 8042, 8043, 8044, 1202},
     {1500, 1500, 1500, 1500, 1500, 1500},
     StartRule::IdleRestartOnChange,
     true},
    {6, 2, {1301, 1302}, {1300, 1300}, StartRule::Start, true},
    {7, 1, {804}, {100}, StartRule::Start, true},
    {8, 3, {8121, 8122, 8123}, {700, 700, 100}, StartRule::Start, true},
    {9, 3, {8031, 8032, 8033}, {700, 700, 100}, StartRule::Start, true},
    {10, 3, {810, 811, 812}, {1200, 1200, 1200}, StartRule::IdleRestartOnChange, false},
    {11, 3, {820, 821, 822}, {1300, 1300, 1300}, StartRule::IdleRestartOnChange, false},
    {12, 1, {1101}, {50}, StartRule::Start, true},
    {13, 3, {8034, 8035, 8036}, {700, 700, 100}, StartRule::Start, true},
    {14, 2, {8037, 8038}, {kKeep, kKeep}, StartRule::Start, true},
    {15, 5, {90, 91, 103, 104, 102}, {100, 100, 100, 100, 100}, StartRule::Start, true},
    {16, 3, {702, 703, 101}, {700, 700, 700}, StartRule::Start, true},
    {17, 5, {200, 203, 202, 205, 206}, {200, 200, 200, 200, 200}, StartRule::Start, true},
    {18, 4, {201, 204, 207, 208}, {200, 200, 200, 200}, StartRule::Start, true},
    {19, 1, {500}, {500}, StartRule::Start, true},
    {20, 1, {400}, {400}, StartRule::Start, true},
    {21, 1, {300}, {300}, StartRule::Start, true},
    {22, 4, {601, 602, 600, 603}, {600, 600, 600, 600}, StartRule::Start, true},
    {23, 6, {1000, 1001, 1002, 1005, 1003, 1004}, {1000, 1000, 1000, 1000, 1000, 1000}, StartRule::Start, true},
};

// Prompt line 0 (and line 1 where a second id is given) of a family.
struct FamilyPrompt {
    int family;
    int line0;
    int line1;
};
constexpr FamilyPrompt kPrompts[] = {
    {1, 1004, 1007}, {3, 1013, 0},      {4, 1031, 0},  {6, 1022, 1025}, {7, 1042, 0},
    {12, 1032, 0},   {19, 2061, 10002}, {20, 2067, 0}, {21, 2076, 0},
};

constexpr int kAutoContourFamily = 5;
constexpr int kAutoContourSubTool = 6;
constexpr int kBlockModelFromBlockFamily = 14;
constexpr int kBlockModelKind = 24;
constexpr int kBlockCategory = 13;
constexpr int kScanLabelFamily = 6;
constexpr int kSectionFamily = 3;
constexpr int kArrowCursor = 400;
constexpr int kScanCursor = 200;
constexpr double kBlockRedrawStep = 0.05;

// A plain search, so the order of kFamilies is free. Null for an unknown family, on which
// selectFamilyTool leaves the document untouched.
const FamilyEntry* entryOf(int family) {
    for (const FamilyEntry& e : kFamilies)
        if (e.family == family) return &e;
    return nullptr;
}

// A road (810-812) or path (820-822) construction goes on when its family is
// clicked again.
bool roadOrPathTool(int tool) { return (tool >= 810 && tool <= 812) || (tool >= 820 && tool <= 822); }

bool siteHasExtent() {
    double x0, y0, z0, x1, y1, z1;
    return siteExtentCorners(x0, y0, z0, x1, y1, z1);
}

void showFamilyPrompts(int family) {
    for (const FamilyPrompt& p : kPrompts) {
        if (p.family != family) continue;
        PromptOut(p.line0, 0, 0);
        if (p.line1) PromptOut(p.line1, 1, 0);
    }
}

// Needs st.toolGroup as it was before the choice, since IdleRestartOnChange compares it with the
// new code. Going from tool 810 to 811 keeps the step because both carry 1200; coming from family
// 1 with 900 sets it back to not started.
void applyStartRule(ToolInputState& st, const FamilyEntry& e, int previous) {
    switch (e.rule) {
    case StartRule::Start:
        st.idle = 1;
        st.step = kToolNotStarted;
        break;
    case StartRule::IdleRestartOnChange:
        st.idle = 1;
        if (previous != st.toolGroup) st.step = kToolNotStarted;
        break;
    case StartRule::IdleWithSiteExtent:
        // Without an extent idle keeps the value it had, while the step is reset either way.
        if (siteHasExtent()) st.idle = 1;
        st.step = kToolNotStarted;
        break;
    case StartRule::CodesOnly:
        break;
    }
}

// Makes the tool of the family and sub-tool current in the document.
void selectFamilyTool(int family, int subTool) {
    const FamilyEntry* e = entryOf(family);
    ToolInputState* st = currentToolInputState();
    if (!e || !st) return;
    // Exactly one selected item of kind 24 leaves the selection as it is; with none or several,
    // selectByCategory is called for category 13.
    if (family == kBlockModelFromBlockFamily && selectedCountOfKind(kBlockModelKind, 0) != 1)
        selectByCategory(kBlockCategory, true);
    if (family == kSectionFamily) selectSectionTool();
    if (family == kScanLabelFamily) dt::SetCursor(dt::LoadCursor(kScanCursor));
    FamilyTool tool;
    // A sub-tool outside the row, such as 0 for none, leaves the codes alone; the feedback and the
    // prompts below depend on the family only.
    if (toolOfFamily(family, subTool, &tool)) {
        // kKeep is replaced by the group the document already holds, so storing it below changes
        // nothing for family 14.
        const int previous = tool.previousTool == kKeep ? st->toolGroup : tool.previousTool;
        applyStartRule(*st, *e, previous);
        st->toolGroup = previous;
        st->currentTool = tool.currentTool;
        if (family == kScanLabelFamily && currentDocument)
            currentDocument->scanLabelMode = subTool == 2 ? 1 : 0;
    }
    if (e->clearFeedback) setFeedbackItems(0);
    showFamilyPrompts(family);
}

// The common end of a choice: the document's feedback block erased and
// emptied, the construction's cursor set again where the mouse is.
void finishChoice(bool cancelled, bool subToolChanged) {
    OpenDocument* doc = activeDocument();
    if (!doc || !currentDocument) return;
    BlockItem& block = currentDocument->feedbackBlock;
    // The block is redrawn while it still has its members; once they are cleared nothing would
    // tell what to erase.
    redrawItem(&block.header, 0, kBlockRedrawStep);
    clearBlockMembers(&block);
    if (cancelled) {
        // The cancel of a tool that takes heights left the z field typed
        // into; the new tool starts with the keys and the mouse in the view,
        // or a tool that takes no height would never see the mouse move and
        // take its first point where the last tool stopped.
        inputBarFocusView();
        if (activeDocumentWindow) dt::SetFocus(activeDocumentWindow);
        inputBarShiftPointHistory();
    }
    if (subToolChanged) postEvent(kRouteCenterlineMode);
    routeEvent(kRouteMove, getCursorPoint());
    trackCursor(doc->lastCursor.x, doc->lastCursor.y, kTrackForgetCursor);
}

void chooseFamily(int family) {
    // The palette has to hold the new choice already: childValue gives the sub-tool now chosen,
    // previousId and previousValue the choice before it. Without a palette the sub-tool counts as
    // 1 and the family as changed.
    const int sub = toolPalette ? toolPalette->childValue(family) : 1;
    const int previousFamily = toolPalette ? toolPalette->previousId : 0;
    const int previousSub = toolPalette ? toolPalette->previousValue : 0;
    dt::SetCursor(dt::LoadCursor(kArrowCursor));
    if (activeDocumentWindow) dt::SetFocus(activeDocumentWindow);
    releaseInputModeButtons(inputControl);

    // Only entering or leaving sub-tool 6 of family 5 (tool 1202) refreshes the view menu; moving
    // between two other tools, or choosing 1202 again, does not.
    const bool autoContourBefore = previousFamily == kAutoContourFamily && previousSub == kAutoContourSubTool;
    const bool autoContourNow = family == kAutoContourFamily && sub == kAutoContourSubTool;
    if (autoContourBefore != autoContourNow) updateViewMenuState();

    const bool sameFamily = family == previousFamily;
    const ToolInputState* st = currentToolInputState();
    bool cancel = true;
    if (sameFamily) {
        // A second click on family 10 with tool 811 current keeps the road going, even if the
        // sub-tool changed. Every other repeated click cancels, as does a change of family.
        cancel = !(st && roadOrPathTool(st->currentTool));
    } else {
        updateToolOptionItems();
        inputBarClearPrompt();
    }
    // Routed while the state still holds the old tool's codes, which selectFamilyTool overwrites.
    if (cancel && st) routeEvent(kRouteCancel, getCursorPoint());
    refreshPropertyBar();
    selectFamilyTool(family, sub);
    // The second flag is for a new sub-tool within one family: from 810 to 811 cancel is false and
    // the flag true, while a change of family passes false.
    finishChoice(cancel, sameFamily && sub != previousSub);
}

void openFamilySettings(int family) {
    switch (family) {
    case 2:
        runBoundarySettingsDialog();
        break;
    case 3:
        runSectionSettingsDialog();
        break;
    case 4:
        run3DPointSettingsDialog();
        break;
    case 5:
        runContourSettingsDialog();
        break;
    case 6:
        runScanLabelDialog();
        break;
    case 8:
        selectSlantsTool();
        break;
    case 9:
        runHousePlotSettingsDialog();
        break;
    case 10:
        runRoadSettingsDialog();
        break;
    case 11:
        runPathSettingsDialog();
        break;
    case 12:
        runHotspotSettingsDialog();
        break;
    case 13:
        runBlockModelSettingsDialog();
        break;
    case 15:
        runLineSettingsDialog();
        break;
    case 16:
        runPolylineSettingsDialog();
        break;
    case 17:
        runCircleSettingsDialog();
        break;
    case 18:
        runArcRadiusSettingsDialog();
        break;
    case 19:
        runSplineSettingsDialog();
        break;
    case 20:
        runFreehandSettingsDialog();
        break;
    case 21:
        runTextSettingsDialog();
        break;
    case 22:
        runFillSettingsDialog();
        break;
    case 23:
        runDimensionSettingsDialog();
        break;
    default:
        break;  // 1, 7 and 14 have no settings
    }
}

}  // namespace

// Sub-tools count from 1, and the range is tested before the arrays are indexed. A null out only
// asks whether the pair exists; a previous code of -1 is handed on as it stands, for the caller to
// resolve.
bool toolOfFamily(int family, int subTool, FamilyTool* out) {
    const FamilyEntry* e = entryOf(family);
    if (!e || subTool < 1 || subTool > e->count) return false;
    if (out) *out = {e->tools[subTool - 1], e->previous[subTool - 1]};
    return true;
}

int ToolPaletteHandler(int family, int eventKind) {
    if (eventKind == kFamilyClicked) {
        chooseFamily(family);
    } else if (eventKind == kFamilyDoubleClicked) {
        chooseFamily(family);
        openFamilySettings(family);
        // chooseFamily refreshed the bar before the settings opened, so it is refreshed again to
        // pick up what was changed there.
        refreshPropertyBar();
    }
    return 1;
}
