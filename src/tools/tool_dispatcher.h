// The single entry through which every tool receives its events.
//
// dispatchTool looks the tool code up in the dispatch table, lets a pre-check
// turn some clicks into selection or settings picks for that one event, keeps
// the cursor dot in step with the event and calls the tool function.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "database/tool_input_state.h"

// How the pre-check treats a tool code.
enum class PreCheckClass {
    None,          // the tool always gets the event unchanged
    Creating,      // a drawing tool: fresh before its first point, busy after
    Selection,     // the selection tool itself: only while fresh
    BlockPlacing,  // block placing: a creating tool unless one block model is selected
};

// The tool function behind a code. Functions shared by several codes get an
// extra argument from the table.
enum class ToolFunction {
    Line,
    LineByPoints,
    ParallelLine,
    TangentLine,
    Rectangle,
    Polyline,
    NodePolylineInsert,
    ArcByCentre,
    ArcByCentreRadius,
    ArcByPerimeter,
    ArcChain,
    CircleTouchingTwo,
    CircleTouchingThree,
    ArcOverChord,
    Fillet,
    ArcTouchingTwo,
    Text,
    FreehandInsert,
    Curve,
    FillPolygon,
    FillRectangle,
    FillRightAngle,
    FillByClick,
    Zoom,
    ZoomPan,
    TemplateScale,
    Section,
    RidgeLine,
    Pan,
    Centerline,
    Relocate,
    Rotate,
    Mirror,
    Drag,
    TakeSettings,
    ObjectSettings,
    TemplateRotate,
    ItemDimension,
    PointsDimension,
    ArcDimension,
    ItemDimension2,
    AngleDimension,
    ElevationLabel,
    Point3D,
    Hotspot,
    ZeroLevel,
    Origin,
    PasteDrag,
    Align,
    Autocontour,
    ScanLabel,
    Grid,
    FreeOutline,
    RectangleOutline,
    RightAngleOutline,
    PlaceBlock,
    Contour,
    PlateauSlants,
};

// The argument of a table entry that stands for the tool code itself.
inline constexpr std::int32_t kArgumentIsCode = -1;

// One row of the dispatch table: the codes firstCode to lastCode share the
// function and the extra argument (mode, copy flag, item kind, or the code).
struct ToolDispatchEntry {
    std::int32_t firstCode;
    std::int32_t lastCode;
    ToolFunction function;
    std::int32_t argument;
    PreCheckClass preCheck;
    // The dispatcher hands the tool's result back (else it answers 1).
    bool returnsResult;
};

// The table row of the code; null for a code that has no tool.
const ToolDispatchEntry* findToolEntry(int toolCode);

// Hands the event to the tool of the code (after the pre-check). Returns the
// tool's result for the tools that give one, else 1; a code without a tool
// does nothing and gives 1.
std::int32_t dispatchTool(int toolCode, ToolEvent event);

// May replace the tool code for this one event (900 selection, 907 take
// settings, 908 object settings) and may change the event.
void toolPreCheck(int& toolCode, ToolEvent& event);

// The event of refreshCursorOverlay that only erases the cursor dot.
inline constexpr int kEraseCursorDot = -1;

// Keeps the cursor dot (a small XOR square at the cursor point) on the
// screen while a field is locked or grid snapping is in effect; event
// kEraseCursorDot only erases it.
void refreshCursorOverlay(int event);

// Whether the cursor dot is on the screen, and where it was drawn.
bool cursorDotDrawn();
Point2D cursorDotPosition();
