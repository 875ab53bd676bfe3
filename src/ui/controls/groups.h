#pragma once
// Control groups: a row-major grid of member buttons of which exactly one is
// selected (the button bar), and the tool group of the palettes (a face
// button and a pop-up grid of every tool drawn straight on the screen while
// the mouse button is held). GridLayout places equal cells; ScreenSaveBuffer
// keeps the screen under a pop-up.
#include <vector>

#include "ui/controls/picture_controls.h"

class GridLayout : public DrawSurface {
public:
    GridLayout(int count, int columns, int rows, int cellWidth, int cellHeight, int gapX, int gapY, int originX,
               int originY);
    void place(int cellWidth, int cellHeight, int gapX, int gapY, int originX, int originY);
    // False for an index outside 0 .. columns x rows; inUse is index <= count.
    bool cellRect(int index, RectI* out, bool* inUse) const;
    // The cell under the point (a gap counts for the cell before it); true
    // only for a cell in use.
    bool cellAt(int x, int y, int* index) const;

    int count = 0;
    RectI bounds{};
    int originX = 0, originY = 0;
    int columns = 0, rows = 0;
    int cellWidth = 0, cellHeight = 0;
    int gapX = 0, gapY = 0;
    std::vector<RectI> cells;
};

class ScreenSaveBuffer {
public:
    ~ScreenSaveBuffer() { release(); }
    bool save(int left, int top, int right, int bottom);
    void restore(bool discard);
    void release();

    RectI rect{0, 0, 1, 1};
    desktop::HDC memDC = nullptr;
    desktop::HBITMAP bitmap = nullptr;
    desktop::HBITMAP previousBitmap = nullptr;
};

class WGroup : public SurfaceWControl {
public:
    static constexpr int kMaxMembers = 1000000;

    WGroup() = default;
    ~WGroup() override;

    void setup(desktop::HWND window, const RectI& rect, int columns, int cellWidth, int cellHeight);
    // False for no member or one that cannot be stored (then it is deleted).
    bool addMember(MemberWControl* member);
    void selectMember(int index, bool redrawNow);
    int memberAt(int x, int y) const;
    bool trackMember(int x, int y, bool requireHit);
    void layout(bool resize);
    bool hitMember(bool doubleClick, int x, int y);
    void draw(bool erase);

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override { return hitMember(doubleClick, x, y); }
    void setRect(const RectI& r) override {
        rect = r;
        layoutDirty = true;
    }
    WControl* clone() override { return nullptr; }
    const WGroup* memberGroup() const override { return this; }

    int memberCount() const { return static_cast<int>(members.size()); }

    int32_t columns = 1, rows = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t selected = 0, previous = 0;
    std::vector<MemberWControl*> members;
    bool layoutDirty = true;
    RectI bounds{};
    // The most members the group stores.
    int32_t memberLimit = kMaxMembers;

private:
    void setMemberLook(int index, int look, bool redrawNow);
};

class ButtonBarWControl : public WGroup {
public:
    ButtonBarWControl(desktop::HWND window, const RectI& rect, int columns, int cellWidth, int cellHeight) {
        setup(window, rect, columns, cellWidth, cellHeight);
    }
};

class ToolGroupWControl : public SurfaceWControl {
public:
    ToolGroupWControl(desktop::HWND window, const RectI& rect, int columns, int cellWidth, int cellHeight,
                      int facePicture, int facePressedPicture, int faceDisabledPicture);

    void redraw(bool erase) override;
    bool click(bool, int, int) override { return false; }
    void enable(bool redrawNow) override;
    void disable(bool redrawNow) override;
    void setRect(const RectI& r) override;
    WControl* clone() override { return nullptr; }
    void reset(bool redrawNow) override;
    bool select(int index, bool redrawNow) override;
    const WGroup* memberGroup() const override { return &group; }

    bool addTool(StateButtonWControl* tool);
    void placePopup();
    bool choose(bool doubleClick, int x, int y);
    int toolCount() const { return group.memberCount(); }

    WGroup group;
    StateButtonWControl face;

private:
    void showSelectedOnFace();
};

// The tool group of the tool palettes: it draws its face whatever its visible
// byte and opens the pop-up on a click.
class PaletteToolGroupWControl : public ToolGroupWControl {
public:
    using ToolGroupWControl::ToolGroupWControl;
    void redraw(bool erase) override { face.redraw(erase); }
    bool click(bool doubleClick, int x, int y) override { return choose(doubleClick, x, y); }
};
