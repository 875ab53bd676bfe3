/*
 * Routes one input event to the function behind a tool code. dispatchTool first lets toolPreCheck
 * swap the code or the event, depending on selection, step and modifier keys, then refreshes the
 * cursor dot and only then looks up the entry in kToolTable, so that a swapped code runs under its
 * own entry. callTool turns the entry into the actual call. The pre-check and the overlay read the
 * current document's input state, while the dot itself is kept in two variables for the whole
 * program.
 */
#include "tools/tool_dispatcher.h"

#include "database/document_record.h"
#include "database/record_access.h"
#include "database/selection.h"
#include "database/selection_queries.h"
#include "planview/drawing_grid.h"
#include "planview/drawing_primitives.h"
#include "planview/erase_repair.h"
#include "database/view_mapping.h"
#include "platform/alerts.h"
#include "app/windows_helpers.h"
#include "tools/align_tool.h"
#include "tools/arc_tools.h"
#include "tools/block_placing_tool.h"
#include "tools/contour_tools.h"
#include "tools/curve_input.h"
#include "tools/dimension_tools.h"
#include "tools/drag_tool.h"
#include "tools/elevation_tools.h"
#include "tools/fill_tools.h"
#include "tools/item_picking.h"
#include "tools/item_settings_tools.h"
#include "tools/input_wcontrol.h"
#include "tools/line_tools.h"
#include "tools/outline_tools.h"
#include "tools/centerline_tool.h"
#include "tools/paste_drag_tool.h"
#include "tools/frame_tools.h"
#include "tools/plateau_slants_tool.h"
#include "tools/relocate_tool.h"
#include "tools/rotate_mirror_tools.h"
#include "tools/section_tool.h"
#include "tools/text_tool.h"
#include "tools/zoom_tools.h"

namespace {

// The codes the pre-check can put in place of the caller's. dispatchTool looks the new code up
// afterwards, so each needs its entry in kToolTable.
constexpr int kSelectionTool = 900;
constexpr int kTakeSettingsTool = 907;
constexpr int kObjectSettingsTool = 908;
constexpr int kAltKey = 4;
constexpr int kBlockModelCategory = 13;
constexpr int kNoBlockModelPrompt = 8005;
constexpr int kRasterNotXor = 10;
constexpr int kRasterCopy = 8;
constexpr int kDotColour = 1;

using F = ToolFunction;
using P = PreCheckClass;

// Every tool code, its function and extra argument, its pre-check class and
// whether its result goes back to the caller.
constexpr ToolDispatchEntry kToolTable[] = {
    {90, 90, F::Line, 1, P::Creating, false},
    {91, 91, F::Line, 2, P::Creating, false},
    {101, 101, F::NodePolylineInsert, 0, P::Creating, false},
    {102, 102, F::LineByPoints, 0, P::Creating, false},
    {103, 103, F::ParallelLine, 0, P::Creating, false},
    {104, 104, F::TangentLine, 0, P::Creating, false},
    {200, 200, F::ArcByCentre, 0, P::Creating, false},
    {201, 201, F::ArcByCentreRadius, 0, P::Creating, false},
    {202, 202, F::ArcByPerimeter, 0, P::Creating, false},
    {203, 203, F::ArcChain, 0, P::Creating, false},
    {204, 204, F::CircleTouchingTwo, 0, P::Creating, false},
    {205, 205, F::CircleTouchingThree, 0, P::Creating, false},
    {206, 206, F::ArcOverChord, 0, P::Creating, false},
    {207, 207, F::Fillet, 0, P::Creating, false},
    {208, 208, F::ArcTouchingTwo, 0, P::Creating, false},
    {300, 300, F::Text, 0, P::Creating, false},
    {400, 400, F::FreehandInsert, 0, P::Creating, false},
    {500, 500, F::Curve, 0, P::Creating, false},
    {600, 600, F::FillPolygon, 0, P::Creating, true},
    {601, 601, F::FillRectangle, 0, P::Creating, true},
    {602, 602, F::FillRightAngle, 0, P::Creating, true},
    {603, 603, F::FillByClick, 0, P::Creating, false},
    {700, 700, F::Zoom, 0, P::None, false},
    {702, 702, F::Rectangle, 0, P::Creating, true},
    {703, 703, F::Polyline, 0, P::Creating, false},
    {704, 704, F::ZoomPan, 0, P::None, false},
    {705, 705, F::TemplateScale, 0, P::None, false},
    {801, 801, F::Section, 0, P::Creating, false},
    {804, 804, F::RidgeLine, 0, P::Creating, false},
    {805, 805, F::Pan, 0, P::None, false},
    {810, 812, F::Centerline, Kind::Road, P::Creating, true},
    {820, 822, F::Centerline, Kind::Path, P::Creating, true},
    {900, 900, F::Relocate, 0, P::Selection, false},
    {901, 901, F::Rotate, 0, P::None, false},
    {902, 902, F::Rotate, 1, P::None, false},
    {903, 903, F::Mirror, 0, P::None, false},
    {904, 904, F::Mirror, 1, P::None, false},
    {905, 905, F::Drag, 0, P::None, false},
    {906, 906, F::Drag, 1, P::None, false},
    {907, 907, F::TakeSettings, 0, P::None, false},
    {908, 908, F::ObjectSettings, 0, P::None, false},
    {950, 950, F::TemplateRotate, 0, P::None, false},
    {1000, 1000, F::ItemDimension, 0, P::Creating, false},
    {1001, 1001, F::PointsDimension, 0, P::Creating, false},
    {1002, 1002, F::ArcDimension, 0, P::Creating, false},
    {1003, 1003, F::ItemDimension2, 0, P::Creating, false},
    {1004, 1004, F::ElevationLabel, 0, P::Creating, false},
    {1005, 1005, F::AngleDimension, 0, P::Creating, false},
    {1100, 1100, F::Point3D, 0, P::Creating, false},
    {1101, 1101, F::Hotspot, 0, P::Creating, false},
    {1120, 1120, F::ZeroLevel, 0, P::None, false},
    {1130, 1130, F::Origin, 0, P::None, false},
    {1140, 1140, F::PasteDrag, 0, P::None, false},
    {1200, 1201, F::Align, 0, P::None, true},
    {1202, 1202, F::Autocontour, 0, P::Creating, false},
    {1301, 1301, F::ScanLabel, 1, P::Creating, false},
    {1302, 1302, F::ScanLabel, 2, P::Creating, false},
    {5001, 5001, F::Grid, 0, P::None, false},
    {8021, 8021, F::FreeOutline, Kind::BoundaryAlias, P::Creating, true},
    {8022, 8022, F::RectangleOutline, Kind::BoundaryAlias, P::Creating, true},
    {8023, 8023, F::RightAngleOutline, Kind::BoundaryAlias, P::Creating, true},
    {8031, 8031, F::RectangleOutline, Kind::HousePlot, P::Creating, true},
    {8032, 8032, F::RightAngleOutline, Kind::HousePlot, P::Creating, true},
    {8033, 8033, F::FreeOutline, Kind::HousePlot, P::Creating, true},
    {8034, 8034, F::RectangleOutline, Kind::BlockModel, P::Creating, true},
    {8035, 8035, F::RightAngleOutline, Kind::BlockModel, P::Creating, true},
    {8036, 8036, F::FreeOutline, Kind::BlockModel, P::Creating, true},
    {8037, 8037, F::PlaceBlock, 1, P::BlockPlacing, false},
    {8038, 8038, F::PlaceBlock, 2, P::BlockPlacing, false},
    {8040, 8044, F::Contour, kArgumentIsCode, P::Creating, false},
    {8121, 8121, F::RectangleOutline, Kind::Plateau, P::Creating, true},
    {8122, 8122, F::RightAngleOutline, Kind::Plateau, P::Creating, true},
    {8123, 8123, F::FreeOutline, Kind::Plateau, P::Creating, true},
    {8124, 8124, F::PlateauSlants, 0, P::None, false},
};

// Calls the tool function of the entry. Tools 907 and 908 take the cursor
// point instead of the event.
std::int32_t callTool(const ToolDispatchEntry& entry, int code, ToolEvent event, Point2D cursor) {
    // An entry that covers a range can hand on the exact code: 8042 lies in 8040 to 8044 and gives
    // arg 8042, while 8031 gives Kind::HousePlot.
    const int arg = entry.argument == kArgumentIsCode ? code : entry.argument;
    switch (entry.function) {
    case F::Line:
        return lineTool(event, arg);
    case F::LineByPoints:
        return lineByPointsTool(event);
    case F::ParallelLine:
        return parallelLineTool(event);
    case F::TangentLine:
        return tangentLineTool(event);
    case F::Rectangle:
        return rectangleTool(event);
    case F::Polyline:
        return polylineTool(event);
    case F::NodePolylineInsert:
        return nodePolylineInsertTool(event);
    case F::ArcByCentre:
        return arcByCentreTool(event);
    case F::ArcByCentreRadius:
        return arcByCentreRadiusTool(event);
    case F::ArcByPerimeter:
        return arcByPerimeterTool(event);
    case F::ArcChain:
        return arcChainTool(event);
    case F::CircleTouchingTwo:
        return circleTouchingTwoTool(event);
    case F::CircleTouchingThree:
        return circleTouchingThreeTool(event);
    case F::ArcOverChord:
        return arcOverChordTool(event);
    case F::Fillet:
        return filletTool(event);
    case F::ArcTouchingTwo:
        return arcTouchingTwoTool(event);
    case F::Text:
        return textTool(event);
    case F::FreehandInsert:
        return freehandInsertTool(event);
    case F::Curve:
        return curveTool(event);
    case F::FillPolygon:
        return fillPolygonTool(event);
    case F::FillRectangle:
        return fillRectangleTool(event);
    case F::FillRightAngle:
        return fillRightAngleTool(event);
    case F::FillByClick:
        return fillByClickTool(event);
    case F::Zoom:
        return zoomTool(event);
    case F::ZoomPan:
        return zoomPanTool(event);
    case F::TemplateScale:
        return templateScaleTool(event);
    case F::Section:
        return sectionTool(event);
    case F::RidgeLine:
        return ridgeLineTool(event);
    case F::Pan:
        return panTool(event);
    case F::Centerline:
        return centerlineTool(event, arg, code);
    case F::Relocate:
        return relocateTool(event);
    case F::Rotate:
        return rotateTool(event, arg);
    case F::Mirror:
        return mirrorTool(event, arg);
    case F::Drag:
        // The outcome becomes 1 or 0 here, but the entries 905 and 906 do not return results, so
        // dispatchTool answers 1 in either case.
        return dragTool(event, arg, nullptr) ? 1 : 0;
    case F::TakeSettings:
        takeSettingsFromItem(cursor);
        return 1;
    case F::ObjectSettings:
        objectSettingsTool(cursor);
        return 1;
    case F::TemplateRotate:
        return templateRotateTool(event);
    case F::ItemDimension:
        return itemDimensionTool(event);
    case F::PointsDimension:
        return pointsDimensionTool(event);
    case F::ArcDimension:
        return arcDimensionTool(event);
    case F::ItemDimension2:
        return itemDimensionTool2(event);
    case F::AngleDimension:
        return angleDimensionTool(event);
    case F::ElevationLabel:
        return elevationLabelTool(event);
    case F::Point3D:
        return point3DTool(event);
    case F::Hotspot:
        return hotspotTool(event);
    case F::ZeroLevel:
        return zeroLevelTool(event);
    case F::Origin:
        return originTool(event);
    case F::PasteDrag:
        return pasteDragTool(event);
    case F::Align:
        return alignTool(event);
    case F::Autocontour:
        return autocontourTool(event);
    case F::ScanLabel:
        return scanLabelTool(event, arg);
    case F::Grid:
        return gridTool(event);
    case F::FreeOutline:
        return freeOutlineTool(event, arg);
    case F::RectangleOutline:
        return rectangleOutlineTool(event, arg);
    case F::RightAngleOutline:
        return rightAngleOutlineTool(event, arg);
    case F::PlaceBlock:
        return placeBlockTool(event, arg);
    case F::Contour:
        return contourTool(event, arg);
    case F::PlateauSlants:
        return plateauSlantsTool(event);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Pre-check.

// The modifiers the pre-check weighs: Alt from the keyboard, Ctrl and Shift as
// the main loop last saw them.
struct Modifiers {
    bool alt;
    bool ctrl;
    bool shift;
    int held() const { return int(alt) + int(ctrl) + int(shift); }
    bool shiftOnly() const { return held() == 1 && shift; }
};

// Whether the document's last selected item (the last pick) is selected now.
bool lastPickIsSelected(const DocumentRecord& doc) {
    // The pick is remembered only as kind and index, so the item may have been deselected or be
    // gone since; a null record or another state counts as not selected.
    const ItemHeader* h = itemRecordPtr(doc.singleSelectionKind, doc.singleSelectionIndex);
    return h && h->state == StateSelected;
}

// Whether anything is selected; the last pick then names the last selected
// item found.
bool anythingSelected(DocumentRecord& doc) {
    ItemKind kind = 0;
    int index = -1;
    // With nothing selected the stored pick stays as it was; it is overwritten only when the query
    // gives a value above zero.
    if (lastSelectedItem(kind, index) <= 0) return false;
    doc.singleSelectionKind = kind;
    doc.singleSelectionIndex = index;
    return true;
}

// With one block model selected, a Shift-click picks the block model under
// the cursor as the one to place instead; any event but a move restarts the
// placing at its first point.
void blockPlacingPreCheck(ToolInputState& s, const Modifiers& keys, ToolEvent& event) {
    // Works on step and event together. A successful pick turns the click into a Move, so the test
    // at the end leaves the step at kToolNotStarted and the tool does not get the click as a
    // placing point. A miss prompts and beeps but keeps the Point event, so the step goes to 0 as
    // for any other click.
    if (keys.shiftOnly() && event == ToolEvent::Point) {
        ItemReference found;
        if (unselectedItemAtPoint(s.cursorPoint, found) > 0 && found.kind == Kind::BlockModel) {
            selectByCategory(kBlockModelCategory, true);
            toggleItemAtPoint(s.cursorPoint);
            s.step = kToolNotStarted;
            event = ToolEvent::Move;
        } else {
            PromptOut(kNoBlockModelPrompt, 0, 0);
            beepTimes(2);
        }
    }
    if (event != ToolEvent::Move) s.step = 0;
}

}  // namespace

// Takes the first entry whose inclusive range holds the code: 811 finds the entry 810 to 812, 813
// finds none and gives null. The pointer leads into the constant table and stays valid.
const ToolDispatchEntry* findToolEntry(int toolCode) {
    for (const ToolDispatchEntry& e : kToolTable)
        if (toolCode >= e.firstCode && toolCode <= e.lastCode) return &e;
    return nullptr;
}

// Changes its two arguments in place; with no input state or an unknown code both stay as they
// came. The entry's class decides how far the checks go, and it remains that of the code passed
// in, even after the code has been swapped.
void toolPreCheck(int& toolCode, ToolEvent& event) {
    ToolInputState* s = currentToolInputState();
    const ToolDispatchEntry* entry = findToolEntry(toolCode);
    if (!s || !entry) return;
    const Modifiers keys{isModifierDown(kAltKey), s->ctrlDown != 0, s->shiftDown != 0};

    PreCheckClass kind = entry->preCheck;
    if (kind == PreCheckClass::BlockPlacing) {
        // Exactly one selected block model leads to the placing check, and then no switch to the
        // selection tool takes place. With none, two or more, the tool is treated like a creating
        // one.
        if (selectedCountOfKind(Kind::BlockModel, 0) == 1) {
            blockPlacingPreCheck(*s, keys, event);
            return;
        }
        kind = PreCheckClass::Creating;
    }
    // Leaves before the Alt test too, so pan, zoom, rotate and the like get an Alt-click as it is.
    if (kind == PreCheckClass::None) return;
    bool fresh = s->step < 1;
    // Relocating that has passed step 0 keeps its code for every event, so an Alt-click in
    // mid-operation cannot divert it.
    if (kind == PreCheckClass::Selection && !fresh) return;

    // A click on a selected item, a click while anything is selected, or a
    // Shift-click before the first point goes to the selection tool.
    if (kind == PreCheckClass::Creating) {
        const bool shiftClickFresh = keys.shiftOnly() && fresh;
        // The remembered pick is asked first and the whole selection only if that fails. A fresh
        // Shift-click skips the second question, since it goes to the selection tool anyway, and
        // so leaves the stored pick alone.
        bool hit = lastPickIsSelected(*currentDocument);
        if (!hit && !shiftClickFresh) hit = anythingSelected(*currentDocument);
        if (shiftClickFresh || hit) {
            toolCode = kSelectionTool;
            // Makes the Alt test below apply even when the creating tool was past its first point:
            // tool 102 at step 2 with an item selected becomes 900, and an Alt-click then turns it
            // into 907, or 908 with Ctrl.
            fresh = true;
        }
    }
    // Alt-click before the first point takes the item's settings; with Ctrl it
    // opens the item's object settings.
    if (fresh && event == ToolEvent::Point && !keys.shift && keys.alt)
        toolCode = keys.ctrl ? kObjectSettingsTool : kTakeSettingsTool;
}

// The pre-check has to come first, because the overlay and the lookup both use what it leaves in
// event and toolCode. An unknown code still refreshes the dot, but calls no tool and gives 1.
std::int32_t dispatchTool(int toolCode, ToolEvent event) {
    toolPreCheck(toolCode, event);
    refreshCursorOverlay(static_cast<int>(event));
    const ToolDispatchEntry* entry = findToolEntry(toolCode);
    if (!entry) return 1;
    const ToolInputState* s = currentToolInputState();
    // What the tool erases (items it deletes or replaces, a site boundary and
    // its lanes) is drawn again once the tool has done with the event, when
    // its own feedback is what its Redraw draws.
    const EraseRepairScope repair;
    const std::int32_t result = callTool(*entry, toolCode, event, s ? s->cursorPoint : Point2D{});
    // The flag belongs to the entry that ran, not to the one asked for: 600 passes its result on,
    // but if the pre-check turned it into 900 the caller gets 1.
    return entry->returnsResult ? result : 1;
}

// ---------------------------------------------------------------------------
// Cursor dot.

namespace {

// One dot for the whole program, not one per document. dotPosition has to stay at the place of the
// last drawing while dotDrawn is set, because erasing means drawing there a second time.
bool dotDrawn = false;
Point2D dotPosition;

// Inverts the 2 x 2 pixels just up and left of the point's device position;
// drawing twice at one place erases.
void xorDot(Point2D at) {
    // The world point is converted anew at each call, so the second drawing cancels the first only
    // while the view mapping is unchanged; erase the dot before scrolling or zooming. A point at
    // device (100, 50) gives the rectangle from (98, 48) to (100, 50).
    const desktop::Point d = worldToDevice(at.x, at.y);
    setRasterOp(kRasterNotXor);
    selectPen(kDotColour, 0, 1.0);
    drawRectangle(d.x - 2, d.y - 2, d.x, d.y);
    restorePen();
    setRasterOp(kRasterCopy);
}

void eraseDot() {
    // Without the flag test a second call would paint the dot instead of removing it; with it,
    // calls while no dot is drawn do nothing.
    if (dotDrawn) xorDot(dotPosition);
    dotDrawn = false;
}

// Grid snapping is in effect: the grid is shown, snapping is on and the
// gravity flag is off.
bool gridSnapping() {
    bool show = false, snap = false, gravity = false;
    getGridFlags(show, snap, gravity);
    return show && snap && !gravity;
}

bool anyFieldLocked(const ToolInputState& s) { return s.lockX || s.lockY || s.lockZ || s.lockR || s.lockA; }

}  // namespace

// The erase request or a missing input state removes the dot. A Move with a locked field or grid
// snapping carries it to the new cursor point. Another event under those conditions leaves it
// where it is, and once neither holds, the next event of whatever kind removes it.
void refreshCursorOverlay(int event) {
    const ToolInputState* s = currentToolInputState();
    if (event == kEraseCursorDot || !s) {
        eraseDot();
        return;
    }
    const bool locked = anyFieldLocked(*s);
    const bool snapping = gridSnapping();
    if (event == static_cast<int>(ToolEvent::Move) && (locked || snapping)) {
        // The old dot has to go before dotPosition changes, otherwise it would be inverted at the
        // new place and stay on screen at the old one.
        eraseDot();
        dotPosition = s->cursorPoint;
        xorDot(dotPosition);
        dotDrawn = true;
    }
    if (locked || snapping) return;
    eraseDot();
}

bool cursorDotDrawn() { return dotDrawn; }

// Keeps the last place even after the dot is erased, so it tells where a dot is only while
// cursorDotDrawn gives true.
Point2D cursorDotPosition() { return dotPosition; }
