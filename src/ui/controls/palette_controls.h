#pragma once
// Colour buttons: a swatch of the current colour in a raised frame; pressing
// it opens a grid of the program palette's colours next to it, drawn straight
// on the screen, and the colour under the cursor is taken while the button is
// held. The colour control of dialogs also shows the colour's number in a
// partner edit field and draws a colour bar.
#include "ui/controls/groups.h"

class PaletteWControl : public SurfaceWControl {
public:
    PaletteWControl(desktop::HWND window, const RectI& rect, const RectI& swatch, int columns, int rows,
                    int cellWidth, int cellHeight, int colourCount, int paletteId);

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override { return pick(doubleClick, x, y); }
    void setRect(const RectI& r) override;
    WControl* clone() override { return nullptr; }
    // Called after each change of colour while picking.
    virtual void colourChanged() {}

    virtual void draw(bool erase);
    bool pick(bool doubleClick, int x, int y);
    // Places the pop-up in screen coordinates (stored in popup).
    void placePopup();

    int32_t extraWidth = 0;
    RectI swatch{};
    int32_t colour = 1;
    int32_t columns = 0, rows = 0;
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t colourCount = 0;
    GridLayout grid;
    int32_t placement = 0;
    int32_t margin = 3;
    RectI popup{};
    RectI swatchSpec{};
    ScreenSaveBuffer popupImage;
    ScreenSaveBuffer underPopup;
    bool popupOpen = false;

private:
    void drawCell(int index);
    void markCell(int index);
};

class ColorWControl : public PaletteWControl {
public:
    ColorWControl(desktop::HWND window, const RectI& outerRect, const RectI& rect, const RectI& swatch,
                  int columns, int rows, int cellWidth, int cellHeight, int colourCount, int paletteId,
                  int partnerId);
    void draw(bool erase) override;

    int32_t partnerId = 0;
};
