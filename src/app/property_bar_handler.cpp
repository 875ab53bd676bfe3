/*
 * Builds the row of controls in a document's status-bar window and turns clicks on them into
 * commands or changed settings. createDocumentControls creates the bar, adds its children and
 * stores it in the document's record; from then on a click arrives through notify at
 * PropertyBarHandler, which finds the current bar again and dispatches on the child id. View and
 * grid buttons become menu commands, whereas the layer, line-style and colour controls are read
 * back and passed to applyPropertyBarValues. There a negative number means "leave this setting
 * alone", so one function serves all three controls.
 */
#include "app/property_bar_handler.h"

#include <memory>
#include <vector>

#include "app/commands.h"
#include "app/document_bars.h"
#include "app/document_windows.h"
#include "app/tool_palette.h"
#include "database/document_record.h"
#include "database/item_defaults.h"
#include "database/layer_switches.h"
#include "database/selection_queries.h"
#include "desktop/controls.h"
#include "desktop/window.h"
#include "editing/selection_apply.h"
#include "geometry/element_ref.h"
#include "planview/view_navigation.h"
#include "terrain/earth_balance.h"
#include "tools/input_routing.h"
#include "tools/input_wcontrol.h"
#include "tools/tool_input.h"
#include "ui/controls/groups.h"
#include "ui/controls/palette_controls.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/simple_controls.h"

namespace dt = desktop;

namespace {

constexpr int kBarHeight = 16;
constexpr int kSpacer = 5;
constexpr int kViewModeMenu = 500;
constexpr int kSettingsMenu = 400;
constexpr int kLineStyleMenu = 1000;
constexpr int kColourPalette = 128;
constexpr int kColourCount = 99;

// The bar's answer to its children goes to the program's handler.
class DocumentPropertyBar : public PropertyBar {
public:
    using PropertyBar::PropertyBar;
    // Only the two "taken" codes are passed on, translated into the handler's event kinds. Other
    // codes are dropped, and the answer is true in either case.
    bool notify(int id, int code) override {
        if (code == kNotifyClickTaken || code == kNotifyDoubleClickTaken)
            PropertyBarHandler(id, code == kNotifyClickTaken ? kBarClicked : kBarDoubleClicked);
        return true;
    }
};

// One child of the bar, left to right: its kind, id, extent and what it
// shows; a spacer follows when `spaced` is set.
struct ButtonSpec {
    int id;
    int extent;
    int normal;
    // 0 in the rows that give no picture for the disabled state; addButton hands it to addState
    // unchanged.
    int disabled;
    bool latches;  // the grid toggles keep their pressed look
};

constexpr ButtonSpec kViewButtons[] = {
    {kBarFitInWindow, 23, 10005, 0, false},  {kBarZoomIn, 23, 10006, 0, false},
    {kBarZoomOut, 23, 10007, 0, false},      {kBarPan, 23, 10008, 0, false},
    {kBarPreviousView, 23, 10011, 0, false},
};
constexpr ButtonSpec kGridButtons[] = {
    {kBarDisplayGrid, 24, 10109, 0, true},
    {kBarSnapToGrid, 24, 10010, 0, true},
};
constexpr ButtonSpec kEarthBalanceButton{kBarEarthBalance, 31, 20000, 20002, false};
constexpr ButtonSpec kEarthBalanceKeepButton{kBarEarthBalanceKeep, 36, 20001, 20003, false};
// The earth-balance read-out holds the net, its side and the cut and fill
// (" +256 cu m fill (cut 1,720, fill 1,976)" at 8 points), while the bar
// still leaves the keep button clear of the scroll bar in a window of the
// default size.
constexpr int kReadOutWidth = 181;

// Rectangles handed to the controls are one less than the extent on the right: an extent of 23
// gives right = 22. The extent itself is passed to addChild separately, so both must come from the
// same number.
RectI childRect(int extent) { return {0, 0, extent - 1, kBarHeight}; }

void addButton(PropertyBar* bar, dt::HWND window, const ButtonSpec& b) {
    // Latching is chosen by leaving the flag out: the grid toggles are created with flags 0, the
    // other buttons of the tables with kCycling.
    StateButtonWControl* button = StateButtonWControl::create(window, childRect(b.extent),
                                                              b.latches ? 0 : StateButtonWControl::kCycling);
    button->addState(b.normal, 0, b.disabled);
    button->setState(1, false);
    button->trackOutside = 1;
    bar->addChild(kKindStateButton, b.id, childRect(b.extent), b.extent, button);
}

// Four member buttons of 23 make up the group's width of 92, while the bar is given an extent of
// 96 for it. The pictures 10001 to 10004 are added in the order of the values 1 to 4 that
// runViewMode expects, so reordering them would make a button start the wrong view.
void addViewModeBar(PropertyBar* bar, dt::HWND window) {
    auto* modes = new ButtonBarWControl(window, {0, 0, 92, kBarHeight}, 4, 23, kBarHeight);
    for (int picture = 10001; picture <= 10004; ++picture) {
        StateButtonWControl* b = StateButtonWControl::create(window, {0, 0, 22, kBarHeight - 1}, 0);
        b->addState(picture, 0, 0);
        b->setState(1, false);
        modes->addMember(b);
    }
    bar->addChild(kKindGroup, kBarViewMode, {0, 0, 92, kBarHeight}, 96, modes);
}

void addPopupList(PropertyBar* bar, dt::HWND window, int id) {
    auto* list = new PopupListWControl(window, childRect(81));
    // Only the line-style list gets its rows here. The layer list stays empty until fillLayerList
    // runs, because the layers belong to the document.
    if (id == kBarLineStyle) list->fillFromMenu(kLineStyleMenu);
    bar->addChild(kKindPopupList, id, childRect(81), 81, list);
}

// The order of the calls is the order on the bar. The extents add up to 686 and the nine spacers
// of 5 to 45, so the children ask for 731 in all; widening one child pushes everything after it to
// the right.
void addChildren(PropertyBar* bar, dt::HWND window) {
    addViewModeBar(bar, window);
    bar->addSpacer(kSpacer);
    for (const ButtonSpec& b : kViewButtons) addButton(bar, window, b);
    bar->addSpacer(kSpacer);
    for (const ButtonSpec& b : kGridButtons) addButton(bar, window, b);
    bar->addSpacer(kSpacer);
    addPopupList(bar, window, kBarLayer);
    bar->addSpacer(kSpacer);
    addPopupList(bar, window, kBarLineStyle);
    bar->addSpacer(kSpacer);
    bar->addChild(kKindColor, kBarColour, childRect(17), 17,
                  new PaletteWControl(window, childRect(17), {3, 3, 13, 13}, 10, 10, 12, 12, kColourCount,
                                      kColourPalette));
    bar->addSpacer(kSpacer);
    addButton(bar, window, kEarthBalanceButton);
    bar->addSpacer(kSpacer);
    auto* readOut = new FramedTextWControl(window, childRect(kReadOutWidth), "", true);
    readOut->pointSize = 8;
    bar->addChild(kKindText, kBarEarthBalanceText, childRect(kReadOutWidth), kReadOutWidth, readOut);
    bar->addSpacer(kSpacer);
    addButton(bar, window, kEarthBalanceKeepButton);
    bar->addSpacer(kSpacer);
    // Both buttons are addressed by child id, so they can be disabled only after addButton has
    // added them.
    bar->disableChild(kBarEarthBalance, false);
    bar->disableChild(kBarEarthBalanceKeep, false);
}

dt::HWND makeScrollBar(dt::HWND parent, std::uint32_t direction) {
    // The control starts as a 10 x 10 square at -100, -100, outside the visible client area, until
    // it is given its real place.
    dt::HWND bar = dt::CreateWindow("SCROLLBAR", "", dt::WS_CHILD | dt::WS_VISIBLE | direction, -100, -100, 10,
                                    10, parent, nullptr, nullptr, nullptr);
    if (bar) {
        // The range has to be set before the position, since a scroll bar limits the position to
        // its current range. Only the second call redraws, so the bar is painted once with both
        // values.
        dt::SetScrollRange(bar, dt::SB_CTL, 0, kViewScrollRange, false);
        dt::SetScrollPos(bar, dt::SB_CTL, kViewScrollStart, true);
    }
    return bar;
}

// The chosen row's layer id (-1 when the list is mixed or missing).
int chosenLayer(const PropertyBar& bar) {
    const PopupListWControl* list = bar.layerList();
    return list ? list->chosenValue() : -1;
}

// The chosen line style (0-based), -2 for a disabled or mixed list.
int chosenLineStyle(const PropertyBar& bar) {
    const PopupListWControl* list = bar.lineStyleList();
    if (!list || !list->enabled || list->highlighted) return -2;
    // Rows count from 1, so the first row gives style 0. With no row selected (0) the result is
    // -1, which applyPropertyBarValues ignores just like the -2 above.
    return list->selectedRow - 1;
}

int chosenColour(const PropertyBar& bar) {
    const PaletteWControl* c = bar.colourButton();
    return c ? c->colour : 0;
}

// The view mode button bar's value: 1 plan, 2 3D mesh, 3 3D contour, 4 3D
// shading; 0 while the group is disabled.
int viewModeValue(const PropertyBar& bar) {
    const WControl* c = bar.findChild(kBarViewMode);
    if (!c || !c->enabled) return 0;
    return bar.childValue(kBarViewMode);
}

void runViewMode(int value) {
    // The values 1 to 4 become the menu items 10 to 13. The 0 of a disabled group falls outside
    // the range and runs nothing.
    if (value >= 1 && value <= 4) DispatchMenuCommand(kViewModeMenu, 9 + value);
}

// The default record of the kind with the given fields of its property
// block changed, stored back as the kind's defaults.
void changeDefaults(int kind, int lineStyle, int pen, int layer) {
    auto apply = [&](ItemHeader* record) {
        PropertyBlock* p = getItemPropPtr(record);
        if (!p) return;
        if (layer >= 0) p->layerId = layer;
        if (pen >= 0) setBarColour(*record, *p, pen);
        if (lineStyle >= 0) p->lineStyle = lineStyle;
        setDefaultsFromItem(record);
    };
    if (kind == Kind::Hotspot) {
        // Hotspots are points with their own default record.
        PointItem hotspot;
        initItemFromDefaults(Kind::Hotspot, &hotspot.header, false);
        apply(&hotspot.header);
        return;
    }
    ElementRef record;
    if (record.createOfKind(kind) && record.held()) apply(record.held());
}

}  // namespace

// The index is the tool family and the entry the item kind, for example family 2 gives 30. Several
// families may share a kind: 13 and 14 both give 24, 17 and 18 both give 5, so changing the
// defaults through one changes them for the other. A new family needs its entry at exactly its own
// index, and the array size and the range check must grow with it.
int itemKindOfFamily(int family) {
    static constexpr int kKinds[24] = {
        0, 0, 30, 17, 1, 28, 0, 0, 25, 26, 22, 23, 34, 24, 24, 2, 9, 5, 5, 11, 27, 6, 14, 15,
    };
    return family >= 0 && family <= 23 ? kKinds[family] : 0;
}

PropertyBar* createDocumentControls(dt::HWND statusBar) {
    // The status bar is a child of the document window, and the document is found through that
    // parent. deletePropertyBar goes the same way, so the bar's window must keep this parent.
    dt::HWND documentWindow = dt::GetParent(statusBar);
    OpenDocument* doc = documentOfWindow(documentWindow);
    if (!doc || !doc->record) return nullptr;
    dt::Rect client{};
    // The bar takes its width from the active document window when there is one, and only
    // otherwise from the window it belongs to.
    dt::GetClientRect(activeDocumentWindow ? activeDocumentWindow : documentWindow, &client);
    auto* bar = new DocumentPropertyBar(statusBar, {1, 1, client.right - client.left, kBarHeight});
    addChildren(bar, statusBar);
    // Its lists are filled once the document has its layers and defaults.
    doc->record->propertyBar = bar;
    doc->verticalBar = makeScrollBar(documentWindow, dt::SBS_VERT);
    doc->horizontalBar = makeScrollBar(documentWindow, dt::SBS_HORZ);
    return bar;
}

int propertyBarWidth(PropertyBar* bar) {
    if (!bar) return 0;
    // The total is read only after a fresh layout, so it reflects the children as they are now.
    bar->layout();
    return bar->total;
}

void showPropertyBar(PropertyBar* bar, bool show) {
    if (!bar) return;
    if (!show) {
        bar->hide(false);
        return;
    }
    bar->visible = 1;
    bar->redraw(true);
}

void deletePropertyBar(PropertyBar* bar) {
    if (!bar) return;
    OpenDocument* doc = documentOfWindow(dt::GetParent(bar->window));
    // The record's pointer is cleared only if it still names this bar, so a different bar stored
    // there in the meantime is kept. This happens before the delete because the document is found
    // through bar->window.
    if (doc && doc->record && doc->record->propertyBar == bar) doc->record->propertyBar = nullptr;
    delete bar;
}

void relistPropertyBarLayers(PropertyBar* bar) {
    if (!bar) return;
    // The rows must be listed first, since refresh then shows the tool family's values in the new
    // list.
    bar->fillLayerList();
    bar->refresh(currentToolFamily());
}

// Takes one of three routes: a view other than the plan accepts just the pen, a selection gets the
// values as one change, and with nothing selected they go to the paper colour or to the defaults
// of the tool's item kind.
void applyPropertyBarValues(int lineStyle, int pen, int layer) {
    DocumentRecord* doc = currentDocument;
    if (!doc) return;
    if (doc->viewKind != kPlanView) {
        if (pen >= 0) set3DPaperColour(pen);
        return;
    }
    if (selectedItemCount() > 0) {
        // A hidden or locked layer is shown or unlocked on the user's word
        // before the operation begins: its Undo gives the switches back.
        const std::vector<LayerSwitch> switches = takeLayerSwitches();
        CommonSettings change;
        // When the check refuses the layer, just the layer is left out of the change; a colour or
        // line style passed along is still applied.
        if (layer >= 0 && checkLayerBeforePlacing(layer, 1)) {
            change.layerEqual = true;
            change.layer = layer;
        }
        if (pen >= 0) {
            change.colourEqual = true;
            change.colour = pen;
        }
        if (lineStyle >= 0) {
            change.lineStyleEqual = true;
            change.lineStyle = lineStyle;
        }
        // Only fields whose Equal flag was set above are meant to change, so the items keep their
        // differing values elsewhere.
        applyCommonSettingsToSelection(change);
        keepLayerSwitchesForUndo(switches);
        return;
    }
    postEvent(kRouteCancel);
    const int family = currentToolFamily();
    // Family 1 has no item kind, so its pen sets the plan's paper colour, and a layer or line
    // style has no effect there.
    if (family == 1) {
        if (pen >= 0) setPlanPaperColour(pen);
        return;
    }
    if (const int kind = itemKindOfFamily(family)) changeDefaults(kind, lineStyle, pen, layer);
}

int PropertyBarHandler(int childId, int eventKind) {
    PropertyBar* bar = currentPropertyBar();
    // A double click has a meaning only for the two zoom buttons. It is handled before the bar is
    // checked, so it works without a current bar.
    if (eventKind == kBarDoubleClicked) {
        if (childId == kBarZoomIn) zoomInCommand(true);
        if (childId == kBarZoomOut) zoomOutCommand(true);
        return 1;
    }
    if (eventKind != kBarClicked || !bar) return 1;
    switch (childId) {
    case kBarViewMode:
        runViewMode(viewModeValue(*bar));
        break;
    case kBarFitInWindow:
        DispatchMenuCommand(kViewModeMenu, 7);
        break;
    case kBarZoomIn:
        DispatchMenuCommand(kViewModeMenu, 3);
        break;
    case kBarZoomOut:
        DispatchMenuCommand(kViewModeMenu, 4);
        break;
    case kBarPan:
        DispatchMenuCommand(kViewModeMenu, 5);
        break;
    case kBarPreviousView:
        DispatchMenuCommand(kViewModeMenu, 6);
        break;
    case kBarDisplayGrid:
        DispatchMenuCommand(kSettingsMenu, 6);
        break;
    case kBarSnapToGrid:
        DispatchMenuCommand(kSettingsMenu, 7);
        break;
    case kBarLayer:
        applyPropertyBarValues(-1, -1, chosenLayer(*bar));
        // The bar is looked up again after the change instead of reusing the earlier pointer. The
        // refresh makes the list show the values in force, also when the chosen layer was refused.
        if (PropertyBar* again = currentPropertyBar()) again->refresh(currentToolFamily());
        break;
    case kBarLineStyle:
        applyPropertyBarValues(chosenLineStyle(*bar), -1, -1);
        break;
    case kBarColour:
        applyPropertyBarValues(-1, chosenColour(*bar), -1);
        break;
    case kBarEarthBalance:
        updateEarthBalance(false);
        break;
    case kBarEarthBalanceKeep:
        updateEarthBalance(true);
        break;
    default:
        break;
    }
    return 1;
}

void forwardInputBarMouseEvent(int x, int y, bool doubleClick) {
    if (inputControl) inputControl->click(doubleClick, x, y);
}
