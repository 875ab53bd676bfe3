#pragma once
// The drivers of the six plotter languages. Each routine works on the
// shared plotter state and leaves its command text in the command buffer,
// which the front end writes to the destination after the call. Positions
// and sizes are device millimetres.
#include <string>
#include <vector>

#include "planview/plot/plotter_state.h"

struct PlotDriver {
    void (*begin)(PlotterState& s);
    void (*pen)(PlotterState& s, const PlotPen& pen);
    void (*line)(PlotterState& s, double x1, double y1, double x2, double y2);
    void (*circle)(PlotterState& s, double x, double y, double r);
    void (*text)(PlotterState& s, const PlotTextLine& text);
    void (*end)(PlotterState& s);
};

// The driver of a language; null for the preview.
const PlotDriver* plotDriver(PlotLanguage language);

const PlotDriver& hpglDriver();
const PlotDriver& hpgl2Driver();
const PlotDriver& calcompDriver();
const PlotDriver& bglDriver();
const PlotDriver& dmplDriver();
const PlotDriver& postScriptDriver();

// PostScript draws arcs and curves itself; the curve writes its pieces.
void postScriptArc(PlotterState& s, double x, double y, double r, double startDeg, double endDeg);
void postScriptCurve(PlotterState& s, const std::vector<PlotCurveNode>& deviceNodes);

// printf into the end of a string.
void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The characters of a text line as a plotter may receive them: control
// bytes and the characters in `reserved` become blanks.
std::string plotTextChars(const std::string& chars, const char* reserved);

// CalComp: one record framing the data (empty when the data is empty or
// longer than 245 bytes), and the relative move (dx, dy) of any size.
std::string calcompRecord(const std::string& data);
void calcompMove(std::string& out, std::int64_t dx, std::int64_t dy);
