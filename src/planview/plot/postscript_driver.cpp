// PostScript: an Encapsulated PostScript document, one small path per
// primitive, in points measured from the sheet's lower-left corner.
#include <cmath>

#include "planview/plot/plot_drivers.h"
#include "app/windows_helpers.h"

namespace {

// 72 points to the inch over 25.4 mm to the inch: a sheet width of 210 mm becomes 595.28 points.
constexpr double kPtPerMm = 2.834645669;

double pt(double mm) { return mm * kPtPerMm; }

void psBegin(PlotterState& s) {
    char when[128] = {};
    formatDateTime(when);
    const long w = std::lround(pt(s.settings.paperWidth));
    const long h = std::lround(pt(s.settings.paperHeight));
    std::string& b = s.commandBuffer;
    b = "%!PS-Adobe-2.0 EPSF-1.2\n%%Creator: Lumbrix 1.00\n";
    b += "%%Title: " + s.title + "\n";
    b += std::string("%%CreationDate: ") + when + "\n";
    // The whole sheet in whole points, whatever the scale.
    appendFormat(b, "%%%%BoundingBox: 0 0 %ld %ld\n", w, h);
    b += "%%DocumentProcessColor: Cyan Magenta Yellow Black\n%%EndComments\n";
    b += "1 setlinejoin\n1 setlinecap\n0.0 rotate\n1.0 1.0 scale\n0.0 0.0 translate\n";
    appendFormat(b, "0 0 %ld %ld rectclip\n", w, h);
    // Set to -1 so that the first psPen finds a different width and writes setlinewidth.
    s.pen = -1;
    s.width = -1.0;
}

// A width is written only when it changes; with the same width the command buffer ends up empty.
void psPen(PlotterState& s, const PlotPen& pen) {
    s.commandBuffer.clear();
    if (pen.pen != s.pen) s.pen = pen.pen;
    if (pen.width != s.width) {
        s.width = pen.width;
        appendFormat(s.commandBuffer, "%.2f setlinewidth", pen.width);
    }
    s.penDownNeeded = true;
}

void psLine(PlotterState& s, double x1, double y1, double x2, double y2) {
    s.commandBuffer = "newpath\ngsave\n";
    appendFormat(s.commandBuffer, "%.2f %.2f moveto\n%.2f %.2f lineto\n", pt(x1), pt(y1), pt(x2), pt(y2));
    s.commandBuffer += "stroke\ngrestore\n";
    s.penDownNeeded = false;
}

void psCircle(PlotterState& s, double x, double y, double r) {
    s.commandBuffer = "newpath\ngsave\n";
    appendFormat(s.commandBuffer, "%.2f %.2f %.2f 0 360 arc\n", pt(x), pt(y), pt(r));
    s.commandBuffer += "stroke\ngrestore\n";
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = false;
}

// A PostScript string literal body: ( ) and \ escaped, control bytes blank.
std::string psString(const std::string& chars) {
    std::string out;
    for (char c : plotTextChars(chars, "")) {
        // An unpaired ) would otherwise end the literal early; A(1) comes out as A\(1\).
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void psText(PlotterState& s, const PlotTextLine& t) {
    std::string& b = s.commandBuffer;
    b = "newpath\ngsave\n";
    appendFormat(b, "/HELVETICA %.4f exch findfont exch scalefont setfont\n", pt(t.charHeight));
    // The angle waits on the stack under x and y: moveto and translate use the point, then rotate
    // takes the angle, so the text starts at 0 0 of the turned axes until grestore. The position
    // is cut to whole points: 100 mm gives 283.
    appendFormat(b, "%.2f %.2f %.2f moveto currentpoint translate rotate\n", t.angle, std::trunc(pt(t.x)),
                 std::trunc(pt(t.y)));
    b += "(" + psString(t.chars) + ")";
    appendFormat(b, " %.2f %.2f moveto show\n", 0.0, 0.0);
    b += "stroke\ngrestore\n";
}

void psEnd(PlotterState& s) {
    s.commandBuffer = "%%Trailer";
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = false;
}

}  // namespace

// The arc operator runs counterclockwise and takes an end below the start a full turn further, so
// 350 to 10 draws 20 degrees.
void postScriptArc(PlotterState& s, double x, double y, double r, double startDeg, double endDeg) {
    s.commandBuffer = "newpath\ngsave\n";
    appendFormat(s.commandBuffer, "%.2f %.2f %.2f %.2f %.2f arc\n", pt(x), pt(y), pt(r), startDeg, endDeg);
    s.commandBuffer += "stroke\ngrestore\n";
    s.lastPoint = kNoPlotPoint;
    s.penDownNeeded = false;
}

// Writes its pieces itself and leaves the buffer empty, while the other primitives leave their
// command in it.
void postScriptCurve(PlotterState& s, const std::vector<PlotCurveNode>& nodes) {
    if (nodes.empty()) return;
    const float k = 1.0f / 3.0f;
    s.commandBuffer = "newpath\ngsave\n";
    // Only the first node's start is moved to; each curveto goes on from the previous end, so the
    // nodes must join.
    appendFormat(s.commandBuffer, "%.2f %.2f moveto", pt(nodes[0].x0), pt(nodes[0].y0));
    plotterWriteBuffer();
    for (const PlotCurveNode& n : nodes) {
        // A node is the cubic x0 + cx t + ex t^2 + gx t^3 for t from 0 to 1, turned here into
        // Bezier points. With x0 = 0, cx = 3, ex = 3 and gx = 0 they are 1, 3 and 6.
        const double p1x = n.x0 + k * n.cx, p1y = n.y0 + k * n.cy;
        const double p2x = p1x + k * (n.cx + n.ex), p2y = p1y + k * (n.cy + n.ey);
        const double p3x = n.x0 + n.cx + n.ex + n.gx, p3y = n.y0 + n.cy + n.ey + n.gy;
        s.commandBuffer.clear();
        appendFormat(s.commandBuffer, "%.2f %.2f %.2f %.2f %.2f %.2f curveto", pt(p1x), pt(p1y), pt(p2x),
                     pt(p2y), pt(p3x), pt(p3y));
        plotterWriteBuffer();
    }
    s.commandBuffer = "stroke\ngrestore\n";
    plotterWriteBuffer();
    s.commandBuffer.clear();
}

const PlotDriver& postScriptDriver() {
    // Filled by position, so the order must match the members of PlotDriver.
    static const PlotDriver d{psBegin, psPen, psLine, psCircle, psText, psEnd};
    return d;
}
