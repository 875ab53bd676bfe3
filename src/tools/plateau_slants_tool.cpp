#include "tools/plateau_slants_tool.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "database/document_record.h"
#include "database/feedback_items.h"
#include "database/item_defaults.h"
#include "database/plateau_records.h"
#include "database/selection_queries.h"
#include "editing/selection_settings.h"
#include "records/vertex_lists.h"
#include "tools/document_tool_work.h"
#include "tools/input_wcontrol.h"
#include "plateaus/outline_tests.h"
#include "tools/outline_tools.h"
#include "tools/tool_input.h"
#include "tools/tool_steps.h"
#include "ui/plateau_settings_dialogs.h"

namespace {

// The step while the edges are edited; -1 before the start.
constexpr std::int32_t kStepEditing = 0;
// No construction runs, but a click is no finish either.
constexpr std::int32_t kIdleEditing = 2;
constexpr int kPromptSlants = 1055;
constexpr int kPromptSlantsEnter = 1056;
constexpr std::uint32_t kLowFlags = 0xFFFF;
constexpr int kSlantDown = 0;
constexpr int kSlantUp = 1;
constexpr double kSlantTolerance = 1e-8;
// redrawSelectedPlateaus: the plateau erased under the outline, and drawn
// again.
constexpr int kHidePlateau = 0;
constexpr int kShowPlateau = 1;

// What the tool keeps from its start to its end: the settings shown in the
// settings dialog (their all-equal flags are the marks of the sides), the
// gathered settings the dialog compares with, and the outline of the
// selected plateau once it is loaded.
struct SlantsWork {
    SlantsWork() = default;
    ~SlantsWork() { freeVertexList(&outline); }
    SlantsWork(const SlantsWork&) = delete;
    SlantsWork& operator=(const SlantsWork&) = delete;

    PlateauSettings shown;
    PlateauSettings gathered;
    int selected = 0;
    VertexListItem outline;
    bool loaded = false;
};

// The records of the current document.
SlantsWork& work() { return documentToolWork<SlantsWork>(); }

// Set while the settings dialog runs: the events its loop hands on (the
// views' redraws, in any document) wait, so that the tool does not start
// again.
bool asking = false;

// The settings dialog over the tool's records.
int askSettings() {
    asking = true;
    const int answer = runPlateauSettingsDialog(work().shown, work().gathered);
    asking = false;
    return answer;
}

void showOutline() { setFeedbackItems(1, &work().outline); }

// The entries of a side's slants that belong to edges (the profile may
// carry one more for the closing point).
int edgeCount() { return work().outline.vertexCount > 1 ? work().outline.vertexCount - 1 : 0; }

std::vector<double>& slants(int side) { return outlineSlopeProfiles(side); }

// True while every edge of the side has the slant (magnitudes, within 1e-8).
bool allSlantsEqual(int side, double value) {
    const std::vector<double>& v = slants(side);
    for (int i = 0; i < edgeCount() && i < static_cast<int>(v.size()); ++i)
        if (std::fabs(std::fabs(v[static_cast<std::size_t>(i)]) - std::fabs(value)) > kSlantTolerance)
            return false;
    return true;
}

// The slant every edge of the side shares; false when two differ.
bool commonSlant(int side, double* value) {
    const std::vector<double>& v = slants(side);
    const int n = std::min(edgeCount(), static_cast<int>(v.size()));
    if (n == 0) return false;
    const double first = std::fabs(v[0]);
    for (int i = 1; i < n; ++i)
        if (std::fabs(std::fabs(v[static_cast<std::size_t>(i)]) - first) > kSlantTolerance) return false;
    *value = first;
    return true;
}

void setAllSlants(int side, double value) {
    for (double& entry : slants(side)) entry = std::fabs(value);
}

// The edges take the saved slants of the plateau's faces, face i for edge i;
// the closing point's entry repeats the first.
void loadEdgeSlants() {
    const int n = work().outline.vertexCount;
    sizeSlantLists(n);
    for (int side : {kSlantDown, kSlantUp}) {
        int count = 0;
        const double* saved = savedPlateauSlopeAngles(side, count);
        std::vector<double>& v = slants(side);
        for (int i = 0; i < count && i < n; ++i) v[static_cast<std::size_t>(i)] = saved[i];
        if (n > 1) v[static_cast<std::size_t>(n - 1)] = v[0];
    }
}

// The edited slants become the saved ones, which applying the settings to
// the one selected plateau gives its faces.
void storeEdgeSlants() {
    for (int side : {kSlantDown, kSlantUp}) {
        const std::vector<double>& v = slants(side);
        setSavedPlateauSlopeAngles(side, v.data(), std::min(edgeCount(), static_cast<int>(v.size())));
    }
}

// The tool ends: no buttons, no feedback, the plateau drawn again and the
// tool that ran before current again.
void endSlants(ToolInputState& s) {
    setOkEnabled(s, false);
    setCancelEnabled(s, false);
    clearToolFeedback();
    returnToRememberedTool(s);
    if (work().loaded) {
        redrawSelectedPlateaus(kShowPlateau);
        freeVertexList(&work().outline);
        work().loaded = false;
    }
}

// "Change slope...": the outline of the selected plateau stands in for it,
// and clicks on its edges edit their slants.
void beginEditing(ToolInputState& s) {
    s.step = kStepEditing;
    s.idle = kIdleEditing;
    if (inputControl) inputControl->returnFocusToView();
    setOkEnabled(s, true);
    setCancelEnabled(s, true);
    freeVertexList(&work().outline);
    initItemFromDefaults(Kind::Polyline, &work().outline.header, false);
    selectedPlateauOutline(&work().outline);
    work().outline.props.flags = (work().outline.props.flags & ~kLowFlags) | ItemFlag::FeedbackBold;
    work().loaded = true;
    loadEdgeSlants();
    redrawSelectedPlateaus(kHidePlateau);
    showOutline();
    PromptOut(kPromptSlants, 0, 0);
    PromptOut(kPromptSlantsEnter, 1, 0);
}

// Step -1: the settings dialog over the gathered settings; only "Change
// slope..." goes on.
void start() {
    work().gathered.clearFlags();
    gatherSelectionSettings(Kind::Plateau, work().gathered);
    work().selected = selectedCountOfKind(Kind::Plateau, 0);
    if (work().selected == 1) saveSelectedPlateauSlopes();
    work().shown = work().gathered;
    const int answer = askSettings();
    // The dialog ran a loop of its own: the state is looked up again.
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    if (answer == PlateauSettingsResult::ChangeSlope && work().selected == 1)
        beginEditing(*s);
    else
        endSlants(*s);
}

// The mark of a side stays while every edge has the marked slant, and is
// set again when every edge shares one.
void markSide(int side, bool& mark, double& value) {
    if (mark && !allSlantsEqual(side, value)) mark = false;
    double common = 0.0;
    if (commonSlant(side, &common)) {
        mark = true;
        value = signedPlateauSlant(side, common);
    }
}

// The editing ends: the settings dialog again. "Change slope..." gives the
// marked slants to every edge of their side and the editing goes on; any
// other answer ends the tool.
void finishEditing() {
    markSide(kSlantDown, work().shown.slantDownEqual, work().shown.slantDown);
    markSide(kSlantUp, work().shown.slantUpEqual, work().shown.slantUp);
    storeEdgeSlants();
    const int answer = askSettings();
    ToolInputState* s = currentToolInputState();
    if (!s) return;
    if (answer != PlateauSettingsResult::ChangeSlope) {
        endSlants(*s);
        return;
    }
    if (work().shown.slantDownEqual) setAllSlants(kSlantDown, work().shown.slantDown);
    if (work().shown.slantUpEqual) setAllSlants(kSlantUp, work().shown.slantUp);
    if (inputControl) inputControl->returnFocusToView();
    showOutline();
}

}  // namespace

int plateauSlantsTool(ToolEvent event) {
    ToolInputState* s = currentToolInputState();
    if (!s || asking) return 1;
    if (event == ToolEvent::Cancel) {
        endSlants(*s);
        return 1;
    }
    if (s->step == kToolNotStarted) {
        start();
        return 1;
    }
    switch (event) {
    case ToolEvent::Point:
        if (editEdgeSlants(s->cursorPoint.x, s->cursorPoint.y, &work().outline)) finishEditing();
        return 1;
    case ToolEvent::Finish:
        finishEditing();
        return 1;
    default:
        // A redraw of the view among them: the view has drawn the plateau
        // again, and its outline goes over it. (Erasing the plateau here
        // would repair the view and redraw it once more.)
        showOutline();
        return 1;
    }
}

void releasePlateauSlantsRecords() {
    freeVertexList(&work().outline);
    work().loaded = false;
}
