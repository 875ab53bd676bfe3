// CalComp PCI: records of commands and relative moves, each value written in
// radix 95 with a bias of 32 so that every byte is printable.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "planview/plot/plot_drivers.h"

namespace {

constexpr char kSync = 2;
constexpr char kEndOfMessage = 3;
constexpr std::size_t kMaxRecordData = 245;
constexpr int kBias = 32;
constexpr std::int64_t kRadix = 95;
// Three radix-95 digits reach 857374, so a part within this limit fits the three digits that
// digitsOf can write.
constexpr std::int64_t kMaxDelta = 32767;
constexpr int kMaxTextChars = 77;
// Highest pen whose code stays a printable byte (pen + 32 <= 126).
constexpr int kHighestPenCode = 94;

// Code of a delta by the digit classes of dy (row) and dx (column); the
// classes run from three negative digits (0) over zero (3) to three
// positive digits (6).
constexpr int kDeltaCode[7][7] = {
    {19, 43, 47, 31, 46, 42, 18}, {51, 23, 59, 35, 58, 22, 50}, {55, 63, 27, 39, 26, 62, 54},
    {29, 33, 37, 0, 38, 34, 30},  {53, 61, 25, 36, 24, 60, 52}, {49, 21, 57, 32, 56, 20, 48},
    {17, 41, 45, 28, 44, 40, 16},
};

// The significant radix-95 digits of |v|, most significant first.
std::string digitsOf(std::int64_t v) {
    // Zero gives an empty string, but a zero after a leading digit is kept. 200 is 2 * 95 + 10 and
    // gives the bytes 34 and 42; 95 gives 33 and 32.
    const std::int64_t m = std::llabs(v);
    const std::int64_t hi = m / (kRadix * kRadix), mid = m % (kRadix * kRadix) / kRadix, lo = m % kRadix;
    std::string out;
    if (hi != 0) out += static_cast<char>(hi + kBias);
    if (hi != 0 || mid != 0) out += static_cast<char>(mid + kBias);
    if (m != 0) out += static_cast<char>(lo + kBias);
    return out;
}

int classOf(std::int64_t v, std::size_t digits) {
    // 200 has two digits and gives class 5, -200 gives class 1 and zero gives class 3.
    return v >= 0 ? 3 + static_cast<int>(digits) : 3 - static_cast<int>(digits);
}

// Writes one relative move as a code byte, then the digits of dx, then those of dy. The code
// carries both signs and digit counts, so the digits need neither sign nor separator. For dx 200
// and dy -5 the classes are 5 and 2, the table gives 62, and the bytes are 94, 34, 42 and 37.
void delta(std::string& out, std::int64_t dx, std::int64_t dy) {
    // A zero move has no digits, so it gets a fixed text instead of a code from the table.
    if (dx == 0 && dy == 0) {
        out += "8  ";
        return;
    }
    const std::string x = digitsOf(dx), y = digitsOf(dy);
    out += static_cast<char>(kDeltaCode[classOf(dy, y.size())][classOf(dx, x.size())] + kBias);
    out += x;
    out += y;
}

// One part of a move split into equal parts, rounded away from zero.
std::int64_t partOf(std::int64_t v, std::int64_t parts) {
    // Division truncates towards zero, so a remainder pushes the result one further out: -7 in 2
    // parts gives -3, then -4.
    std::int64_t p = v / parts;
    if (v % parts != 0) p += v < 0 ? -1 : 1;
    return p;
}

PlotUnitPoint unitPoint(const PlotterState& s, double x, double y) {
    return {plotUnits(s.u * x), plotUnits(s.u * y)};
}

void moveBetween(std::string& out, PlotUnitPoint from, PlotUnitPoint to) {
    // Widened before the subtraction, because the difference of two far-apart coordinates may not
    // fit their own type.
    calcompMove(out, std::int64_t{to.x} - from.x, std::int64_t{to.y} - from.y);
}

void calcompBegin(PlotterState& s) {
    static const unsigned char kSetup[] = {33, 32, 32, 33, 39, 126, 40, 35, 32, 40, 36, 34, 35,
                                           32, 32, 45, 40, 37, 34,  35, 33, 32, 45, 40, 38, 33,
                                           35, 47, 41, 33, 36, 33,  43, 32, 41, 43, 39, 33};
    s.u = s.settings.unitsPerMm;
    s.commandBuffer = "&&&&CALCOMP DEVICE CONTROL\r\nPCI(X02,1,NO,X03,80mm)\r\n^^^^END OF FILE\r\n";
    s.commandBuffer += calcompRecord(std::string(std::begin(kSetup), std::end(kSetup)));
    // Moves are relative, so the last point must hold a real position from the start; the first
    // move is measured from here.
    s.lastPoint = {0, 0};
}

void calcompPen(PlotterState& s, const PlotPen& pen) {
    s.commandBuffer.clear();
    if (pen.pen != s.pen) {
        s.pen = pen.pen;
        std::string data = "$";
        // Limits just the byte that is sent, while the state keeps the number asked for. Pen 3
        // becomes byte 35; pen 100 is sent as 94, byte 126.
        data += static_cast<char>(std::clamp(pen.pen, 0, kHighestPenCode) + kBias);
        s.commandBuffer = calcompRecord(data);
    }
    s.style = pen.style;
    s.width = pen.width;
    s.penDownNeeded = true;
}

void calcompLine(PlotterState& s, double x1, double y1, double x2, double y2) {
    const PlotUnitPoint a = unitPoint(s, x1, y1), b = unitPoint(s, x2, y2);
    std::string data;
    if (a == s.lastPoint) {
        moveBetween(data, s.lastPoint, b);
        s.lastPoint = b;
    } else if (b == s.lastPoint) {
        moveBetween(data, s.lastPoint, a);
        s.lastPoint = a;
    } else {
        data = "-!#";
        moveBetween(data, s.lastPoint, a);
        data += '"';
        moveBetween(data, a, b);
        s.lastPoint = b;
    }
    s.commandBuffer = calcompRecord(data);
    s.penDownNeeded = false;
}

void calcompText(PlotterState& s, const PlotTextLine& t) {
    constexpr double kDegToRad = 3.14159265359 / 180.0;
    const double a = t.angle * kDegToRad;
    const std::int64_t height = plotWhole(t.charHeight * s.u);
    // Scaled to the largest single delta, so the direction goes out as one move and is not split:
    // 90 degrees gives 0 and 32767.
    const std::int64_t c = plotWhole(std::cos(a) * 32767.0), sn = plotWhole(std::sin(a) * 32767.0);
    // Text of height zero takes the ratio 1, which avoids a division by zero.
    const double ratio = t.charHeight != 0.0 ? t.charWidth / t.charHeight : 1.0;
    const std::int64_t b = std::clamp<std::int64_t>(plotWhole(ratio), 1, 127);
    // The tangent grows without bound towards 90 degrees, so it is clamped; 45 degrees already
    // gives 128 and is sent as 127.
    const std::int64_t slant = std::clamp<std::int64_t>(plotWhole(std::tan(t.slant * kDegToRad) * 128.0), -127,
                                                        127);
    const PlotUnitPoint p = unitPoint(s, t.x, t.y);
    // The cap also keeps the count byte below printable: at most 77 + 32 = 109.
    const std::string chars = plotTextChars(t.chars, "").substr(0, kMaxTextChars);
    std::string data = "+%/";
    calcompMove(data, 0, height);
    calcompMove(data, c, sn);
    calcompMove(data, 0, b);
    calcompMove(data, slant, b);
    moveBetween(data, s.lastPoint, p);
    data += '%';
    data += static_cast<char>(chars.size() + kBias);
    data += chars;
    s.commandBuffer = calcompRecord(data);
    // Works out where the text ends, because the next move is relative to that point and an error
    // here would shift what follows. The width ratio is taken in sixteenths: ratio 1 gives w 16,
    // and with height 100 the step is 16 * 100 / 16 = 100 units per character, which is then
    // turned along the text's angle.
    const std::int64_t w = std::min<std::int64_t>(plotWhole(ratio * 16.0), 127);
    const std::int64_t step = plotWhole(static_cast<double>(w) * static_cast<double>(height) * 0.0625);
    const auto n = static_cast<std::int64_t>(chars.size());
    const std::int64_t x = p.x + n * plotWhole(static_cast<double>(step * c) / 32768.0);
    const std::int64_t y = p.y + n * plotWhole(static_cast<double>(step * sn) / 32768.0);
    s.lastPoint = {plotWhole(static_cast<double>(x)), plotWhole(static_cast<double>(y))};
}

void calcompEnd(PlotterState& s) {
    s.commandBuffer = calcompRecord("!!*8$!)!");
    s.lastPoint = {0, 0};
    s.penDownNeeded = false;
}

}  // namespace

std::string calcompRecord(const std::string& data) {
    // Data that does not fit yields no record at all, not a shortened one.
    if (data.empty() || data.size() > kMaxRecordData) return {};
    std::string out;
    out += kSync;
    out += ' ';
    out += data;
    out.append(3, kEndOfMessage);
    return out;
}

void calcompMove(std::string& out, std::int64_t dx, std::int64_t dy) {
    const std::int64_t m = std::max(std::llabs(dx), std::llabs(dy));
    // The longer axis sets the number of parts for both axes. For 70000,10 k is 2, so there are
    // three parts: two moves of 23334,4 and a last one of 23332,2.
    const std::int64_t k = m == 0 ? 0 : (m - 1) / kMaxDelta;
    const std::int64_t px = partOf(dx, k + 1), py = partOf(dy, k + 1);
    for (std::int64_t i = 0; i < k; ++i) delta(out, px, py);
    // The last part takes what the rounded parts leave over, so the sum is exact and no error
    // builds up. A zero move still writes one delta here.
    delta(out, dx - k * px, dy - k * py);
}

// Circles are left to the front end, which sends them as arc segments.
const PlotDriver& calcompDriver() {
    static const PlotDriver d{calcompBegin, calcompPen, calcompLine, nullptr, calcompText, calcompEnd};
    return d;
}
