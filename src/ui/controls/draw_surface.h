#pragma once
// The program's own control toolkit draws with the desktop layer inside
// ordinary child windows. This header holds what every control stands on:
// - DrawSurface: acquires one device context per window with a nesting count
//   (surfaces drawing into the same window at the same time share it through a
//   program-wide cache), selects pens by colour code and puts back whatever
//   the device context held before, clips, fills, draws 3D edges and text,
//   and runs the mouse tracking loops of buttons;
// - Region: an owned region used to save, narrow and restore clipping;
// - WControl: the abstract control (rectangle, state bytes, virtual operations);
// - ChildSurface: the surface of a container with its table of children and
//   the routing of a click to the child under the mouse.
// Drawing treats right and bottom as inside a rectangle (fills cover
// right + 1, bottom + 1); hit tests treat them as outside.
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/gdi.h"
#include "desktop/window.h"

// Colour codes of DrawSurface::selectPen below 0.
inline constexpr int kPenLightGrey = -3;  // -5 too
inline constexpr int kPenBlack = -4;
inline constexpr int kPenDarkGrey = -2;
inline constexpr int kPenWhite = -1;
inline constexpr int kPenSolid = -1;  // selectPen style; any other is dotted
// The rest between two reads of the cursor while a control follows a held
// button.
inline constexpr unsigned kTrackPollMillis = 10;

// Child kinds of a container's table.
enum ChildKind : int32_t {
    kKindEdit = 40,
    kKindText = 41,
    kKindGroup = 42,
    kKindColor = 43,
    kKindBitmapStrip = 45,
    kKindPopupList = 47,
    kKindStateButton = 48,
    kKindTextButton = 49,
    kKindSpacer = 50,
    kKindProgress = 51,
};

// Notification codes of ChildSurface::notify.
enum NotifyCode : int {
    kNotifyBeforeClick = 1,
    kNotifyClickTaken = 2,
    kNotifyBeforeDoubleClick = 3,
    kNotifyDoubleClickTaken = 4,
    kNotifyTrackedOutside = 5,
};

using RectI = desktop::Rect;

class Region {
public:
    explicit Region(desktop::HWND window) : window(window) {}
    ~Region();
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    void setRect(const RectI& rect);
    // Both regions need a handle; with intoNew the result is a new region
    // (owned by the caller), else this one changes. None when a handle is missing.
    Region* intersect(const Region& other, bool intoNew);
    Region* subtract(const Region& other, bool intoNew);
    bool isEmpty() const { return lastResult == desktop::NULLREGION; }

    desktop::HWND window = nullptr;
    desktop::HRGN handle = nullptr;
    int lastResult = 0;
    bool owns = true;

private:
    Region* combine(const Region& other, bool intoNew, int mode);
};

class DrawSurface {
public:
    DrawSurface() = default;
    virtual ~DrawSurface();
    DrawSurface(const DrawSurface&) = delete;
    DrawSurface& operator=(const DrawSurface&) = delete;

    // Called with the cursor at every step of a tracking loop.
    virtual void trackHook(desktop::Point) {}

    void init(desktop::HWND window);
    int beginDraw();
    int endDraw();
    void useDisplayDC();
    void useWindowDC() { drawDC = windowDC; }
    desktop::HDC drawingDC() const { return drawDC; }
    desktop::HDC memoryDC() const { return displayDC; }

    void selectPen(int code, int width, int style);
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void frameRect(int left, int top, int right, int bottom);
    void eraseRect(const RectI& rect);
    void fillRegionWhite(const Region& region);
    void setFillColor(int code) { fillColor = code; }
    void fillSysColor(const RectI& rect);
    void fillPattern(const RectI& rect);
    void setClipRect(int left, int top, int right, int bottom);
    void saveClip(Region& region);
    void restoreClip(const Region* region);
    int textExtent(const char* text, int length);
    void textOut(int x, int y, const char* text, int length);
    void drawText(const char* text, const RectI& rect);

    static void insetRect(RectI& rect, int dx, int dy);
    static bool hitTest(desktop::Point p, const RectI& rect);
    static bool rectInRect(const RectI& inner, const RectI& outer);
    static int16_t clampCoordinate(int value);
    static bool colorOfIndex(int index, desktop::Color* out);

    void cursorPos(desktop::Point* out);
    void clientToScreen(desktop::Point* p, desktop::HWND other = nullptr);
    void screenToClient(desktop::Point* p);
    static void screenRect(RectI* out);
    void getWindowRect(RectI* out);
    void moveWindow(int left, int top, int right, int bottom);
    void capture();
    // Takes a queued release of the left button: true when there was one,
    // otherwise false after resting kTrackPollMillis.
    bool pollMessage();
    bool trackInside(const RectI& rect);
    bool trackAnywhere();

    void loadPaletteResource(int id);
    void realizePalette();
    void releasePalette();

    void drawSunkenEdge(const RectI& r);
    void drawBevel(int l, int t, int r, int b, int style, int pressed, bool enabled);
    void drawFrame3D(int l, int t, int r, int b, bool sunken);
    void drawSunkenBorder(RectI& r, bool draw);
    void drawRaisedBorder(RectI& r);

    desktop::HWND window = nullptr;
    int32_t lockCount = 0;
    desktop::HPALETTE palette = nullptr;
    int32_t fillColor = 0;
    desktop::HDC windowDC = nullptr;
    desktop::HDC drawDC = nullptr;
    desktop::HDC displayDC = nullptr;
    desktop::HGDIOBJ savedPenWindow = nullptr, savedPenDisplay = nullptr;
    desktop::HGDIOBJ savedBrushWindow = nullptr, savedBrushDisplay = nullptr;
    desktop::HBITMAP patternBitmapWindow = nullptr, patternBitmapDisplay = nullptr;
    desktop::HPALETTE savedPaletteWindow = nullptr, savedPaletteDisplay = nullptr;
    bool ownsDC = true;

private:
    void line(int code, std::initializer_list<desktop::Point> points);
    void putBackSaved();
};

// The number of windows whose device context a surface holds as owner (the
// program-wide device-context cache).
int deviceContextCacheCount();

// The bitmap resource with that id, or none when it is missing or bad.
desktop::HBITMAP loadBitmapResource(int id);

class WControl {
public:
    WControl() = default;
    virtual ~WControl() = default;
    WControl(const WControl&) = delete;
    WControl& operator=(const WControl&) = delete;

    virtual void redraw(bool erase) = 0;
    virtual bool click(bool doubleClick, int x, int y) = 0;
    virtual void enable(bool redrawNow);
    virtual void disable(bool redrawNow);
    virtual void hide(bool erase) {
        (void)erase;
        visible = 0;
    }
    virtual void setRect(const RectI& r) { rect = r; }
    virtual WControl* clone() = 0;
    virtual void setGroupState(bool flag) { groupState = flag ? 1 : 0; }
    virtual void highlight(bool redrawNow);
    virtual void unhighlight() { highlighted = 0; }
    virtual void reset(bool) {}
    virtual bool select(int, bool) { return false; }
    // The member group of a group child (a button bar, or the tools of a
    // tool group), which containers read for the child's value; none else.
    virtual const class WGroup* memberGroup() const { return nullptr; }

    RectI rect{};
    uint8_t visible = 1;
    uint8_t enabled = 1;
    uint8_t highlighted = 0;
    uint8_t groupState = 0;
    int32_t trackOutside = 0;
};

// A WControl drawing through its own surface; hiding with erase paints the
// rectangle white as nearly every control does.
class SurfaceWControl : public WControl, public DrawSurface {
public:
    void hide(bool erase) override;
};

// A control that can be a member of a group: the group writes its look
// (selected: 0 raised, 1 pressed, 2 disabled while drawing) directly.
class MemberWControl : public SurfaceWControl {
public:
    int32_t selected = 0;
};

struct ChildEntry {
    int32_t kind = 0;
    int32_t id = 0;
    RectI slotRect{};
    RectI localRect{};
    int32_t extent = 0;
    WControl* control = nullptr;
};

class ChildSurface : public DrawSurface {
public:
    ~ChildSurface() override;

    void init(desktop::HWND window);
    virtual void redrawChildren(bool erase);
    virtual void redrawChild(bool erase, int id);
    // Routes a click to the first child under the point (no visibility test).
    void click(bool doubleClick, int x, int y);
    // The owner's hook; the base accepts everything.
    virtual bool notify(int, int) { return true; }
    // The user put the focus into the edit field with that id; the input bar
    // activates it, other containers ignore it.
    virtual void activateField(int) {}

    // False when the entry could not be stored (the child is then not owned).
    bool addChildEntry(int kind, int id, const RectI& rect, WControl* control);
    WControl* findChild(int id, ChildEntry* out = nullptr) const;
    WControl* entryAt(int index, ChildEntry* out = nullptr) const;
    int indexOf(int id) const;
    int idOf(const WControl* control) const;
    WControl* findEnabledOfKind(int kind, const WControl* except) const;
    WControl* nextChild(int id, ChildEntry* out = nullptr) const;
    void enableChild(int id, bool redrawNow);
    void disableChild(int id, bool redrawNow);
    bool isChildEnabled(int id) const;
    void moveChildren(int dx, int dy);
    void moveChildrenTo(int x, int y);
    void resetChildOffset();
    int entryCount() const { return static_cast<int>(entries.size()); }

    int32_t activeKind = 0;
    WControl* activeChild = nullptr;
    std::vector<ChildEntry> entries;
    int32_t offsetX = 0, offsetY = 0;
    bool ownsChildren = false;

protected:
    ChildEntry* entryOf(int id);
};
