#include "planview/active_view.h"

#include "app/tool_palette.h"

#include "contours/pond_results.h"
#include "database/document_record.h"
#include "database/document_view_services.h"
#include "database/feedback_items.h"
#include "database/item_drawing.h"
#include "database/table_walk.h"
#include "editing/item_passes.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "planview/erase_repair.h"
#include "planview/view_bitmaps.h"
#include "planview/view_navigation.h"
#include "platform/alerts.h"
#include "tools/input_routing.h"
#include "tools/tool_dispatcher.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "planview/view_switching.h"
#include "database/site_queries.h"
#include "view3d/rotation_preview.h"
#include "view3d/view_buffers.h"
#include "terrain/boundary_grid.h"
#include "view3d/point_readout.h"
#include "view3d/shaded_renderer.h"

unsigned char activeRedrawFlag = 0;

namespace {

unsigned redrawCount = 0;

int renderWithoutSink() { return render3d(nullptr); }

}  // namespace

unsigned activeViewRedraws() { return redrawCount; }

int (*renderActiveView3D)() = renderWithoutSink;

namespace {

constexpr int kCalculatingPrompt = 6031;
// The tool palette's page (selected child) of the scan tools, whose read-out
// box the plan redraw takes off and asks for again.
constexpr int kReadoutPalettePage = 6;
// The processed flags of the rendered 3D views among the site features'
// consumer slots.
constexpr int kRenderSlot = 0;
constexpr double kAnglesUnknown = -1000.0;
// The kind code under which the feature queries keep house plots and
// plateaus together.
constexpr int kPlotsAndPlateaus = 8;
constexpr int kPondColourIndex = 36;

}  // namespace

// The document model redraws the view and asks for the navigation tools
// through these.
[[maybe_unused]] static const bool activeViewServicesSet =
    (documentViewServices.redrawActiveView = &redrawActiveView,
     documentViewServices.isNavigationMode = &isNavigationMode, true);

bool isNavigationMode() {
    const int tool = currentToolCode();
    return tool == 700 || tool == 704 || tool == 805;
}

void drawPlanUnderlay() {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    drawRasterTemplate();
    drawPondResults(doc->ponds, kPondColourIndex);
    drawDrawingGrid();
}

void redrawPlanView() {
    if (!currentDocument) return;
    drawPlanUnderlay();
    drawOrCopyItems(kPassRedraw, false);
}

namespace {

// The site-feature categories the rendered 3D views check before reusing
// their image.
enum class FeatureCategory {
    SiteFeatures,  // the site boundary and what depends on it
    BlockModels,
};

bool hasChanges(int kind) {
    return countPendingFeatures(kind, kRenderSlot) > 0 || countDeletedProcessedFeatures(kind, kRenderSlot) > 0;
}

// Marks the kind's features entered in the rendered views, or clears their
// flags while the 3D model leaves the kind out (so that they count as new
// once it takes them in).
void markKind(int kind, bool inModel) {
    if (inModel)
        markFeaturesProcessed(kind, kRenderSlot);
    else
        clearFeatureProcessedFlags(kind, kRenderSlot);
}

// False when nothing of the category changed and the rendered image is
// valid; otherwise the changes are marked processed and the result is true.
bool checkFeatureChanges(FeatureCategory category) {
    DocumentRecord* doc = currentDocument;
    if (category == FeatureCategory::BlockModels) {
        if (!hasChanges(Kind::BlockModel) && is3DViewValid() != kView3DInvalid) return false;
        markFeaturesProcessed(Kind::BlockModel, kRenderSlot);
    } else {
        // House plots and plateaus share their flags (kind code 8).
        const bool plotsOrPlateaus = doc->settings.view3DHousePlots || doc->plateausIn3DModel;
        const bool changed = hasChanges(Kind::SiteBoundary) ||
                             (plotsOrPlateaus && hasChanges(kPlotsAndPlateaus)) ||
                             (doc->roadsIn3DModel && hasChanges(Kind::Road)) ||
                             (doc->settings.view3DPaths && hasChanges(Kind::Path));
        if (!changed && is3DViewValid() != kView3DInvalid) return false;
        markFeaturesProcessed(Kind::SiteBoundary, kRenderSlot);
        markKind(kPlotsAndPlateaus, plotsOrPlateaus);
        markKind(Kind::Road, doc->roadsIn3DModel != 0);
        markKind(Kind::Path, doc->settings.view3DPaths != 0);
        rebuildGridIndex(0);
    }
    DocumentViews* views = documentViews(doc);
    views->shownAngles[0] = views->shownAngles[1] = kAnglesUnknown;
    return true;
}

// The quick mesh view of a view being turned: drawn into a metafile that is
// then played on the window.
void redrawPreview(desktop::HWND window) {
    selectDrawTarget(window, 1);
    draw3DMeshView();
    finishMeshViewMetafile();
    set3DViewValid(kView3DInvalid);
}

// Copies the finished image of the view kind to the top left of the view.
void showRenderedImage(DocumentRecord* doc) {
    if (DibBitmap* image = view3DImage(doc, doc->viewKind)) image->blit(0, 0);
}

// A rendered 3D view: rendered again when a site feature changed or the
// image is not valid, else the finished image is shown again.
void redrawRendered3D(DocumentRecord* doc, desktop::HWND window) {
    if (window) selectDrawTarget(window, 0);
    // Both checks run: each marks its own changes processed.
    const bool siteChanged = checkFeatureChanges(FeatureCategory::SiteFeatures);
    const bool blocksChanged = checkFeatureChanges(FeatureCategory::BlockModels);
    int result = kRenderComplete;
    if (siteChanged || blocksChanged || is3DViewValid() == kView3DInvalid) {
        PromptOut(kCalculatingPrompt, 0, 0);
        result = renderActiveView3D();
        inputBarClearPrompt();
    } else if (is3DViewValid() == kView3DBackgroundChanged) {
        blit3DImage();
    }
    if (result == kRenderComplete) {
        showRenderedImage(doc);
        DocumentViews* views = documentViews(doc);
        views->shownAngles[0] = doc->tilt;
        views->shownAngles[1] = doc->azimuth;
    } else if (result >= kPollLeft && result <= kPollDown) {
        // An arrow key stopped the rendering: the view turns and renders again.
        inputBarHandleKey(result, 0);
    }
    showRotateHint();
    // A cancelled rendering of a switch that came from the plan view
    // returns to it.
    const bool cancelled = result != kRenderComplete && (result < kPollLeft || result > kPollDown);
    if (cancelled && switchViewMarker == kPlanView) switchViewMarker = kSwitchCancelled;
}

void redrawPlan() {
    // With the scan tools' family chosen the read-out box may be showing: it
    // is taken off before the view is drawn over (its saved pixels would be
    // stale) and asked for again once the tool has resumed.
    const bool readout = currentToolFamily() == kReadoutPalettePage;
    const desktop::Point hidden{kReadoutHiddenCoordinate, kReadoutHiddenCoordinate};
    if (readout) PointReadout3D(hidden, Point3D{}, kReadoutHide);
    if (currentDrawWindow()) selectDrawTarget(currentDrawWindow(), 0);
    fillViewBackground();
    // The whole view is drawn from the paper up: a box erased on it before
    // needs no repair after it.
    forgetErasedBox(currentDrawWindow());
    // The redrawn view shows the cursor shape of the next tracking again.
    trackCursor(0, 0, kTrackForgetCursor);
    refreshCursorOverlay(kEraseCursorDot);
    redrawPlanView();
    if (!isNavigationMode()) dispatchTool(currentToolCode(), ToolEvent::Redraw);
    if (readout) PointReadout3D(hidden, Point3D{}, kReadoutShow);
}

}  // namespace

void redrawActiveView(int flag) {
    withdrawRefusedZoomMessage();
    activeRedrawFlag = static_cast<unsigned char>(flag);
    ++redrawCount;
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (doc->viewKind != kPreviewView) setFeedbackItemArray(0, nullptr);
    if (doc->viewKind == kPlanView)
        redrawPlan();
    else if (doc->viewKind == kPreviewView)
        redrawPreview(currentDrawWindow());
    else if (doc->viewKind > kPlanView && doc->viewKind <= 6)
        redrawRendered3D(doc, currentDrawWindow());
}
