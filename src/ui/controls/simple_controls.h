#pragma once
// The small controls of the toolkit: the text label (placed by alignment and
// baseline, engraved when disabled, or simply drawn left-aligned and
// vertically centred), the text push button, the progress bar and the spacer.
#include <string>
#include <vector>

#include "ui/controls/draw_surface.h"

class TextWControl : public SurfaceWControl {
public:
    static constexpr int kBaseCapacity = 255;

    // An empty label: hidden, enabled, a 255-byte block, no text.
    TextWControl();
    TextWControl(desktop::HWND window, const RectI& rect, const char* text, bool placed);
    ~TextWControl() override;

    bool setup(desktop::HWND window, const RectI& rect, const char* text, bool placed);
    void setText(const char* text, bool redrawNow);
    void getText(char* buffer, int bufferSize) const;
    void copyTextTo(TextWControl& other) const;
    void setColors(int textCode, int backCode);

    void redraw(bool erase) override { draw(erase); }
    bool click(bool, int, int) override { return enabled != 0; }
    WControl* clone() override;

    void draw(bool erase);
    int capacity() const { return static_cast<int>(text.size()); }

    std::vector<char> text;  // zero-terminated, its size is the capacity
    std::string faceName = "Arial";
    int pointSize = 10;
    int length = 0;
    int alignment = 0;  // 0 left, 1 centred, 2 right
    int style = 0;      // bit 0 bold, bit 1 italic, bit 2 underlined
    desktop::Color textColor = 0, backColor = 0;
    bool hasTextColor = false, hasBackColor = false;
    bool placed = false;
    bool fontDirty = true;
    desktop::HFONT font = nullptr;
    int offsetX = 0, offsetY = 0;

protected:
    void drawLabelText();
    void makeFont();
};

// The framed label: a sunken one-pixel frame around the label.
class FramedTextWControl : public TextWControl {
public:
    using TextWControl::TextWControl;
    void redraw(bool erase) override { drawFramed(erase); }
    void drawFramed(bool erase);
};

class TextButtonWControl : public TextWControl {
public:
    TextButtonWControl(desktop::HWND window, const RectI& rect, const char* text);
    void redraw(bool erase) override;
    bool click(bool doubleClick, int x, int y) override;
    WControl* clone() override { return nullptr; }
    int pressed = 0;
};

class ProgressBarWControl : public SurfaceWControl {
public:
    ProgressBarWControl(desktop::HWND window, const RectI& rect, int mode);
    void redraw(bool erase) override;
    bool click(bool, int, int) override { return false; }
    void setRect(const RectI& r) override {
        rect = r;
        drawn = 0;
        painted = false;
    }
    WControl* clone() override { return nullptr; }

    int low = 0, high = 0, value = 0;
    int mode = 0;   // 2: the bar only grows between erasing redraws
    int drawn = 0;  // length painted last, from the left inner edge
    // Whether the frame and the bar of length drawn are on the screen: a
    // redraw without erasing that would paint them again does nothing.
    // The owner clears it when it shows the bar again.
    bool painted = false;
};

class SpacerWControl : public SurfaceWControl {
public:
    SpacerWControl(desktop::HWND window, const RectI& rect);
    void redraw(bool erase) override;
    bool click(bool, int, int) override { return false; }
    WControl* clone() override { return nullptr; }
};
