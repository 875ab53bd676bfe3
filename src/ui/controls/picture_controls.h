#pragma once
// Controls that show pictures: one bitmap copied centred (never stretched)
// into a rectangle its owner gives, a strip of pictures showing the current
// one, and the state button, the picture button of the whole toolkit.
#include <vector>

#include "ui/controls/draw_surface.h"

class BitmapWControl : public SurfaceWControl {
public:
    BitmapWControl(desktop::HWND window, int bitmapId);
    ~BitmapWControl() override;

    void redraw(bool) override {}
    bool click(bool, int, int) override { return false; }
    WControl* clone() override;
    // Copies the picture centred into the rectangle, fitted when it is larger
    // (the fitted place only: the copy keeps the picture's own size).
    void draw(int left, int top, int right, int bottom, bool popup, std::uint32_t rasterOp);

    bool loadFailed = false;
    RectI source{0, 0, 1, 1};
    desktop::HDC memDC = nullptr;
    desktop::HBITMAP bitmap = nullptr;
    desktop::HBITMAP previousBitmap = nullptr;
    bool shared = false;

private:
    BitmapWControl() = default;
};

class BitmapStripWControl : public SurfaceWControl {
public:
    static constexpr int kMaxPictures = 1000000;

    BitmapStripWControl(desktop::HWND window, const RectI& rect);
    ~BitmapStripWControl() override;

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override;
    WControl* clone() override;
    void setGroupState(bool flag) override { groupState = flag ? 1 : 0; }
    void reset(bool redrawNow) override;
    bool select(int index, bool redrawNow) override;

    // Rectangle, visible, enabled, no pictures, the window bound, source copy.
    void setup(desktop::HWND window, const RectI& rect);
    bool addBitmap(int bitmapId);
    int currentIndex() const { return current; }
    void draw(bool erase);

    std::uint32_t rasterOp = 0;
    int current = 0;
    int count = 0;
    std::vector<BitmapWControl*> pictures;
    bool shared = false;
};

struct ButtonState {
    int32_t normalIndex = 0, pressedIndex = 0, disabledIndex = 0;
    int32_t normalId = 0, pressedId = 0, disabledId = 0;
};

class StateButtonWControl : public MemberWControl {
public:
    static constexpr int kCycling = 1;

    StateButtonWControl();
    static StateButtonWControl* create(desktop::HWND window, const RectI& rect, int mode);
    void init(desktop::HWND window, const RectI& rect, int mode);

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override { return track(doubleClick, x, y); }
    void setRect(const RectI& r) override;
    WControl* clone() override { return nullptr; }
    void setGroupState(bool flag) override;
    void reset(bool redrawNow) override;
    bool select(int index, bool redrawNow) override;

    bool addState(int normalId, int pressedId, int disabledId);
    bool addStateLike(int index, const StateButtonWControl* other);
    int setState(int index, bool redrawNow);
    int state() const { return current; }
    void draw(bool erase);
    bool track(bool doubleClick, int x, int y);

    uint8_t framed = 1;
    int32_t current = 0;
    int32_t stateCount = 0;
    int32_t pictureCount = 0;
    std::vector<ButtonState> states;
    BitmapStripWControl strip;
    int32_t mode = 0;

private:
    bool loadPicture(int id, int32_t& index);
};
