#pragma once
// Panels: containers that line their children up in one row or column, clip
// them to their own rectangle, mark a row that does not fit with a jagged
// edge and route a click to the child under the mouse, asking the owner first
// through ChildSurface::notify. The tool palette also remembers which child
// is selected so that the keyboard can step through tools.
#include "ui/controls/draw_surface.h"

class PanelWControl : public WControl, public ChildSurface {
public:
    static constexpr int kHorizontal = 2;

    PanelWControl() = default;
    PanelWControl(desktop::HWND window, const RectI& rect, int orientation) {
        setup(window, rect, orientation);
    }

    void setup(desktop::HWND window, const RectI& rect, int orientation);
    // The panel owns the control from then on; false when it could not be
    // stored (the control is then deleted).
    bool addChild(int kind, int id, const RectI& rect, int extent, WControl* control);
    bool addSpacer(int extent);
    bool visibleArea(RectI& rect);
    bool selectChild(int id, int value, bool notifyOwner);
    void resetChild(int id);
    int childValue(int id) const;
    int stateCount() const;
    int stepSelection(int code);

    virtual void layout();

    void redraw(bool erase) override;
    bool click(bool doubleClick, int x, int y) override;
    void hide(bool erase) override;
    void setRect(const RectI& r) override {
        rect = r;
        layoutDirty = true;
    }
    WControl* clone() override { return nullptr; }
    void redrawChildren(bool) override { redraw(true); }
    void redrawChild(bool erase, int id) override;

    int32_t total = 0;
    int32_t orientation = 0;
    bool layoutDirty = true;
    bool drawOverflowMark = true;
    int32_t currentId = 0;
    int32_t previousId = 0;
    int32_t previousValue = 0;

protected:
    // The first entry whose child lies under the point; with passHidden an
    // enabled invisible child is passed over. -1 for none.
    int entryUnder(int x, int y, bool passHidden) const;
    // A disabled child beeps; otherwise the owner is asked before the click.
    bool ownerAccepts(const ChildEntry& e, bool doubleClick);
    void layoutWith(bool paletteSpacers);
    void drawOverflow(const RectI& area);
    int stepAcross(int direction);
};

class ToolPaletteWControl : public PanelWControl {
public:
    ToolPaletteWControl(desktop::HWND window, const RectI& rect, int orientation) {
        setup(window, rect, orientation);
    }
    void layout() override { layoutWith(true); }
    bool click(bool doubleClick, int x, int y) override;
};
