// What the document model asks of the views that show it: switch or redraw
// the current document's view, whether a navigation tool is current, hide the
// scan tools' point read-out, the plan view's repair of erased items, and the
// device and scales that text is measured and drawn with. Each entry is
// filled in at start-up by the file that defines the call it stands for
// (planview/view_switching.cpp, planview/active_view.cpp,
// planview/erase_repair.cpp, planview/drawing_primitives.cpp,
// view3d/point_readout.cpp); unset, a call does nothing or answers a neutral
// value, so the engine runs without a window.
#pragma once

#include "desktop/types.h"

struct ItemHeader;
struct TextDevice;

struct DocumentViewServices {
    void (*switchView)(int mode) = nullptr;
    void (*redrawActiveView)(int flag) = nullptr;
    bool (*isNavigationMode)() = nullptr;
    void (*hidePointReadout3D)() = nullptr;
    // The erase-repair scope of the plan view: opened and closed in pairs,
    // the outermost close draws the noted boxes again.
    void (*openEraseRepair)() = nullptr;
    void (*closeEraseRepair)() = nullptr;
    void (*noteErasedItem)(const ItemHeader* record) = nullptr;
    bool (*deferItemRedraw)(const ItemHeader* record) = nullptr;
    // The device context text is measured and drawn on, and the whole text
    // output (device, scales, mapping, palette).
    desktop::HDC (*drawingDC)() = nullptr;
    TextDevice (*textDevice)() = nullptr;
};
extern DocumentViewServices documentViewServices;

// ---- The services as the engine calls them ----------------------------------------
// Each forwards to documentViewServices and does nothing where it is unset.

// Shows the current document in the view mode (2 the plan view).
void showDocumentView(int mode);
// Redraws the current document's view.
void redrawDocumentView(int flag);
// True while a zoom or pan tool is current; false without a window.
bool navigationToolCurrent();
// Hides the point read-out box of the surface scan tools.
void hideScanReadout();

// Holds the plan view's erase repair open for its lifetime: the boxes of
// items erased meanwhile are drawn again once, when the outermost scope ends.
class ViewRepairScope {
public:
    ViewRepairScope();
    ~ViewRepairScope();
    ViewRepairScope(const ViewRepairScope&) = delete;
    ViewRepairScope& operator=(const ViewRepairScope&) = delete;
};

// Notes the box of an item just erased, for the repair.
void noteItemErased(const ItemHeader* record);
// True when the repair will draw the item again as it is then, so it need
// not be erased and drawn now; false without a window.
bool deferItemRepaint(const ItemHeader* record);

// The device context of the current draw target; null without one. (The
// whole text output forwards as currentTextDevice, text_layout.h.)
desktop::HDC textDrawingDC();
