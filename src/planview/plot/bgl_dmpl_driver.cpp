// BGL and DM-PL: short ASCII commands with whole plotter units, BGL
// separated by blanks, DM-PL by commas. The two differ only in their texts.
#include <algorithm>
#include <cmath>

#include "planview/plot/plot_drivers.h"

namespace {

constexpr double kDegToRad = 3.14159265359 / 180.0;

// The formats are filled in by the shared templates below, so both languages must take the same
// whole numbers in the same order. begin and end are copied as they stand, without formatting.
struct CommandTexts {
    const char* begin;
    const char* pen;
    const char* continuing;  // end point
    const char* backwards;   // start point
    const char* separate;    // start, end
    const char* circle;      // centre, radius
    const char* end;
};

// Each BGL text ends in a blank, which keeps it apart from the command of the next call, as the
// texts follow each other in the output.
constexpr CommandTexts kBgl{"BP 1 0 IN LM 16 DE 2 3 ", "NP %d ",       "DA %d %d ", "DA %d %d ",
                            "MA %d %d DA %d %d ",      "AC %d %d %d ", "EP 1 0 18 "};
constexpr CommandTexts kDmpl{"Z;:HA ECN",       "P %d,",          "D%d,%d,", "D %d,%d,",
                             "U %d,%dD %d,%d,", "U CC %d,%d,%d,", "Z"};

// Lines are chained by comparing these whole units, so ends that differ by less than a unit may
// count as the same point.
PlotUnitPoint unitPoint(const PlotterState& s, double x, double y) {
    return {plotUnits(s.u * x), plotUnits(s.u * y)};
}

// The texts are a template argument, so each language gets plain functions that fit the pointers
// of PlotDriver, without a language field in the state.
template <const CommandTexts& T>
void beginWith(PlotterState& s) {
    // Must be set before a position is converted, since unitPoint scales by it.
    s.u = s.settings.unitsPerMm;
    s.commandBuffer = T.begin;
}

template <const CommandTexts& T>
void penWith(PlotterState& s, const PlotPen& pen) {
    // Emptied even when the pen stays the same; otherwise the front end would send the previous
    // call's command again.
    s.commandBuffer.clear();
    if (pen.pen != s.pen) {
        s.pen = pen.pen;
        // The state keeps the logical pen, which the next call compares, while the plotter gets
        // the physical one.
        appendFormat(s.commandBuffer, T.pen, s.settings.physicalPen(pen.pen));
    }
    // Style and width are just recorded here; no command is sent for them.
    s.style = pen.style;
    s.width = pen.width;
    s.penDownNeeded = true;
}

template <const CommandTexts& T>
void lineWith(PlotterState& s, double x1, double y1, double x2, double y2) {
    const PlotUnitPoint a = unitPoint(s, x1, y1), b = unitPoint(s, x2, y2);
    s.commandBuffer.clear();
    if (a == s.lastPoint) {
        appendFormat(s.commandBuffer, T.continuing, b.x, b.y);
        s.lastPoint = b;
    } else if (b == s.lastPoint) {
        appendFormat(s.commandBuffer, T.backwards, a.x, a.y);
        s.lastPoint = a;
    } else {
        appendFormat(s.commandBuffer, T.separate, a.x, a.y, b.x, b.y);
        s.lastPoint = b;
    }
    s.penDownNeeded = false;
}

template <const CommandTexts& T>
void circleWith(PlotterState& s, double x, double y, double r) {
    const PlotUnitPoint c = unitPoint(s, x, y);
    s.commandBuffer.clear();
    appendFormat(s.commandBuffer, T.circle, c.x, c.y, plotUnits(s.u * r));
    // Forgets the position, so that the next line is not chained to a point from before the
    // circle.
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = false;
}

template <const CommandTexts& T>
void endWith(PlotterState& s) {
    s.commandBuffer = T.end;
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = false;
}

void bglText(PlotterState& s, const PlotTextLine& t) {
    const PlotUnitPoint p = unitPoint(s, t.x, t.y);
    const std::string chars = plotTextChars(t.chars, "");
    const double a = t.angle * kDegToRad;
    // Counted after the replacement of control bytes, so that it agrees with the characters that
    // TX sends.
    const double n = static_cast<double>(chars.size());
    s.commandBuffer.clear();
    appendFormat(s.commandBuffer, "TZ %d %d %d ", plotUnits(s.u * t.charWidth), plotUnits(s.u * t.charHeight),
                 plotWhole(t.slant * 5.555555555555555));
    appendFormat(s.commandBuffer, "MA %d %d ", p.x, p.y);
    appendFormat(s.commandBuffer, "TX %d %s ", static_cast<int>(chars.size()), chars.c_str());
    // The vector spans the whole text along its angle. Five characters 2 mm wide at angle 0, with
    // 40 units per mm, give 2 * 40 * 5 = 400 and 0.
    appendFormat(s.commandBuffer, "TV %d %d ", plotUnits(t.charWidth * std::cos(a) * s.u * n),
                 plotUnits(t.charWidth * std::sin(a) * s.u * n));
}

void dmplText(PlotterState& s, const PlotTextLine& t) {
    constexpr int kMaxSize = 255;
    const PlotUnitPoint p = unitPoint(s, t.x, t.y);
    const double a = t.angle * kDegToRad;
    s.commandBuffer.clear();
    appendFormat(s.commandBuffer, "U %d,%d", p.x, p.y);
    // Both sizes are capped at 255: a height of 50 mm would give 285 or more. The direction is the
    // cosine and sine in ten-thousandths, so 30 degrees gives X8660 and Y5000.
    appendFormat(s.commandBuffer, "S(S%d,W%d,NI,G0,X%d,Y%d)",
                 std::min(plotUnits(t.charHeight * 5.714285714285714), kMaxSize),
                 std::min(plotUnits(t.charWidth * 6.666666666666667), kMaxSize),
                 plotUnits(std::cos(a) * 10000.0), plotUnits(std::sin(a) * 10000.0));
    // '_' ends the label, so a '_' of the text goes as a blank.
    s.commandBuffer += plotTextChars(t.chars, "_");
    s.commandBuffer += '_';
}

}  // namespace

const PlotDriver& bglDriver() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The entries must follow the order of PlotDriver's members.
    static const PlotDriver d{beginWith<kBgl>,  penWith<kBgl>, lineWith<kBgl>,
                              circleWith<kBgl>, bglText,       endWith<kBgl>};
    return d;
}

const PlotDriver& dmplDriver() {
    static const PlotDriver d{beginWith<kDmpl>,  penWith<kDmpl>, lineWith<kDmpl>,
                              circleWith<kDmpl>, dmplText,       endWith<kDmpl>};
    return d;
}
