// HP-GL and HP-GL/2: semicolon-separated ASCII commands in plotter units.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "planview/drawing_primitives.h"
#include "planview/plot/plot_drivers.h"

namespace {

constexpr char kEndOfLabel = 3;
constexpr double kDegToRad = 3.14159265359 / 180.0;

PlotUnitPoint hpglPoint(const PlotterState& s, double x, double y) {
    // The shift is in millimetres, so it is taken off before scaling to plotter units.
    return {plotUnits(s.u * (x - s.sx)), plotUnits(s.u * (y - s.sy))};
}

void hpglBegin(PlotterState& s) {
    s.u = s.settings.unitsPerMm;
    s.commandBuffer = "IN;LT;SP 0;PA 0,0;";
    // Cleared first, as the shared state may still hold the shift of an earlier plot.
    s.sx = s.sy = 0.0;
    if (s.settings.plotOptions & kPlotOriginAtMiddle) {
        // Half the printable width: paper of 420 mm with side margins of 10 mm gives 200, so x =
        // 200 becomes 0 and, with 40 units per mm, x = 0 becomes -8000.
        s.sx = (s.settings.paperWidth - s.settings.marginLeft - s.settings.marginRight) * 0.5;
        s.sy = (s.settings.paperHeight - s.settings.marginBottom - s.settings.marginTop) * 0.5;
    }
}

void hpgl2Begin(PlotterState& s) {
    s.u = s.settings.unitsPerMm;
    // The line, circle and text routines shared with HP-GL subtract this shift, so it must be zero
    // here; the middle-origin option has no effect in this driver.
    s.sx = s.sy = 0.0;
    const PlotSettings& p = s.settings;
    // Assigned directly, because appendFormat would take the percent sign for a conversion.
    s.commandBuffer = "\x1b%-1BBPIN";
    // PS gives the printable area in plotter units: 420 mm less margins of 10 mm each, at 40 units
    // per mm, is 16000.
    appendFormat(s.commandBuffer, "PS%d,%d;NP%d;LA1,4,2,6;SP0;CR 0,255,0,255,0,255;",
                 plotWhole(s.u * (p.paperWidth - p.marginLeft - p.marginRight)),
                 plotWhole(s.u * (p.paperHeight - p.marginBottom - p.marginTop)), p.maxPen);
}

void hpglPen(PlotterState& s, const PlotPen& pen) {
    s.commandBuffer.clear();
    if (pen.pen != s.pen) {
        s.pen = pen.pen;
        appendFormat(s.commandBuffer, "SP %d;", s.settings.physicalPen(pen.pen));
    }
    s.style = pen.style;
    s.width = pen.width;
    // Makes a chained line that follows send PD first.
    s.penDownNeeded = true;
}

void hpgl2Pen(PlotterState& s, const PlotPen& pen) {
    s.commandBuffer.clear();
    const bool raster = (s.settings.plotOptions & kPlotRasterColour) != 0;
    if (pen.pen != s.pen) {
        s.pen = pen.pen;
        if (raster) {
            // In raster mode pen 1 is used throughout and takes the colour of the wanted pen. The
            // index is clamped to the palette's range of 0 to 255.
            const PaletteEntryRGB& c = paletteTable[std::clamp(pen.pen, 0, 255)];
            appendFormat(s.commandBuffer, "SP 1;PC 1,%d,%d,%d;", c.red, c.green, c.blue);
        } else {
            appendFormat(s.commandBuffer, "SP %d;", s.settings.physicalPen(pen.pen));
        }
    }
    // Checked apart from the pen, so a call can send a pen, a width, both or nothing. Without
    // raster colour the width is recorded but not sent.
    if (pen.width != s.width) {
        s.width = pen.width;
        if (raster) appendFormat(s.commandBuffer, "PW %.3f,1;", pen.width);
    }
    s.style = pen.style;
}

void hpglLine(PlotterState& s, double x1, double y1, double x2, double y2) {
    const PlotUnitPoint a = hpglPoint(s, x1, y1);
    const PlotUnitPoint b = hpglPoint(s, x2, y2);
    // Matters just for the two chained cases; a separate line brings its own PU and PD. Both
    // formats must take the same two numbers.
    const char* draw = s.penDownNeeded ? "PD;PA %d,%d;" : "PA %d,%d;";
    s.commandBuffer.clear();
    if (a == s.lastPoint) {
        appendFormat(s.commandBuffer, draw, b.x, b.y);
        s.lastPoint = b;
    } else if (b == s.lastPoint) {
        appendFormat(s.commandBuffer, draw, a.x, a.y);
        s.lastPoint = a;
    } else {
        appendFormat(s.commandBuffer, "PU;PA %d,%d;PD;PA %d,%d;", a.x, a.y, b.x, b.y);
        s.lastPoint = b;
    }
    s.penDownNeeded = false;
}

void hpglCircle(PlotterState& s, double x, double y, double r) {
    const PlotUnitPoint c = hpglPoint(s, x, y);
    s.commandBuffer.clear();
    appendFormat(s.commandBuffer, "PU;PA %d,%d;CI %d,5;", c.x, c.y, plotUnits(s.u * r));
    // The position counts as unknown after a circle, so the next line must not be chained to the
    // point before it.
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = false;
}

void hpglText(PlotterState& s, const PlotTextLine& t) {
    const PlotUnitPoint p = hpglPoint(s, t.x, t.y);
    const double a = t.angle * kDegToRad;
    s.commandBuffer.clear();
    // SI takes centimetres, hence the factor 0.1, and two thirds of the character width: 3 mm wide
    // and 4 mm high gives 0.200,0.400. DI is the direction as cosine and sine, SL the tangent of
    // the slant.
    appendFormat(s.commandBuffer, "SI %.3f,%.3f;DI %.3f,%.3f;SL %.3f;PU;PA %d,%d;LB",
                 t.charWidth * 0.1 * 2.0 / 3.0, t.charHeight * 0.1, std::cos(a), std::sin(a),
                 std::tan(t.slant * kDegToRad), p.x, p.y);
    s.commandBuffer += plotTextChars(t.chars, "");
    // Control bytes in the text have become blanks, so this byte is the one that ends the label.
    s.commandBuffer += kEndOfLabel;
}

void hpglEnd(PlotterState& s) {
    s.commandBuffer.clear();
    appendFormat(s.commandBuffer, "PU;PA %d,%d;SP 0;", plotWhole(-s.sx), plotWhole(-s.sy));
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = false;
}

void hpgl2End(PlotterState& s) {
    s.commandBuffer = "PUSP0PG;";
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = false;
}

}  // namespace

const PlotDriver& hpglDriver() {
    static const PlotDriver d{hpglBegin, hpglPen, hpglLine, hpglCircle, hpglText, hpglEnd};
    return d;
}

const PlotDriver& hpgl2Driver() {
    // Just the set-up, pen and closing commands differ from HP-GL; the other routines are shared
    // and rely on the state that hpgl2Begin sets.
    static const PlotDriver d{hpgl2Begin, hpgl2Pen, hpglLine, hpglCircle, hpglText, hpgl2End};
    return d;
}
