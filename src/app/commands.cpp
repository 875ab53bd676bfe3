// The command dispatcher: one table from command id to guards and action.
#include "app/commands.h"

#include <iterator>

#include "app/about_windows.h"
#include "app/app_services.h"
#include "app/default_settings.h"
#include "app/document_windows.h"
#include "app/file_commands.h"
#include "app/frame.h"
#include "app/preferences.h"
#include "app/property_bar_handler.h"
#include "app/tool_palette.h"
#include "contours/pond_results.h"
#include "contours/section_placement.h"
#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_deletion.h"
#include "database/operation_serials.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "editing/cut_selection.h"
#include "editing/clipboard_paste.h"
#include "io/raster_template.h"
#include "docfile/template_code.h"
#include "platform/alerts.h"
#include "app/clipboard_blocks.h"
#include "app/input_bar_helpers.h"
#include "app/windows_helpers.h"
#include "planview/active_view.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "planview/erase_repair.h"
#include "planview/view_switching.h"
#include "planview/plot/plot_settings.h"
#include "planview/plot/plotting_pass.h"
#include "planview/printing.h"
#include "planview/view_bitmaps.h"
#include "planview/view_navigation.h"
#include "roads/road_building.h"
#include "roads/road_network.h"
#include "terrain/feature_geometry_set.h"
#include "terrain/region_grids.h"
#include "terrain/surface_build.h"
#include "terrain/surface_items.h"
#include "tools/contour_tools.h"
#include "tools/elevation_tools.h"
#include "tools/input_wcontrol.h"
#include "tools/item_settings_tools.h"
#include "tools/plateau_slants_tool.h"
#include "tools/view_change.h"
#include "tools/tool_commands.h"
#include "tools/tool_input.h"
#include "database/tool_input_state.h"
#include "ui/layer_dialogs.h"
#include "ui/plot_dialog.h"
#include "ui/plot_setup_pages.h"
#include "ui/preferences_pages.h"
#include "ui/preferences_working_copy.h"
#include "ui/text_entry_dialog.h"
#include "ui/document_settings_dialogs.h"
#include "ui/property_bar.h"
#include "ui/tool_options.h"
#include "view3d/view_buffers.h"
#include "view3d/view_switch.h"

namespace {

constexpr int kRecentFirst = 111;
constexpr int kRecentLast = 145;
constexpr int kRecentBase = 110;
constexpr int kLoopMenuBase = 600;

constexpr int kSelectionTool = 900;
constexpr int kOriginTool = 1130;
constexpr int kZeroLevelTool = 1120;
constexpr int kSurveyGroup = 50;
constexpr int kGridTool = 5001;
constexpr int kTemplateRotateTool = 950;
constexpr int kAutoContourTool = 1202;
constexpr int kPlateauSlantsTool = 8124;

constexpr int kScanLabelFamily = 6;
constexpr int kRidgeFamily = 7;
constexpr int k3DPointFamily = 4;

constexpr int kPanCursor = 311;
constexpr int kZoomInCursor = 313;
constexpr int kZoomOutCursor = 314;

constexpr int kPondsMenu = 1003;
constexpr int kShowPondsItem = 1;
constexpr int kHidePondsItem = 2;
constexpr int kCommandShowPonds = 521;
constexpr int kOptionsMenu = 400;
constexpr int kEditMenu = 300;
constexpr int kBuildSurfaceItem = 14;

constexpr int kAskBuildSurface = 8043;
constexpr int kAlertNothingToBuild = 8030;
// The marker points of a document carry no survey height of the site.
constexpr std::uint32_t kMarkerPointFlags = ItemFlag::OriginPoint | 0x200000u;  // origin, zero level
constexpr int kNoBrowser = 9056;
constexpr int kNoMailProgram = 9057;
constexpr int kButtonsYesNo = 1;
constexpr int kButtonsOk = 2;
constexpr const char* kSupportPage = "http://www.quenlot.com";
constexpr const char* kSupportMail = "mailto:support@quenlot.com";

constexpr int kShortcutPages = 2;
constexpr int kAboutPages = 1;

// ---------------------------------------------------------------- shared steps

int currentFamily() { return toolPalette ? toolPalette->currentId : 0; }

void postToolEvent(ToolEvent event) { inputBarPostEvent(static_cast<int>(event)); }

// No construction under way: the tool waits for its first point.
void makeToolIdle() {
    if (ToolInputState* s = currentToolInputState()) {
        s->idle = 1;
        s->step = kToolNotStarted;
    }
}

// Start tool T: idle, not started, T current; the previous tool code
// changes only when one is given.
constexpr int kKeepPrevious = -1;
void startTool(int tool, int previous = kKeepPrevious) {
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    makeToolIdle();
    s->currentTool = tool;
    if (previous != kKeepPrevious) s->toolGroup = previous;
}

// The running tool is cancelled and its feedback cleared before a command
// tool starts.
void cancelAndStart(int tool, int previous, bool clearFeedback) {
    if (!currentDocument) return;
    cancelTool(1);
    makeToolIdle();
    if (clearFeedback) setFeedbackItems(0);
    startTool(tool, previous);
}

bool planViewShown() { return currentDocument && currentDocument->viewKind == kPlanView; }

// Redraws the active view: the plan view from the paper up, a 3D view by
// rendering it again.
void redrawCurrentView() {
    if (!currentDocument) return;
    beginViewChange(0);
    if (planViewShown())
        fillViewBackground();
    else
        set3DViewValid(kView3DInvalid);
    redrawActiveView(1);
    endViewChange(0);
}

// The page settings live in the preferences block; printing works on its own
// copy, taken before each print command and written back after Page Setup.
void takePrintSettings() {
    printSettings.paperSize = preferences.i32(pref::PrintPaperSize);
    printSettings.orientation = preferences.i32(pref::PrintOrientation);
    for (int i = 0; i < 4; ++i)
        printSettings.margins[i] = preferences.i32(pref::PageMargins + 4 * static_cast<std::size_t>(i));
}

void storePrintSettings() {
    preferences.setI32(pref::PrintPaperSize, printSettings.paperSize);
    preferences.setI32(pref::PrintOrientation, printSettings.orientation);
    for (int i = 0; i < 4; ++i)
        preferences.setI32(pref::PageMargins + 4 * static_cast<std::size_t>(i), printSettings.margins[i]);
}

// ---------------------------------------------------------------- File menu

void plotSetup(int id) { runPlotSetupDialog(id - 51); }

void preferencesPage(int id) {
    static constexpr int kPages[] = {2000, 2005, 2020, 2030, 2040};
    loadPreferencesWorkingCopy();
    runPreferencesDialog(kPages[id - 101]);
    applyPreferences();
}

void newDocument(int) { NewDocument(); }
void openDocument(int) { openRecentOrPath(0, nullptr); }
void openTemplate(int) { OpenTemplate(); }
void closeDocument(int) { closeActiveWithQuestion(0); }

void saveDocument(int) {
    if (OpenDocument* doc = activeDocument()) SaveDocument(doc->untitled == 1);
}

void saveDocumentAs(int) { SaveDocument(true); }

void pageSetup(int) {
    takePrintSettings();
    pageSetupCommand();
    storePrintSettings();
}

void print(int) {
    takePrintSettings();
    inputBarPushPrompt();
    printDrawing();
    inputBarPopPrompt();
}

// The Plot dialog leaves the layout of the plot in the preferences block.
void plot(int) {
    if (!runPlotDialog()) return;
    const PlotLayout layout = readPlotLayout(preferences);
    startPlot(layout.scale, layout.xOffset, layout.yOffset);
}

void quit(int) { QuitApplication(0); }

// ---------------------------------------------------------------- Edit menu

void undo(int) {
    if (!currentDocument) return;
    postToolEvent(ToolEvent::Cancel);
    makeToolIdle();
    setFeedbackItems(0);
    // Taking back or giving again an operation of this session changes the
    // document from what its file holds; nothing is taken back in another
    // view, nor after the operation rolled itself back.
    const std::int32_t serial = currentDocument->currentSerial;
    OpenDocument* doc = activeDocument();
    if (doc && doc->record.get() == currentDocument && planViewShown() &&
        currentDocument->rolledBackSerial != serial && serial > doc->firstSerial)
        doc->changeState = kChangeModified;
    const bool layersToggled = currentDocument->layerRemovals.serial == serial;
    undoRedoLastOperation();
    // Layers removed or brought back: the bar lists the layers there are now.
    if (layersToggled) relistPropertyBarLayers(currentPropertyBar());
    // The sections brought back were computed without the pond water.
    if (pondsShown()) recomputeAllSectionDrawings();
    if (selectedItemCount() >= 1)
        showSelectionPrompt();
    else
        postToolEvent(ToolEvent::Move);
}

void cut(int) {
    dropUncopyableFromSelection();
    cutSelection();
}

void copy(int) {
    if (!currentDocument) return;
    if (planViewShown()) dropUncopyableFromSelection();
    copyViewToClipboard();
}

void paste(int) {
    if (!currentDocument || !planViewShown()) return;
    postToolEvent(ToolEvent::Cancel);
    pasteFromClipboard();
}

void clearSelection(int) {
    postToolEvent(ToolEvent::Cancel);
    makeToolIdle();
    setFeedbackItems(0);
    newOperationSerial();
    // The site boundary is never cleared.
    deselectBoundary();
    deleteSelectedItems(1);
    postToolEvent(ToolEvent::Move);
}

void selectAll(int) {
    postToolEvent(ToolEvent::Cancel);
    makeToolIdle();
    setFeedbackItems(0);
    selectByCategory(currentFamily(), false);
    if (selectedItemCount() > 0) showSelectionPrompt();
}

void setOrigin(int) { cancelAndStart(kOriginTool, kSurveyGroup, true); }
void setZeroLevel(int) { cancelAndStart(kZeroLevelTool, kSurveyGroup, true); }

void convertFeatures(int) {
    if (!currentDocument) return;
    if (runConvertFeaturesDialog()) {
        postToolEvent(ToolEvent::Cancel);
        buildSurfaceFromSiteFeatures();
    }
}

// Build Surface: a local build around the pending edits of the scan-label,
// ridge or auto-contour tool; otherwise the full build, after which the
// roads are made (nothing was rebuilt) or their elements refreshed.
bool takesLocalBuild(int family) {
    if (family != kScanLabelFamily && family != kRidgeFamily && currentToolCode() != kAutoContourTool)
        return false;
    const FeatureGeometrySet* set = currentDocument->featureGeometry;
    return currentDocument->surfaceBuildRequest != 0 || !(set && set->isEmpty());
}

void fullSurfaceBuild(int family) {
    int status = 1;
    const int built = buildSurfaceFromFeatures(status);
    if (family == k3DPointFamily) {
        // The 3D point tool starts over on the new surface.
        if (ToolInputState* s = currentToolInputState()) s->step = kToolNotStarted;
        point3DTool(ToolEvent::Move);
        if (ToolInputState* s = currentToolInputState()) s->step = -2;
    }
    if (status == 2) return;
    bool deleted = false, inserted = false;
    if (built == 0 && !createRoads(&deleted, &inserted)) deleted = inserted = false;
    if (built == 1 || deleted || inserted) updateRoadElements(0, 1, 1);
}

void localSurfaceBuild(int family) {
    const int boundaryBefore = getBoundaryItemIndex();
    if (family == kScanLabelFamily) {
        // A cancelled build lets the scan-label tool go on where it was.
        const bool cancelled = buildSurfaceByAction(1) == 2;
        scanLabelTool(cancelled ? ToolEvent::Redraw : ToolEvent::Cancel, 1);
    } else if (buildSurfaceByAction(6) != 2) {
        ridgeLineTool(ToolEvent::Cancel);
    }
    if (getBoundaryItemIndex() != boundaryBefore) updateRoadElements(0, 1, 1);
}

// True when the document holds what a surface is built from: a live 3D
// point other than the markers, or a live contour line.
bool holdsSurfaceMaterial(DocumentRecord& doc) {
    bool found = false;
    forEachLivePoint(doc,
                     [&](PointItem& p, int) { found = found || (p.props.flags & kMarkerPointFlags) == 0; });
    if (!found) forEachLiveContour(doc, [&](ContourLine&, int) { found = true; });
    return found;
}

void buildSurface(int) {
    if (!currentDocument) return;
    const int family = currentFamily();
    const bool local = takesLocalBuild(family);
    // A full build with nothing to build from says so instead of ending silently.
    if (!local && !holdsSurfaceMaterial(*currentDocument)) {
        alertById(kAlertNothingToBuild);
        return;
    }
    inputBarPushPrompt();
    if (local)
        localSurfaceBuild(family);
    else
        fullSurfaceBuild(family);
    inputBarPopPrompt();
}

// Drag, rotate, mirror and their copies: only with a selected item that can
// take part in the transform.
struct TransformTool {
    int id;
    int tool;
};
constexpr TransformTool kTransformTools[] = {{316, 905}, {317, 901}, {318, 903},
                                             {319, 906}, {320, 902}, {321, 904}};
constexpr int kDragCommand = 316;
constexpr int kDragCopyCommand = 319;

void transform(int id) {
    const bool drag = id == kDragCommand || id == kDragCopyCommand;
    if (!countSelectedItems(drag ? 1 : 0)) return;
    for (const TransformTool& t : kTransformTools)
        if (t.id == id) {
            // Only Drag ends the running tool first; the others take over
            // from it as it stands, so the selection they work on stays.
            // A tool with nothing under way has nothing to end, and the
            // selection tool's cancel would then drop the very selection
            // the drag is to move.
            const ToolInputState* s = currentToolInputState();
            if (id == kDragCommand && s && !s->idle) postToolEvent(ToolEvent::Cancel);
            startTool(t.tool);
        }
}

// ---------------------------------------------------------------- Options menu

void planViewSettings(int) { runPlanViewSettingsDialog(); }
void display3DSettings(int) { run3DDisplayDialog(); }
void surfaceSettings(int) { runSurfaceSettingsDialog(); }

// Display Grid and Snap to Grid: each inverts its own flag and check mark.
void toggleGridFlag(int id) {
    bool show = false, snap = false, always = false;
    getGridFlags(show, snap, always);
    bool& flag = id == 406 ? show : snap;
    flag = !flag;
    checkMenuItem(kOptionsMenu, id - kOptionsMenu, flag);
    setGridFlags(show, snap, always);
    updateGridMenuChecks();
}

void setGrid(int) { cancelAndStart(kGridTool, kKeepPrevious, true); }

void gridSettings(int) {
    runGridSettingsDialog();
    updateGridMenuChecks();
}

void showLayers(int) { showAllLayers(); }

void layers(int) {
    if (!currentDocument) return;
    postToolEvent(ToolEvent::Cancel);
    runLayersDialog();
    refreshPropertyBar();
}

void toolSettings(int) {
    if (!currentDocument) return;
    // The cancel is a posted event: the tool gets it after the dialog, which
    // therefore still finds the selection it opens for. The plateau entry
    // makes the slants tool current, which has ended the tool before it
    // already: when it goes on editing edges, the cancel is not for it.
    dispatchToolOptions();
    if (currentToolCode() != kPlateauSlantsTool) postToolEvent(ToolEvent::Cancel);
    refreshPropertyBar();
}

void setAsDefault(int) { setAsDefaultCommand(); }
void restoreFactory(int) { restoreFactorySettingsCommand(); }

// ---------------------------------------------------------------- View menu

void redraw(int) { redrawCurrentView(); }

void zoomIn(int) {
    setViewCursor(kZoomInCursor);
    zoomInCommand(false);
}

void zoomOut(int) {
    setViewCursor(kZoomOutCursor);
    zoomOutCommand(false);
}

void pan(int) {
    setViewCursor(kPanCursor);
    selectTool805();
}

void previous(int) { previousView(); }
void fitInWindow(int) { fitActiveDocumentView(); }
void panScale(int) { selectPanZoomTool(); }
void planView(int) { switchView(kPlanView); }

void view3D(int id) {
    const int kind = id == 511 ? kMeshView : id == 512 ? kContourView : kShadingView;
    // Without a surface and with nothing to build it from pending, the mesh
    // and contour views have nothing to draw: instead of ending at once the
    // user is told why, and the plan view stays.
    const bool needsSurface = kind != kShadingView;
    if (needsSurface && planViewShown() && getBoundaryItemIndex() < 0 && !surfaceHasPendingChanges() &&
        !needsRoadRebuild()) {
        alertQuestion(kButtonsOk, kAskBuildSurface);
        return;
    }
    const bool asked = planViewShown() && (surfaceHasPendingChanges() || needsRoadRebuild());
    ensureSurfaceForView3D();
    // The mesh and contour views may find nothing to draw and end at once.
    if (needsSurface) viewSwitchInProgress = 1;
    switchView(kind);
    if (needsSurface) viewSwitchInProgress = 0;
    // The shading view renders what it finds; without a surface it finds
    // nothing to draw and the plan view stays. Unless the question to build
    // was just answered, the user is told why, as the other views tell
    // before they start.
    if (!needsSurface && !asked && planViewShown() && getBoundaryItemIndex() < 0)
        alertQuestion(kButtonsOk, kAskBuildSurface);
}

void rotateTemplateQuarter(int id) {
    inputBarPushPrompt();
    if (rotateTemplate(id == 515 ? -1 : 1)) {
        // The document stores the template's turn.
        setDocumentChangeState(kChangeModified);
        fillViewBackground();
        redrawActiveView(1);
    }
    inputBarPopPrompt();
}

void rotateTemplateFree(int) { cancelAndStart(kTemplateRotateTool, kKeepPrevious, false); }

void lockTemplate(int) {
    RasterTemplateState& t = currentDocument->rasterTemplate;
    if (t.lockState > 0 && t.shown) {
        t.lockState = t.lockState == 1 ? 2 : 1;
        // The view places the bitmap by its display state: fixed in the world,
        // or on the screen where it was last drawn.
        currentDocument->viewBitmaps.raster.displayState = t.lockState;
        // The lock is stored with the template.
        setDocumentChangeState(kChangeModified);
    }
    updateViewMenuState();
}

// Show Template: a shown template is packed into the document and its bitmap
// released; a hidden one is unpacked and shown again.
void showTemplate(int) {
    RasterTemplateState& t = currentDocument->rasterTemplate;
    if (t.lockState > 0 && t.loadCount > 0) {
        if (t.shown) {
            compressTemplate();
            releaseTemplateBitmap();
            documentTemplate(currentDocument).sourceBits = {};
            t.shown = 0;
        } else {
            t.shown = 1;
            expandTemplate();
        }
        // Whether the template is shown is stored with it.
        setDocumentChangeState(kChangeModified);
        switchView(currentDocument->viewKind);
    }
    updateViewMenuState();
}

// Show Ponds / Hide Ponds: the pond display switches and the ponds are
// found when shown.  Hiding releases the shown result, so the plan view stops
// drawing it; the one before stays for an undo.
void toggleShowPonds(int) {
    if (!currentDocument->ponds) return;
    PondResults& ponds = *currentDocument->ponds;
    inputBarPushPrompt();
    ponds.pondsShown = ponds.pondsShown ? 0 : 1;
    if (ponds.pondsShown)
        updatePonds(&ponds);
    else
        ponds.releaseAll();
    if (ponds.pondsShown) recomputeAllSectionDrawings();
    updatePondsMenuText();
    inputBarPopPrompt();
    switchView(kPlanView);
}

// ---------------------------------------------------------------- Window and Help menus

void tile(int) { tileDocumentWindows(); }
void stack(int) { stackDocumentWindows(); }
void arrangeIcons(int) { arrangeDocumentIcons(); }

void projectNotes(int) {
    if (currentDocumentWindow()) runProjectNotesDialog();
}

void shortcuts(int) { createHelpWindow(kShortcutPages); }
void about(int) { createHelpWindow(kAboutPages); }

void openLink(const char* target, int failureText) {
    if (!openHtmlFile(target)) alertQuestion(kButtonsOk, failureText);
}

void onlineSupport(int) { openLink(kSupportPage, kNoBrowser); }
void contactSupport(int) { openLink(kSupportMail, kNoMailProgram); }

constexpr unsigned W = kGuardWindow;
constexpr unsigned P = kGuardPlanView;
constexpr unsigned S = kGuardSelectionTool;

constexpr MenuCommand kCommands[] = {
    {51, 0, plotSetup},
    {52, 0, plotSetup},
    {53, 0, plotSetup},
    {54, 0, plotSetup},
    {101, 0, preferencesPage},
    {102, W, preferencesPage},
    {103, W, preferencesPage},
    {104, W, preferencesPage},
    {105, W, preferencesPage},
    {201, 0, newDocument},
    {202, 0, openDocument},
    {203, 0, openTemplate},
    {204, W, closeDocument},
    {206, W, saveDocument},
    {207, W, saveDocumentAs},
    {209, W, pageSetup},
    {210, W, print},
    {213, W, plot},
    {217, 0, quit},
    {301, 0, undo},
    {303, P, cut},
    {304, 0, copy},
    {305, P, paste},
    {306, P, clearSelection},
    {308, P, selectAll},
    {310, P, setOrigin},
    {311, P, setZeroLevel},
    {313, 0, convertFeatures},
    {314, 0, buildSurface},
    {316, P | W | S, transform},
    {317, P | W | S, transform},
    {318, P | W | S, transform},
    {319, P | W | S, transform},
    {320, P | W | S, transform},
    {321, P | W | S, transform},
    {401, W, planViewSettings},
    {402, W, display3DSettings},
    {404, W, surfaceSettings},
    {406, 0, toggleGridFlag},
    {407, 0, toggleGridFlag},
    {408, P, setGrid},
    {409, 0, gridSettings},
    {411, 0, showLayers},
    {412, 0, layers},
    {416, 0, toolSettings},
    {418, 0, setAsDefault},
    {419, 0, restoreFactory},
    {501, W, redraw},
    {503, W, zoomIn},
    {504, W, zoomOut},
    {505, W, pan},
    {506, W, previous},
    {507, W, fitInWindow},
    {508, W, panScale},
    {510, W, planView},
    {511, W, view3D},
    {512, W, view3D},
    {513, W, view3D},
    {515, P | W, rotateTemplateQuarter},
    {516, P | W, rotateTemplateQuarter},
    {517, P | W, rotateTemplateFree},
    {518, P, lockTemplate},
    {519, P, showTemplate},
    {521, P, toggleShowPonds},
    {601, W, tile},
    {602, W, stack},
    {603, 0, arrangeIcons},
    {604, 0, projectNotes},
    {701, 0, shortcuts},
    {703, 0, onlineSupport},
    {704, 0, contactSupport},
    {706, 0, about},
};

bool guardsPass(unsigned guards) {
    if ((guards & kGuardWindow) && !currentDocumentWindow()) return false;
    if ((guards & kGuardPlanView) && !planViewShown()) return false;
    if (guards & kGuardSelectionTool) {
        const ToolInputState* s = currentToolInputState();
        if (!s || s->currentTool != kSelectionTool) return false;
    }
    return true;
}

}  // namespace

const MenuCommand* menuCommands(int* count) {
    if (count) *count = static_cast<int>(std::size(kCommands));
    return kCommands;
}

void DispatchMenuCommand(int menuBase, int item) {
    // The main loop's own menu base has an empty handler.
    if (menuBase == kLoopMenuBase) return;
    const int id = menuBase + item;
    if (id >= kRecentFirst && id <= kRecentLast) {
        openRecentOrPath(kRecentBase - id, nullptr);
        return;
    }
    for (const MenuCommand& c : kCommands)
        if (c.id == id) {
            if (!guardsPass(c.guards)) return;
            // What the command erases (items it deletes or replaces, points
            // it restyles) is drawn again once it has done.
            const EraseRepairScope repair;
            c.run(id);
            return;
        }
}

void updatePondsMenuText() {
    const bool shown = currentDocument && currentDocument->ponds && currentDocument->ponds->pondsShown;
    char text[255] = {};
    getMenuResourceItemText(kPondsMenu, shown ? kHidePondsItem : kShowPondsItem, text);
    setMenuItemText(kCommandShowPonds / 100 * 100, kCommandShowPonds % 100, text);
}

namespace {

bool surfaceOutOfDate() { return surfaceHasPendingChanges() || needsRoadRebuild(); }

// Asks whether to build the surface (8043) and on Yes runs Build Surface;
// true only then.
bool askAndBuildSurface() {
    if (alertQuestion(kButtonsYesNo, kAskBuildSurface) != kAnswerYes) return false;
    DispatchMenuCommand(kEditMenu, kBuildSurfaceItem);
    return true;
}

}  // namespace

bool ensureSurfaceForView3D() {
    if (!planViewShown() || !surfaceOutOfDate()) return false;
    return askAndBuildSurface();
}

bool ensureSurfaceForModelExport() { return !surfaceOutOfDate() || askAndBuildSurface(); }

void setPlanPaperColour(int colour) {
    DocumentPaper* paper = documentPaper(currentDocument);
    if (!paper) return;
    paper->plan = colour;
    if (planViewShown()) redrawCurrentView();
}

void set3DPaperColour(int colour) {
    DocumentPaper* paper = documentPaper(currentDocument);
    if (!paper) return;
    paper->view3D = colour;
    // A finished image only needs its background pixels repainted: the
    // redraw does that through the masks instead of rendering again.
    if (is3DViewValid() > 0) set3DViewValid(kView3DBackgroundChanged);
    if (!planViewShown()) {
        beginViewChange(0);
        redrawActiveView(1);
        endViewChange(0);
    }
}
