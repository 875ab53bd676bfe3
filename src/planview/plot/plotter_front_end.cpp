/*
 * Takes plot primitives in world units, converts them to paper millimetres and passes them to the
 * driver of the chosen plotter language or to the preview window. A plot runs from plotterBegin or
 * plotterBeginInto through the drawing calls to plotterEnd, with everything in between kept in the
 * single PlotterState. Drivers leave their text in the command buffer, which plotterWriteBuffer
 * sends to the open destination. The first write error sticks in writeStatus and comes out as the
 * result of plotterEnd. plotterLine differs from the other drawing calls in that it expects device
 * coordinates.
 */
#include "planview/plot/plotter_front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/app_services.h"
#include "app/preferences.h"
#include "database/document_record.h"
#include "database/window_selection.h"
#include "planview/plot/plot_destinations.h"
#include "planview/plot/plot_drivers.h"

namespace {

constexpr double kDegToRad = 3.14159265359 / 180.0;
// Radius (mm) below which an arc is one dot at its centre.
constexpr double kDotRadius = 0.00025;
// 360 / pi: turns the half chord angle (radians) into the chord's degrees.
constexpr double kChordDegrees = 114.59155902579235;
constexpr int kFewestArcSegments = 6;
constexpr int kMostArcSegments = 96;

// NaN and infinite values are dropped before they reach a driver, where they could not be written
// as plotter coordinates.
bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// f is world units per millimetre of paper. At 1 : 500 f is 0.5, so x = 110 with origin 100 and
// offset 5 lands at 10 / 0.5 + 5 = 25 mm.
double deviceX(const PlotterState& s, double x) { return (x - s.ox) / s.f + s.dx; }
double deviceY(const PlotterState& s, double y) { return (y - s.oy) / s.f + s.dy; }

bool previewing(const PlotterState& s) { return s.language == PlotLanguage::Preview; }

// plotDriver returns null for the preview, so callers have to rule out previewing before they come
// here.
const PlotDriver& driver(const PlotterState& s) { return *plotDriver(s.language); }

// The driver's text goes to the destination after every call.
template <class Call>
void driverCall(Call&& call) {
    PlotterState& s = plotterState();
    call(s, driver(s));
    plotterWriteBuffer();
}

// Arc pieces from start counter-clockwise to end, device coordinates.
void arcSegments(double x, double y, double r, double startDeg, double endDeg) {
    // Also takes zero and negative radii. Below this limit the acos in plotArcSegments has no
    // value, so the test has to come first.
    if (r <= kDotRadius) {
        plotterLine(x, y, x, y);
        return;
    }
    double sweep = endDeg - startDeg;
    // An arc across 0 degrees gets a full turn added: 350 to 10 gives -340 + 360 = 20.
    if (endDeg < startDeg) sweep += 360.0;
    const int n = plotArcSegments(sweep, r);
    const double step = sweep / n;
    const auto at = [&](double deg, double& px, double& py) {
        px = x + r * std::cos(deg * kDegToRad);
        py = y + r * std::sin(deg * kDegToRad);
    };
    double a = startDeg, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    at(a, x0, y0);
    for (int k = 0; k < n - 1; ++k) {
        a += step;
        at(a, x1, y1);
        plotterLine(x0, y0, x1, y1);
        x0 = x1;
        y0 = y1;
    }
    // The last piece goes to endDeg itself instead of the summed angle, so rounding in the steps
    // cannot leave a gap at the end.
    at(endDeg, x1, y1);
    plotterLine(x0, y0, x1, y1);
}

// Steps of a curve node by its chord: 6 to 96.
int curveSteps(double chord) { return static_cast<int>(std::clamp(std::trunc(chord), 6.0, 96.0)); }

// Resets what a plot depends on and lets the driver (or the preview) begin.
void beginState(PlotterState& s, double scale, double dx, double dy, bool intoOpenFile) {
    // Settings are read afresh for each plot; changes made to the preferences while it runs do not
    // reach it.
    s.settings = readPlotSettings(preferences);
    // World metres per paper millimetre. Coordinates are divided by it, so the scale must not be
    // zero.
    s.f = scale * 0.001;
    s.cancelled = false;
    s.writeStatus = 0;
    s.dx = dx;
    s.dy = dy;
    // In a plan view the lower-left corner of the drawing's extent becomes the origin that deviceX
    // and deviceY subtract.
    if (currentDocument && currentDocument->viewKind == kPlanView) {
        Point3D lo{}, hi{};
        getItemsExtent(lo, hi, 1, 0, 0);
        s.ox = lo.x;
        s.oy = lo.y;
    }
    // Position, pen, style and width are set to "none", so nothing left from the previous plot can
    // pass for the current state.
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = true;
    s.pen = -1;
    s.style = -1;
    s.width = -1.0;
    s.sx = s.sy = 0.0;
    s.commandBuffer.clear();
    char title[260] = {};
    currentDocumentTitle(title, sizeof title);
    s.title = title;
    s.sink.reset();
    s.preview = nullptr;
    // A plot into a sink supplied by the caller uses the real driver even if the preview is the
    // chosen destination.
    if (!intoOpenFile && s.settings.plotDestination == static_cast<int>(PlotDestination::Preview)) {
        // The preview fits the drawing to its window itself, so it gets plain world units from the
        // lower-left corner.
        s.f = 1.0;
        s.dx = s.dy = 0.0;
        s.language = PlotLanguage::Preview;
    } else {
        s.language = static_cast<PlotLanguage>(s.settings.plotLanguage);
        // No sink is open yet; what the driver writes here waits in the command buffer until the
        // begin functions have opened one and call plotterWriteBuffer.
        driver(s).begin(s);
    }
    // PostScript keeps its line structure on a port too.
    s.newlineAfterCommand = true;
}

PlotBegin beginResult(PlotterState& s) {
    // Cancelling is tested first, so it is reported as such whatever the write status says.
    if (s.cancelled) return PlotBegin::Cancelled;
    if (s.writeStatus == 0) return PlotBegin::Ready;
    // The destination was opened but its first write failed: it is not
    // kept taken by a plot that does not go on.
    if (s.sink) s.sink->close();
    s.sink.reset();
    return PlotBegin::Failed;
}

}  // namespace

PlotterState& plotterState() {
    static PlotterState state;
    return state;
}

std::int32_t plotWhole(double v) {
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // NaN is the one value unequal to itself; clamp would let it through to the cast.
    if (!(v == v)) return 0;
    // Limits before converting, since casting a double outside the integer range is undefined. 2.9
    // gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), lo, hi));
}

std::int32_t plotUnits(double v) { return plotWhole(v + 0.5); }

void appendFormat(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so longer output is cut to the
    // 1023 characters really in the buffer; on an error nothing is appended.
    if (n > 0) out.append(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

std::string plotTextChars(const std::string& chars, const char* reserved) {
    std::string out = chars;
    for (char& c : out) {
        // As unsigned, bytes from 128 up stay above 32 and are kept; as a signed char they would
        // be negative and turn into blanks.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127 || std::strchr(reserved, c)) c = ' ';
    }
    return out;
}

const PlotDriver* plotDriver(PlotLanguage language) {
    switch (language) {
    case PlotLanguage::Hpgl:
        return &hpglDriver();
    case PlotLanguage::Hpgl2:
        return &hpgl2Driver();
    case PlotLanguage::CalComp:
        return &calcompDriver();
    case PlotLanguage::Bgl:
        return &bglDriver();
    case PlotLanguage::Dmpl:
        return &dmplDriver();
    case PlotLanguage::PostScript:
        return &postScriptDriver();
    case PlotLanguage::Preview:
        break;
    }
    return nullptr;
}

void plotterWriteBuffer() {
    PlotterState& s = plotterState();
    // After a failed write nothing more is sent, and without a sink the text stays in the buffer.
    if (s.commandBuffer.empty() || s.writeStatus != 0 || !s.sink) return;
    if (s.newlineAfterCommand) s.commandBuffer += '\n';
    s.writeStatus = s.sink->write(s.commandBuffer.data(), s.commandBuffer.size());
}

int plotArcSegments(double sweepDeg, double r) {
    // The angle of a chord that strays at most 0.0005 mm from the arc. For r = 0.1 it is about
    // 11.46 degrees, so a full circle gives 31.4 + 1.5, cut to 32 pieces; for r = 10 it would take
    // over 300 and is held at 96.
    const double chordDeg = std::acos(1.0 - 0.0005 / r) * kChordDegrees;
    const double n = std::trunc(sweepDeg / chordDeg + 1.5);
    if (!(n == n)) return kMostArcSegments;
    return static_cast<int>(std::clamp(n, double{kFewestArcSegments}, double{kMostArcSegments}));
}

PlotBegin plotterBegin(double scale, double dx, double dy) {
    PlotterState& s = plotterState();
    // Has to run before the destination is opened, because it reads the settings and clears the
    // sink, status and cancel flag that the opening fills in.
    beginState(s, scale, dx, dy, false);
    switch (static_cast<PlotDestination>(s.settings.plotDestination)) {
    case PlotDestination::Port:
        s.sink = openPlotPort(s.settings, s.writeStatus);
        // On a port the other languages are sent without line ends; this must be set before the
        // first write below.
        s.newlineAfterCommand = s.language == PlotLanguage::PostScript;
        plotterWriteBuffer();
        break;
    case PlotDestination::File:
        s.sink = openPlotFile(s.writeStatus, s.cancelled);
        plotterWriteBuffer();
        break;
    case PlotDestination::Preview: {
        Point3D lo{}, hi{};
        getItemsExtent(lo, hi, 1, 0, 0);
        plotPreviewBegin(s, hi.x - lo.x, hi.y - lo.y);
        break;
    }
    }
    return beginResult(s);
}

PlotBegin plotterBeginInto(std::unique_ptr<PlotSink> sink, double scale, double dx, double dy) {
    PlotterState& s = plotterState();
    beginState(s, scale, dx, dy, true);
    // The state owns the sink from here on; plotterEnd closes and releases it.
    s.sink = std::move(sink);
    plotterWriteBuffer();
    return beginResult(s);
}

bool plotterEnd() {
    PlotterState& s = plotterState();
    if (previewing(s)) {
        plotPreviewEnd(s);
    } else {
        // The driver's closing text has to be written before the sink is closed.
        driverCall([](PlotterState& st, const PlotDriver& d) { d.end(st); });
        if (s.sink) {
            const int closed = s.sink->close();
            // An earlier write error is kept; the result of closing counts only if there was none.
            if (s.writeStatus == 0) s.writeStatus = closed;
        }
        s.sink.reset();
    }
    return s.writeStatus == 0;
}

void plotterPen(const PlotPen& pen) {
    PlotterState& s = plotterState();
    if (previewing(s)) {
        plotPreviewPen(s, pen);
        return;
    }
    driverCall([&](PlotterState& st, const PlotDriver& d) { d.pen(st, pen); });
}

void plotterLine(double x1, double y1, double x2, double y2) {
    PlotterState& s = plotterState();
    if (!finite({x1, y1, x2, y2})) return;
    if (previewing(s)) {
        plotPreviewLine(s, x1, y1, x2, y2);
        return;
    }
    driverCall([&](PlotterState& st, const PlotDriver& d) { d.line(st, x1, y1, x2, y2); });
}

void plotterPoint(const PlotPen& pen, double x, double y) {
    PlotterState& s = plotterState();
    if (!finite({x, y})) return;
    const double X = deviceX(s, x), Y = deviceY(s, y);
    if (previewing(s)) {
        // On the screen a point is an upright cross one world unit across, as a line of no length
        // would show nothing.
        plotterLine(X - 0.5, Y, X + 0.5, Y);
        plotterLine(X, Y - 0.5, X, Y + 0.5);
        return;
    }
    plotterPen(pen);
    // On paper a line from the point to itself makes the dot.
    plotterLine(X, Y, X, Y);
}

void plotterSegment(const PlotPen& pen, double x1, double y1, double x2, double y2) {
    PlotterState& s = plotterState();
    // Tested before the pen is chosen, so a dropped segment sends no pen command either.
    if (!finite({x1, y1, x2, y2})) return;
    plotterPen(pen);
    plotterLine(deviceX(s, x1), deviceY(s, y1), deviceX(s, x2), deviceY(s, y2));
}

void plotterPolyline(const PlotPen& pen, const std::vector<Point2D>& v) {
    PlotterState& s = plotterState();
    plotterPen(pen);
    // plotterLine tests each piece by itself, so a vertex that is not finite costs just the pieces
    // touching it. A single vertex draws nothing.
    for (std::size_t k = 0; k + 1 < v.size(); ++k)
        plotterLine(deviceX(s, v[k].x), deviceY(s, v[k].y), deviceX(s, v[k + 1].x), deviceY(s, v[k + 1].y));
}

void plotterCircle(const PlotPen& pen, double cx, double cy, double r) {
    PlotterState& s = plotterState();
    if (!finite({cx, cy, r})) return;
    const double X = deviceX(s, cx), Y = deviceY(s, cy), R = r / s.f;
    if (previewing(s)) {
        plotPreviewCircle(s, X - R, Y - R, X + R, Y + R);
        return;
    }
    plotterPen(pen);
    // A driver may leave out its circle entry; the circle is then drawn as chords from 0 to 360
    // degrees.
    if (!driver(s).circle) {
        arcSegments(X, Y, R, 0.0, 360.0);
        return;
    }
    driverCall([&](PlotterState& st, const PlotDriver& d) { d.circle(st, X, Y, R); });
}

void plotterArc(const PlotPen& pen, double cx, double cy, double r, double startDeg, double endDeg) {
    PlotterState& s = plotterState();
    if (!finite({cx, cy, r, startDeg, endDeg})) return;
    const double X = deviceX(s, cx), Y = deviceY(s, cy), R = r / s.f;
    if (!previewing(s)) plotterPen(pen);
    // PostScript draws true arcs. This call bypasses driverCall, so the buffer has to be written
    // by hand; the other languages and the preview get chords.
    if (s.language == PlotLanguage::PostScript) {
        postScriptArc(s, X, Y, R, startDeg, endDeg);
        plotterWriteBuffer();
        return;
    }
    arcSegments(X, Y, R, startDeg, endDeg);
}

void plotterText(const PlotPen& pen, const PlotTextLine& line) {
    PlotterState& s = plotterState();
    if (previewing(s) || !finite({line.x, line.y, line.charWidth, line.charHeight, line.angle, line.slant}))
        return;
    plotterPen(pen);
    // Works on a copy, since position and character size change to millimetres while the angles
    // stay as they are.
    PlotTextLine device = line;
    device.x = deviceX(s, line.x);
    device.y = deviceY(s, line.y);
    device.charWidth = line.charWidth / s.f;
    device.charHeight = line.charHeight / s.f;
    driverCall([&](PlotterState& st, const PlotDriver& d) { d.text(st, device); });
}

void plotterCurve(const PlotPen& pen, const std::vector<PlotCurveNode>& nodes) {
    PlotterState& s = plotterState();
    for (const PlotCurveNode& n : nodes)
        if (!finite({n.x0, n.y0, n.cx, n.cy, n.ex, n.ey, n.gx, n.gy, n.chord})) return;
    plotterPen(pen);
    if (s.language == PlotLanguage::PostScript) {
        std::vector<PlotCurveNode> device = nodes;
        for (PlotCurveNode& n : device) {
            n.x0 = deviceX(s, n.x0);
            n.y0 = deviceY(s, n.y0);
            // The coefficients are differences, not positions, so they are scaled but not shifted
            // by origin and offset.
            for (double* d : {&n.cx, &n.cy, &n.ex, &n.ey, &n.gx, &n.gy}) *d /= s.f;
        }
        postScriptCurve(s, device);
        return;
    }
    for (const PlotCurveNode& n : nodes) {
        // The chord is in world units, so the steps do not depend on the plot scale: a chord of
        // 40.7 gives 40 steps, one of 2 gives 6.
        const int steps = curveSteps(n.chord);
        double px = n.x0, py = n.y0;
        for (int j = 0; j <= steps; ++j) {
            const double t = j * (1.0 / steps);
            // At t = 0 this is the start point, so the first piece has no length; the later ones
            // join end to end.
            const double x = n.x0 + t * (n.cx + t * (n.ex + t * n.gx));
            const double y = n.y0 + t * (n.cy + t * (n.ey + t * n.gy));
            plotterLine(deviceX(s, px), deviceY(s, py), deviceX(s, x), deviceY(s, y));
            px = x;
            py = y;
        }
    }
}
