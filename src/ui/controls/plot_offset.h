#pragma once
// The plot sheet preview of the plot dialog: a miniature of the paper, the
// printable area inside the margins and the drawing at the plot scale,
// placed at its offset from the printable area's lower-left corner. The user
// drags the drawing with the mouse; the offsets, in whole millimetres toward
// zero, go into the dialog's offset fields. The control draws on the window
// it is given inside the rectangle given (the PLOTOFFSET window and its
// client rectangle: a child window covers what its dialog draws beneath it).
#include <cstdint>

#include "planview/plot/plot_settings.h"
#include "ui/controls/draw_surface.h"

// The plot layout (lengths in millimetres on paper; the drawing's size before
// scaling, which covers width / scale) as the 24 32-bit words it travels in
// between the plot dialog and the preview (doubles low word first).
constexpr int kPlotLayoutWords = 24;
void plotLayoutToWords(const PlotLayout& layout, std::uint32_t words[kPlotLayoutWords]);
PlotLayout plotLayoutFromWords(const std::uint32_t words[kPlotLayoutWords]);

// A rectangle of paper units, y growing upward.
struct PaperRect {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

class PlotOffsetWControl : public SurfaceWControl {
public:
    PlotOffsetWControl(desktop::HWND window, const RectI& rect);

    void redraw(bool erase) override { draw(erase); }
    bool click(bool doubleClick, int x, int y) override { return drag(doubleClick, x, y); }
    WControl* clone() override { return nullptr; }

    void setParams(const std::uint32_t words[kPlotLayoutWords]);
    void getParams(std::uint32_t words[kPlotLayoutWords]) const;
    void setOffset(double x, double y);
    void setOrientation(int orientation);
    void setScale(double scale);
    void showOffsets();

    void draw(bool erase);
    bool drag(bool doubleClick, int x, int y);
    // Recomputes the three areas in pixels from the layout.
    void recompute();

    int xPartner = 0, yPartner = 0, scalePartner = 0, orientationPartner = 0;
    int dialogSlot = -1;
    RectI guideLines{};
    RectI inner{};
    RectI paperPixels{}, drawingPixels{}, printablePixels{};
    PaperRect extent, paper, drawing, printable;
    PlotLayout layout;
    double pixelsPerUnit = 0.0;

private:
    RectI toPixels(const PaperRect& r) const;
    void drawGuides();
    void drawCornerMark(int l, int b);
    bool buttonReleased();
};
