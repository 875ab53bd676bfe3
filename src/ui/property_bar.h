#pragma once
// The property bar of a document window: a horizontal panel with the view
// mode buttons, zoom and pan, the grid toggles, the layer list, the
// line-style list, the colour button and the earth-balance buttons with
// their read-out. It shows the attributes the current tool gives new items,
// or those the selected items share; what a click on a child does is its
// owner's business (the notification of the panel).
#include "ui/controls/panels.h"

class PopupListWControl;
class PaletteWControl;

// Children of the bar.
enum PropertyBarChild : int {
    kBarViewMode = 101,
    kBarFitInWindow = 105,
    kBarZoomIn = 106,
    kBarZoomOut = 107,
    kBarPan = 108,
    kBarDisplayGrid = 109,
    kBarSnapToGrid = 110,
    kBarLayer = 111,
    kBarLineStyle = 112,
    kBarEarthBalance = 113,
    kBarEarthBalanceText = 114,
    kBarEarthBalanceKeep = 115,
    kBarColour = 116,
    kBarPreviousView = 117,
};

class PropertyBar : public PanelWControl {
public:
    PropertyBar(desktop::HWND window, const RectI& rect) : PanelWControl(window, rect, kHorizontal) {}

    // Brings the layer, line-style and colour children in line with the
    // current document for the tool family: the selection's common values,
    // else the defaults of the family's item kind.
    void refresh(int toolFamily);
    // Refills the layer list with every layer of the current document
    // (removed layers left out), keyed by layer id.
    void fillLayerList();

    void enableLayerList(bool on) { enableOne(kBarLayer, on); }
    void enableLineStyle(bool on) { enableOne(kBarLineStyle, on); }
    void enableColor(bool on) { enableOne(kBarColour, on); }
    // -1 puts the child into the mixed state.
    void setColor(int value, bool redrawNow);
    // -1 and -2 are the mixed state; a value outside the rows keeps the row.
    void setLineStyle(int value);
    void setLayer(int layerId);
    // Latches a grid toggle (109 or 110) on or off and redraws it.
    void setButton(int id, bool on);

    // The id of the child at the point of the bar's window, 0 for none.
    int childAt(int x, int y) const;

    PopupListWControl* layerList() const;
    PopupListWControl* lineStyleList() const;
    PaletteWControl* colourButton() const;

private:
    void enableOne(int id, bool on);
    void showDefaultsOf(int toolFamily);
};

// The bar of the current document (set when its status-bar window makes
// it); null without one.
PropertyBar* currentPropertyBar();

// PropertyBar::refresh with the current document's bar and the current
// tool family; nothing without a bar.
void refreshPropertyBar();

// Sets the value of a grid toggle of the current document's bar (109 show
// grid, 110 snap to grid) and redraws it.
void setPropertyBarButton(int id, bool on);
