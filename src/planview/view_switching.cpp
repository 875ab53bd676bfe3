#include "planview/view_switching.h"

#include <algorithm>
#include <iterator>

#include "app/document_bars.h"
#include "app/tool_palette.h"
#include "database/document_record.h"
#include "database/document_view_services.h"
#include "desktop/window.h"
#include "planview/active_view.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "planview/view_navigation.h"
#include "database/view_mapping.h"
#include "app/input_bar_helpers.h"
#include "app/windows_helpers.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "ui/controls/groups.h"
#include "ui/property_bar.h"
#include "ui/tool_options.h"
#include "view3d/view_buffers.h"
#include "database/view_projection.h"

int switchViewMarker = kNoViewSwitch;

namespace {

constexpr int kRotateHint = 7002;
constexpr int kView3DCursor = 200;

// The menu commands only the plan view offers: Open Template, Plot, Undo,
// Select All, Set Origin, Set Local Zero Level, Convert Site Features to
// Surface, Build Surface, Drag, Rotate, Mirror and their copies, Plan View,
// Surface, Display Grid, Snap to Grid, Set Grid, Grid, Show All Layers,
// Layers, Settings, the template commands and Show Ponds.
constexpr int kPlanOnlyCommands[] = {203, 213, 301, 308, 310, 311, 313, 314, 316, 317, 318, 319, 320, 321, 401,
                                     404, 406, 407, 408, 409, 411, 412, 416, 515, 516, 517, 518, 519, 521};

// The property-bar controls the 3D views do without: the grid toggles, the
// layer and line-style lists and the earth balance.
constexpr int kFirstPlanControl = kBarDisplayGrid;
constexpr int kLastPlanControl = kBarEarthBalanceKeep;

// The window the controls were arranged for last (the prompt stack, the
// palette and the menus belong to the program, not to a document).
desktop::HWND arrangedWindow = nullptr;

bool is3DMode(int mode) { return mode >= kMeshView && mode <= kShadingView; }

// The view-mode button of the mode: 1 plan, 2 mesh (and its quick preview),
// 3 contour, 4 shading.
int viewModeButton(int mode) {
    switch (mode) {
    case 5:
        return 3;
    case 6:
        return 4;
    case 3:
    case 4:
        return 2;
    default:
        return 1;
    }
}

void selectViewModeButton(int mode) {
    PropertyBar* bar = currentPropertyBar();
    if (!bar) return;
    const WControl* control = bar->findChild(kBarViewMode);
    // The group belongs to the bar; the bar hands it out read-only.
    if (auto* group = const_cast<WGroup*>(control ? control->memberGroup() : nullptr))
        group->selectMember(viewModeButton(mode), true);
}

void enablePlanOnlyCommands(bool enable) {
    for (int command : kPlanOnlyCommands) enableMenuItem(command / 100 * 100, command % 100, enable);
}

// The property-bar controls of the plan view are taken away in the 3D views
// and given back on return; a control that was unavailable before (the earth
// balance without a balance) stays so.
void withdrawPlanControls(DocumentViews& views) {
    PropertyBar* bar = currentPropertyBar();
    if (!bar) return;
    for (int id = kFirstPlanControl; id <= kLastPlanControl; ++id) {
        if (!bar->isChildEnabled(id)) continue;
        views.withdrawnControls |= 1u << (id - kFirstPlanControl);
        bar->disableChild(id, true);
    }
}

void restorePlanControls(DocumentViews& views) {
    PropertyBar* bar = currentPropertyBar();
    if (!bar) return;
    for (int id = kFirstPlanControl; id <= kLastPlanControl; ++id)
        if (views.withdrawnControls & (1u << (id - kFirstPlanControl))) bar->enableChild(id, true);
    views.withdrawnControls = 0;
}

// Returning to the plan view: the tool state saved on leaving comes back
// and the plan's controls with it.
void enterPlanView(DocumentRecord* doc, desktop::HWND window, bool fromView3D, bool sameWindow) {
    if (window) desktop::SetFocus(window);
    if (fromView3D) doc->toolState = doc->savedToolStates[0];
    enablePlanOnlyCommands(true);
    restorePlanControls(doc->views);
    showToolPaletteForView(true);
    refreshPropertyBar();
    if (fromView3D && sameWindow) inputBarPopPrompt();
    // The hint belongs to the 3D views: a plan view reached another way (a
    // 3D window closed or left for another window, a new document) must not
    // go on showing it.
    if (inputControl && inputControl->line0Id() == kRotateHint) inputBarClearPrompt();
}

// Leaving the plan view: the plan tool state is kept, and the 3D views show
// their hint and cursor without the plan's controls.
void enterView3D(DocumentRecord* doc, bool fromPlan, bool sameWindow) {
    if (fromPlan) {
        saveInputState();
        if (sameWindow) inputBarPushPrompt();
    }
    showRotateHint();
    setViewCursor(kView3DCursor);
    enablePlanOnlyCommands(false);
    withdrawPlanControls(doc->views);
    showToolPaletteForView(false);
}

// The framing a 3D mode takes from the 3D mode shown before it.
void copyFraming(ViewWindow& to, const ViewWindow& from) {
    std::copy(std::begin(from.clientRect), std::end(from.clientRect), to.clientRect);
    to.worldOffset = from.worldOffset;
    std::copy(std::begin(from.worldExtent), std::end(from.worldExtent), to.worldExtent);
    to.scaleX = from.scaleX;
    to.scaleY = from.scaleY;
    to.zoomX = from.zoomX;
    to.zoomY = from.zoomY;
    to.shiftX = from.shiftX;
    to.shiftY = from.shiftY;
    to.scrollX = from.scrollX;
    to.scrollY = from.scrollY;
    to.prevScrollX = from.prevScrollX;
    to.prevScrollY = from.prevScrollY;
}

// The first display of the mode fits it to the drawing (the 3D views to the
// projected site); the pending fit is done once the view could be shown.
void fitPendingView(DocumentRecord* doc, DocumentViews& views) {
    if (is3DMode(doc->viewKind)) setupViewProjection(false);
    resetViewToExtents();
    if (doc->viewKind <= kPlanView)
        views.planFitPending = false;
    else if (is3DViewValid() != kView3DInvalid)
        views.fit3DPending = false;
}

}  // namespace

void showRotateHint() {
    inputBarClearPrompt();
    PromptOut(kRotateHint, 0, 0);
}

bool isPlanOnlyCommand(int command) {
    return std::find(std::begin(kPlanOnlyCommands), std::end(kPlanOnlyCommands), command) !=
           std::end(kPlanOnlyCommands);
}

void saveInputState() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    inputBarCommitActiveField();
    doc->savedToolStates[0] = doc->toolState;
    resetToolInput();
}

void arrangeViewControls() {
    DocumentRecord* doc = currentDocument;
    DocumentViews* views = documentViews(doc);
    if (!views) return;
    const desktop::HWND window = currentDrawWindow();
    const int mode = doc->viewKind;
    const bool sameWindow = window == arrangedWindow;
    if (sameWindow && mode == views->arrangedMode) return;

    selectViewModeButton(mode);
    const bool wasPlan = views->arrangedMode <= kPlanView;
    if (mode <= kPlanView)
        enterPlanView(doc, window, !wasPlan, sameWindow);
    else
        enterView3D(doc, wasPlan, sameWindow);
    if (window) layoutDocumentBars(window);
    updateViewMenuState();
    updateGridMenuChecks();
    // The plan-only items just enabled or greyed as a whole: those that
    // follow the tool and the selection are set again.
    updateToolOptionItems();
    arrangedWindow = window;
    views->arrangedMode = mode;
}

void forgetArrangedWindow(desktop::HWND window) {
    if (window && window == arrangedWindow) arrangedWindow = nullptr;
}

void syncView3DFromLast() {
    DocumentRecord* doc = currentDocument;
    DocumentViews* views = documentViews(doc);
    if (!views || !is3DMode(doc->viewKind)) return;
    if (is3DMode(views->last3DMode) && views->last3DMode != doc->viewKind)
        copyFraming(views->forMode(doc->viewKind), views->forMode(views->last3DMode));
    views->last3DMode = doc->viewKind;
}

// The document model shows the plan view again through this.
[[maybe_unused]] static const bool switchViewServiceSet = (documentViewServices.switchView = &switchView, true);

void switchView(int mode) {
    DocumentRecord* doc = currentDocument;
    DocumentViews* views = documentViews(doc);
    if (!views) return;
    switchViewMarker = doc->viewKind;
    if (mode >= 0) doc->viewKind = mode;
    arrangeViewControls();
    const bool fitPending = doc->viewKind <= kPlanView ? views->planFitPending : views->fit3DPending;
    if (fitPending) {
        fitPendingView(doc, *views);
    } else {
        syncView3DFromLast();
        if (currentDrawWindow()) selectDrawTarget(currentDrawWindow(), 0);
        redrawActiveView(1);
    }
    if (switchViewMarker == kSwitchCancelled) {
        inputBarClearPrompt();
        switchView(kPlanView);
    }
    switchViewMarker = kNoViewSwitch;
}
