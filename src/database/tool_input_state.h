// The tool input state every document carries, and the events that drive the
// tools.
//
// Tools are state machines: each receives a ToolEvent together with the
// document's ToolInputState, which says which tool is active, how far its
// construction has come, the point it works with, the reference point that
// relative input measures from, and the five values of the coordinate input
// bar (x, y, z, r, a) with their locks.  The state is a plain record copied as
// a whole (the view code saves and restores it around a view change).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "platform/value_records.h"

// The events a tool function receives (its second argument).
enum class ToolEvent : std::int32_t {
    Move = 0,            // the cursor point changed: redraw the rubber band
    ButtonReleased = 1,  // the left mouse button was released in the view
    Point = 2,           // a click in the view or Enter: take the cursor point
    Finish = 3,          // a click on the reference point, or OK: end the construction
    Cancel = 5,          // Esc, right button, Cancel, cancelTool with posting
    Enter = 7,           // Enter accepted the point (scan-label tools only)
    Redraw = 8,          // the view was redrawn: draw the feedback again, unchanged
    Space = 17,          // the space bar was pressed in the view
};

// Input-bar field ids that keyboard input can go to; kNoTypingField means the
// keys go to the view.
inline constexpr std::int32_t kTypingFieldX = 118;
inline constexpr std::int32_t kTypingFieldY = 119;
inline constexpr std::int32_t kTypingFieldZ = 120;
inline constexpr std::int32_t kTypingFieldR = 121;
inline constexpr std::int32_t kTypingFieldA = 122;
inline constexpr std::int32_t kNoTypingField = 48;

// Step of a tool that has not shown its first prompt yet.
inline constexpr std::int32_t kToolNotStarted = -1;

// How many input points the history of a document keeps.
inline constexpr int kInputPointHistorySize = 4;

struct ToolInputState {
    // Palette group of the current tool (100 line tools, 200 arcs, ...; a
    // tool without a group carries its own code); 0 after a reset.
    std::int32_t toolGroup = 0;
    // The active tool code; 0 = none.
    std::int32_t currentTool = 0;
    // -1 not started, 0 first prompt shown, n = that many points or picks taken.
    std::int32_t step = kToolNotStarted;
    // Tool and group at the last cancelTool: temporary tools return to them.
    std::int32_t rememberedTool = 0;
    std::int32_t rememberedGroup = 0;
    // 1 = no construction under way; 0 = points taken, more awaited.
    std::int32_t idle = 1;

    // The last point taken: relative input, the polar read-out and the
    // finish test measure from it.
    Point2D referencePoint;
    // The raw point after the coordinate constraints.
    Point2D constrainedPoint;
    // The cursor point after grid snap and snap search, before the constraints.
    Point2D rawPoint;
    // The point the tools receive with every event.
    Point2D cursorPoint;
    // A direction (dx, dy) the running tool offers for angle continuation.
    Point2D toolDirection;

    // The input-bar values.  x and y are absolute, or relative to the
    // reference point in relative mode; r and a (degrees) are measured from
    // the reference point in polar relative mode, else from the origin.
    double valueX = 0.0;
    double valueY = 0.0;
    double valueZ = 0.0;
    double valueR = 0.0;
    double valueA = 0.0;
    // valueZ at the last cancelTool.
    double rememberedZ = 0.0;

    // 1 = the field's value is fixed and constrains the cursor.
    std::int32_t lockX = 0;
    std::int32_t lockY = 0;
    std::int32_t lockZ = 0;
    std::int32_t lockR = 0;
    std::int32_t lockA = 0;

    std::int32_t relativeMode = 0;       // x, y relative to the reference point
    std::int32_t polarRelativeMode = 0;  // r, a measured from the reference point
    // The polar relative mode last chosen by the user (or by a reset); locks
    // of r and a switch polar relative mode on for a while and restore this.
    std::int32_t rememberedPolarRelativeMode = 0;

    // The Ctrl and Shift keys as the main loop last saw them.
    std::int32_t ctrlDown = 0;
    std::int32_t shiftDown = 0;

    // The input-bar field keyboard input goes to (kTypingField*), or
    // kNoTypingField.
    std::int32_t typingField = kNoTypingField;

    // The feedback block's two words (first changed vertex, and the last) are
    // kept by the document record beside the feedback block itself.

    // 1 = after each point the angle field is locked along toolDirection.
    std::int32_t angleContinuation = 0;
    // Mirror the enabled state of the input bar's OK and Cancel buttons.
    std::uint8_t okEnabled = 0;
    std::uint8_t cancelEnabled = 0;
    // Step of the interrupted tool while a 3D read-out tool runs.
    std::int32_t remembered3DStep = 0;
    // lockZ at the last cancelTool.
    std::int32_t rememberedLockZ = 0;

    // Typed input is exact: no snap, pixel or ground height replaces it.
    // 1 while the cursor point is a typed one and the mouse still stands on
    // the view pixel (typedPointPixelX, typedPointPixelY) it stood on when
    // the point was typed; tracking the mouse there keeps the typed point.
    std::int32_t typedPointHeld = 0;
    std::int32_t typedPointPixelX = 0;
    std::int32_t typedPointPixelY = 0;
    // 1 from the taking over of a typed z until the next point is taken: the
    // cursor's ground height does not replace value z meanwhile.
    std::int32_t typedZHeld = 0;

    // The input point history, newest first: slot 0 follows the reference
    // point of the construction under way; a cancelled construction moves
    // every point one place down, so its last point stays in slot 1 while
    // the next construction takes slot 0. historyCount points are valid.
    Point2D inputPointHistory[kInputPointHistorySize];
    std::int32_t historyCount = 0;
};

// The working records the tools keep between the events of one construction
// (an outline and its rubber band, a rectangle being stretched, the items
// being moved), one set per tool and document: while another document uses
// the same tool, each document's unfinished input stays its own, and the
// records go with their document. A tool names its set by the set's type,
// which must be default-constructible and release what it holds when
// destroyed.
class ToolWorkSets {
public:
    template <class Work>
    Work& get() {
        std::shared_ptr<void>& slot = sets_[std::type_index(typeid(Work))];
        if (!slot) slot = std::make_shared<Work>();
        return *static_cast<Work*>(slot.get());
    }

private:
    std::map<std::type_index, std::shared_ptr<void>> sets_;
};

// The tool input state of the active document; null when no document is open.
ToolInputState* currentToolInputState();

// Puts the point a tool took into slot 0 of the input point history.
void recordInputPoint(ToolInputState& s, Point2D point);
// Moves every stored input point one place down; the oldest falls out and
// slot 0 keeps its point until the next one is taken.
void shiftInputPoints(ToolInputState& s);

// The tool fields of the current document that the frame and the input-bar
// helpers read and write, in the words of the document record: the previous
// tool is the palette group the current tool belongs to, and the angle-entry
// flag is the angle continuation of the running tool.
struct DocumentToolFields {
    int previousTool = 0;
    int currentTool = 0;
    int toolStep = kToolNotStarted;
    int idleFlag = 1;
    int angleEntryFlag = 0;
    int typingField = kNoTypingField;
};

// Copies the current document's tool fields into out; false (out untouched)
// while no document is open.
bool currentDocumentToolFields(DocumentToolFields* out);
// Stores the tool fields into the current document's tool input state; does
// nothing while no document is open.
void setCurrentDocumentToolFields(const DocumentToolFields& fields);
