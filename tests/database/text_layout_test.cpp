// Text boxes, font records, line metrics and the line breaker.
#include "database/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "records/item_records.h"
#include "desktop/gdi.h"
#include "desktop/resources.h"
#include "desktop/text.h"
#include "platform/memory.h"

namespace {

constexpr double kEps = 1e-9;

void expectPoint(const Point2D& p, double x, double y, double eps = kEps) {
    EXPECT_NEAR(p.x, x, eps);
    EXPECT_NEAR(p.y, y, eps);
}

// The angle is set before validate() because changing it leaves the box invalid. With alignment
// 512 and no rotation the box spans x 10 to 14 and y 10 to 12.
DBox box4x2(int alignment, double angle = 0.0) {
    DBox b;
    b.setReference(10, 10, 4, 2, alignment);
    b.setAngle(angle);
    EXPECT_TRUE(b.validate());
    return b;
}

// A memory device context with a 20-pixel Arial selected.
struct MeasuringDC {
    // The struct owns the context and the font. Copying it would make two destructors release the
    // same handles, so use it as a local variable and pass it by reference.
    desktop::HDC dc = nullptr;
    desktop::HFONT font = nullptr;
    desktop::HFONT old = nullptr;
    MeasuringDC() {
        dc = desktop::CreateCompatibleDC(nullptr);
        font = desktop::CreateFont(20, 0, 0, 0, 400, 0, 0, 0, 1, 4, 32, 2, 2, "Arial");
        old = desktop::SelectObject(dc, font);
    }
    ~MeasuringDC() {
        // The order matters: the old font is selected again so that the new one is free to be
        // deleted, and the context goes last.
        desktop::SelectObject(dc, old);
        desktop::DeleteObject(reinterpret_cast<desktop::HGDIOBJ>(font));
        desktop::DeleteDC(dc);
    }
    int width(const std::string& s) const {
        int sum = 0;
        // Adds up single character widths with no kerning between pairs. The breaker's line widths
        // are expected to match this sum exactly.
        for (char c : s) sum += measureCharWidth(dc, c);
        return sum;
    }
};

// A line that starts beyond the end of the text makes substr throw, so a bad start fails the test
// rather than reading outside the string.
std::string lineText(const std::string& text, const TextLine& l) { return text.substr(l.start, l.length); }

}  // namespace

TEST(DBox, DefaultsAndLayout) {
    DBox b;
    EXPECT_EQ(b.alignment, 512);
    EXPECT_EQ(b.valid, 0);
    EXPECT_EQ(b.width, 0.0);
    // Both record sizes are pinned, so a change of members that alters either one fails here.
    EXPECT_EQ(sizeof(DBox), 112u);
    EXPECT_EQ(sizeof(DFont), 56u);
}

TEST(DBox, CornersOfEveryAlignment) {
    struct Row {
        int alignment;
        double c0x, c0y;  // top-left corner of the 4 x 2 box at (10, 10)
    };
    // The alignment is a sum: 0, 1 or 2 for a reference at the left, centre or right, plus 0, 256
    // or 512 for top, middle or bottom. For 258, right and middle, the top-left corner is (10 - 4,
    // 10 + 1) = (6, 11).
    const Row rows[] = {{0, 10, 10},  {1, 8, 10},    {2, 6, 10},   {256, 10, 11}, {257, 8, 11},
                        {258, 6, 11}, {512, 10, 12}, {513, 8, 12}, {514, 6, 12}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.alignment);
        DBox b = box4x2(r.alignment);
        // This fixes the storage order that the rest of the code relies on: top-left, top-right,
        // bottom-left, bottom-right. It is not the order of the outline.
        expectPoint(b.corner[0], r.c0x, r.c0y);
        expectPoint(b.corner[1], r.c0x + 4, r.c0y);
        expectPoint(b.corner[2], r.c0x, r.c0y - 2);
        expectPoint(b.corner[3], r.c0x + 4, r.c0y - 2);
    }
    DBox centred = box4x2(257);
    expectPoint(centred.corner[0], 8, 11);
    expectPoint(centred.corner[1], 12, 11);
    expectPoint(centred.corner[2], 8, 9);
    expectPoint(centred.corner[3], 12, 9);
}

TEST(DBox, RotatedCornersTurnAboutTheReference) {
    for (int alignment : {0, 257, 512, 514}) {
        for (double a : {0.3, 1.0, kHalfPi, 3.0, 5.5}) {
            SCOPED_TRACE(std::to_string(alignment) + " " + std::to_string(a));
            DBox flat = box4x2(alignment);
            DBox turned = box4x2(alignment, a);
            for (int k = 0; k < 4; ++k) {
                // Each corner is taken as an offset from the reference, turned, and moved back.
                // With alignment 0 and a quarter turn, the top-right corner (14, 10) has offset
                // (4, 0) and ends at (10, 14).
                double dx = flat.corner[k].x - 10, dy = flat.corner[k].y - 10;
                expectPoint(turned.corner[k], 10 + dx * std::cos(a) - dy * std::sin(a),
                            10 + dx * std::sin(a) + dy * std::cos(a));
            }
            // Opposite sides stay parallel and the box keeps its size.
            EXPECT_NEAR(std::hypot(turned.corner[1].x - turned.corner[0].x,
                                   turned.corner[1].y - turned.corner[0].y),
                        4.0, kEps);
            EXPECT_NEAR(std::hypot(turned.corner[2].x - turned.corner[0].x,
                                   turned.corner[2].y - turned.corner[0].y),
                        2.0, kEps);
        }
    }
}

TEST(DBox, AngleNormalisation) {
    DBox b;
    // A negative angle is brought into range by adding a full turn.
    b.setAngle(-0.5);
    EXPECT_NEAR(b.angle, 6.28318530718 - 0.5, 1e-12);
    // Two full turns plus a tiny rest must give exactly 0, not the rest, so rounding noise can't
    // leave a box slightly turned.
    b.setAngle(12.56637061436 + 1e-9);
    EXPECT_EQ(b.angle, 0.0);
    // A full turn itself is kept rather than reduced to 0; only angles beyond it wrap, as 370 to
    // 10 shows. The range therefore includes both ends.
    b.setAngleDegrees(360);
    EXPECT_NEAR(b.angle, 360 * 0.017453292519944444, 1e-12);
    b.setAngleDegrees(370);
    EXPECT_NEAR(b.angle, 10 * 0.017453292519944444, 1e-12);
    b.setAngleDegrees(-90);
    EXPECT_NEAR(b.angle, 270 * 0.017453292519944444, 1e-12);
    // Huge and non-finite angles end in a defined angle, without looping.
    for (double a : {1e300, -1e300, 1e12, double(INFINITY), double(NAN)}) {
        b.setAngle(a);
        EXPECT_TRUE(b.angle >= 0.0 && b.angle <= 6.28318530718) << a;
        b.setAngleDegrees(a);
        EXPECT_TRUE(b.angle >= 0.0 && b.angle <= 6.28318530718) << a;
    }
    // Setting angles alone never makes a box valid, as it still has no size.
    EXPECT_EQ(b.valid, 0);
}

TEST(DBox, ValidateNeedsBothSizes) {
    DBox b;
    // A height without a width isn't enough: one zero side makes validate() refuse.
    b.setReference(0, 0, 0, 2, 512);
    EXPECT_FALSE(b.validate());
    // Negative sizes are accepted and replaced by their absolute values.
    b.setReference(0, 0, -4, -2, 512);
    EXPECT_TRUE(b.validate());
    EXPECT_EQ(b.width, 4.0);
    EXPECT_EQ(b.height, 2.0);
    b.setReference(0, 0, 4, 2, 0xffff);  // keeps alignment 512
    EXPECT_EQ(b.alignment, 512);
    b.setAngle(0.5);
    EXPECT_EQ(b.valid, 0);
}

TEST(DBox, SetAlignmentMovesTheReferenceOnly) {
    DBox b = box4x2(512);
    Point2D corners[4] = {b.corner[0], b.corner[1], b.corner[2], b.corner[3]};
    // The reference moves from the bottom-left corner to the middle of the right side, by the
    // width of 4 and half the height of 2: (10, 10) becomes (14, 11).
    b.setAlignment(258);
    EXPECT_EQ(b.alignment, 258);
    EXPECT_NEAR(b.x, 14, kEps);
    EXPECT_NEAR(b.y, 11, kEps);
    for (int k = 0; k < 4; ++k) expectPoint(b.corner[k], corners[k].x, corners[k].y);
    // Recomputing from the new reference gives the same box.
    b.invalidate();
    // Corners rebuilt from the new reference and alignment must land where they were, which shows
    // that the two were changed together.
    ASSERT_TRUE(b.validate());
    for (int k = 0; k < 4; ++k) expectPoint(b.corner[k], corners[k].x, corners[k].y);
    // An unknown alignment is only stored.
    b.setAlignment(7);
    EXPECT_EQ(b.alignment, 7);
    EXPECT_NEAR(b.x, 14, kEps);
    // Nothing happens on an invalid box.
    DBox invalid;
    invalid.setAlignment(257);
    EXPECT_EQ(invalid.alignment, 512);
}

TEST(DBox, FromCornersAndPolyline) {
    DBox b;
    // Outline order: top-left, top-right, bottom-right, bottom-left.
    b.setFromCorners({0, 2}, {4, 2}, {4, 0}, {0, 0}, 257);
    EXPECT_TRUE(b.valid);
    EXPECT_NEAR(b.width, 4, kEps);
    EXPECT_NEAR(b.height, 2, kEps);
    EXPECT_NEAR(b.angle, 0, kEps);
    // The reference follows from the corners and alignment 257: the centre of a box from (0, 0) to
    // (4, 2) is (2, 1).
    EXPECT_NEAR(b.x, 2, kEps);
    EXPECT_NEAR(b.y, 1, kEps);

    DBox turned = box4x2(513, 2.0);
    VertexListItem poly;
    poly.props.flags = 0x12345678u;
    turned.toPolyline(poly);
    ASSERT_NE(poly.vertices, nullptr);
    EXPECT_EQ(poly.vertexCount, 5);
    // Five vertices of 24 bytes each. The fifth repeats the first to close the outline.
    EXPECT_EQ(getHandleSize(poly.vertices), 120);
    // The low 16 bits of the flags survive and the upper half is replaced by 1.
    EXPECT_EQ(poly.props.flags, 0x00015678u);
    const Point3D* v = handleData<Point3D>(poly.vertices);
    const int order[5] = {0, 1, 3, 2, 0};
    for (int i = 0; i < 5; ++i)
        expectPoint(toPoint2D(v[i]), turned.corner[order[i]].x, turned.corner[order[i]].y);

    DBox back;
    // The polyline carries corners but no alignment, so it has to be set beforehand. With 513 the
    // reference comes back to (10, 10); another alignment would put it elsewhere on the box.
    back.alignment = 513;
    back.setFromPolyline(poly);
    EXPECT_NEAR(back.width, 4, kEps);
    EXPECT_NEAR(back.height, 2, kEps);
    EXPECT_NEAR(back.angle, 2.0, kEps);
    EXPECT_NEAR(back.x, 10, kEps);
    EXPECT_NEAR(back.y, 10, kEps);
    // The vertex handle is released by hand here, after the last use of v, which points into it.
    disposeHandle(poly.vertices);

    // A polyline with fewer than four vertices leaves the box alone.
    VertexListItem shortPoly;
    DBox untouched;
    untouched.setFromPolyline(shortPoly);
    EXPECT_EQ(untouched.valid, 0);
}

TEST(DBox, NormBoxKeepsTextUpright) {
    DBox b = box4x2(512, 3.0);
    // Corners 0 and 3 are opposite, so their midpoint is the centre of the box at any angle.
    double cx = (b.corner[0].x + b.corner[3].x) / 2, cy = (b.corner[0].y + b.corner[3].y) / 2;
    EXPECT_TRUE(b.normBox(0));
    // An angle of 3.0 is nearly a half turn and would put the text upside down, so it is turned by
    // kPi. The result is -0.14, or 6.14 once normalised; remainder() treats the two as equal.
    EXPECT_NEAR(std::remainder(b.angle - (3.0 - kPi), kTwoPi), 0.0, 1e-9);
    // The alignment stays, so the reference is now the corner that used to be top-right.
    EXPECT_EQ(b.alignment, 512);
    EXPECT_NEAR((b.corner[0].x + b.corner[3].x) / 2, cx, kEps);
    EXPECT_NEAR((b.corner[0].y + b.corner[3].y) / 2, cy, kEps);

    // At 1.0, about 57 degrees, the text is readable already and nothing may move.
    DBox upright = box4x2(512, 1.0);
    EXPECT_TRUE(upright.normBox(0));
    EXPECT_NEAR(upright.angle, 1.0, 1e-9);
    EXPECT_NEAR(upright.x, 10, 1e-9);

    DBox invalid;
    EXPECT_FALSE(invalid.normBox(0));
}

TEST(DBox, MirrorKeepsTextReadable) {
    DBox b = box4x2(512);
    LineItem axis;
    axis.start = Point3D{0, 0, 0};
    axis.end = Point3D{0, 1, 0};
    b.mirror(axis, Point2D{-1, 0});
    // The box moved to the other side of the axis; its baseline still runs
    // to the east and the alignment is kept.
    EXPECT_NEAR(b.angle, 0.0, 1e-9);
    EXPECT_EQ(b.alignment, 512);
    // The box from x 10 to 14 lands on -14 to -10. Its top-left corner is again the leftmost one,
    // not the mirror image of the old top-left at (-10, 12); otherwise the text would run
    // backwards. The reference, still bottom-left, becomes (-14, 10) for the same reason.
    expectPoint(b.corner[0], -14, 12);
    expectPoint(b.corner[3], -10, 10);
    expectPoint(Point2D{b.x, b.y}, -14, 10);
}

TEST(DBox, RotateTurnsCornersAboutTheCentre) {
    for (double a : {0.7, kHalfPi, 2.5, -1.0}) {
        SCOPED_TRACE(a);
        DBox b = box4x2(0);
        Point2D before[4] = {b.corner[0], b.corner[1], b.corner[2], b.corner[3]};
        b.rotate(Point2D{1, -2}, a);
        EXPECT_EQ(b.alignment, 0);
        for (int k = 0; k < 4; ++k) {
            // Offsets are taken from the turning centre (1, -2), which lies outside the box, so
            // the box travels as well as turns.
            double dx = before[k].x - 1, dy = before[k].y + 2;
            expectPoint(b.corner[k], 1 + dx * std::cos(a) - dy * std::sin(a),
                        -2 + dx * std::sin(a) + dy * std::cos(a), 1e-9);
        }
        // With alignment 0 the reference is the top-left corner and must be carried along with it.
        expectPoint(Point2D{b.x, b.y}, b.corner[0].x, b.corner[0].y);
    }
}

TEST(DBox, ContainsAndDistance) {
    DBox b = box4x2(257, kHalfPi / 2);
    EXPECT_TRUE(b.containsPoint(10, 10));
    // The point lies 1.5 along the turned baseline, within the half width of 2.
    EXPECT_TRUE(b.containsPoint(10 + 1.5 * std::cos(kHalfPi / 2), 10 + 1.5 * std::sin(kHalfPi / 2)));
    // Seen from the centre, this point lies about 2.83 along the short side, whose half length is
    // only 1.
    EXPECT_FALSE(b.containsPoint(12, 8));  // inside the unrotated box, outside the turned one
    EXPECT_FALSE(b.containsPoint(100, 100));

    // distanceTo() changes its argument: the point snaps to the nearest place it measured to, here
    // the top-right corner. Callers that still need the original point must keep a copy.
    Point2D p{b.corner[1].x + 0.1, b.corner[1].y};
    EXPECT_NEAR(b.distanceTo(p), 0.1, kEps);
    expectPoint(p, b.corner[1].x, b.corner[1].y);
    // With alignment 257 the reference and the centre coincide at (10, 10), so this snap doesn't
    // tell which of them was found.
    Point2D q{10.01, 10};
    EXPECT_NEAR(b.distanceTo(q), 0.01, kEps);
    expectPoint(q, 10, 10);

    DBox invalid;
    Point2D r{3, 4};
    // An invalid box answers with a huge distance, so it loses any search for the nearest item,
    // and it leaves the point alone.
    EXPECT_EQ(invalid.distanceTo(r), 1e101);
    expectPoint(r, 3, 4);
    EXPECT_FALSE(invalid.containsPoint(0, 0));
}

TEST(DBox, DeviceRectangle) {
    TextDevice device;
    device.scaleX = device.scaleY = 10.0;
    device.worldToDevice = [](double x, double y) {
        return desktop::Point{static_cast<int>(x * 10), static_cast<int>(500 - y * 10)};
    };
    DBox b = box4x2(512);
    desktop::Rect r;
    ASSERT_TRUE(b.calcRect(device, &r, true));
    // The y axis flips: the upper edge at 12 becomes 500 - 120 = 380 and the lower edge at 10
    // becomes 400, so top stays the smaller value. For a box that isn't rotated both modes agree.
    EXPECT_EQ(r, (desktop::Rect{100, 380, 140, 400}));
    ASSERT_TRUE(b.calcRect(device, &r, false));
    EXPECT_EQ(r, (desktop::Rect{100, 380, 140, 400}));
    DBox c = box4x2(257);
    ASSERT_TRUE(c.calcRect(device, &r, false));
    EXPECT_EQ(r, (desktop::Rect{80, 390, 120, 410}));

    DBox far = box4x2(512);
    far.setReference(2000, 10, 4, 2, 512);
    far.validate();
    desktop::Rect untouched{1, 2, 3, 4};
    // Its left edge would be at 20000 device units. On refusal the caller's rectangle must keep
    // its old values.
    EXPECT_FALSE(far.calcRect(device, &untouched, true));
    EXPECT_EQ(untouched, (desktop::Rect{1, 2, 3, 4}));
    DBox huge;
    huge.setReference(1e100, 1e100, 1e100, 1e100, 512);
    huge.validate();
    // Casting a number this large to int is undefined in C++, so a range check has to come before
    // the result is used as a device coordinate.
    EXPECT_FALSE(huge.calcRect(device, &r, true));
    EXPECT_FALSE(huge.calcRect(device, &r, false));
    DBox invalid;
    EXPECT_FALSE(invalid.calcRect(device, &r, true));
}

TEST(LineMetrics, ProportionsOfTheBox) {
    TextMetricsRecord tm{20, 16, 4, 1};
    LineMetrics lm;
    // The height is shared by three lines and two gaps of a tenth of a line: 3.2 / (3 + 0.2) =
    // 1.0. Ascent and descent are the font's own shares of that line, 16 / 20 and 4 / 20.
    computeLineMetrics(&lm, tm, 3.2, 3);
    EXPECT_NEAR(lm.lineHeight, 1.0, 1e-12);
    EXPECT_NEAR(lm.lineGap, 0.1, 1e-12);
    EXPECT_NEAR(lm.ascent, 0.8, 1e-12);
    EXPECT_NEAR(lm.descent, 0.2, 1e-12);
    // A single line has no gap and takes the whole height.
    computeLineMetrics(&lm, tm, 2.0, 1);
    EXPECT_NEAR(lm.lineHeight, 2.0, 1e-12);
    // No lines and a font without height give finite metrics.
    computeLineMetrics(&lm, TextMetricsRecord{}, 2.0, 0);
    // Zero lines are treated like one, and a font height of 0 gives an ascent of 0 instead of a
    // division by zero.
    EXPECT_NEAR(lm.lineHeight, 2.0, 1e-12);
    EXPECT_EQ(lm.ascent, 0.0);
}

TEST(DFont, TheDefaultFaceFollowsTheStringTable) {
    // The face is looked up once per state of the resource table: a string
    // changed after the first font is still taken by the next.
    const DFont before;
    // The resource table is shared by the whole program, so the original face is kept and put
    // back; the next font test expects Arial again.
    const std::string shipped = desktop::loadString(20010);
    desktop::addResource(desktop::kResString, 20010, std::string_view("Verdana"));
    const DFont changed;
    desktop::addResource(desktop::kResString, 20010, std::string_view(shipped));
    const DFont restored;
    EXPECT_STREQ(before.face, "Arial");
    EXPECT_STREQ(changed.face, "Verdana");
    EXPECT_STREQ(restored.face, "Arial");
}

TEST(DFont, DefaultsAndValidity) {
    DFont f;
    EXPECT_EQ(f.height, 1.0);
    EXPECT_EQ(f.alignment, 0);
    EXPECT_EQ(f.reserved, 1);
    EXPECT_STREQ(f.face, "Arial");
    EXPECT_EQ(f.style, 0u);
    EXPECT_TRUE(f.isValid());
    f.height = 0.029;
    EXPECT_FALSE(f.isValid());
    // The smallest valid height, 0.03, is itself allowed.
    f.height = 0.03;
    EXPECT_TRUE(f.isValid());
    f.face[0] = '\0';
    EXPECT_FALSE(f.isValid());

    const unsigned flags[3] = {2064, 2066, 2070};
    for (int a = 0; a < 3; ++a) {
        f.alignment = a;
        EXPECT_EQ(f.textAlignFlags(), flags[a]);
    }
    // Codes 1 and 2 trade places and 4 gives the same as 1. The others tried here, including -1,
    // give 0.
    const int mapped[] = {0, 2, 1, 0, 2, 0};
    for (int code = 0; code < 6; ++code) EXPECT_EQ(mapTextAlignment(code), mapped[code]) << code;
    EXPECT_EQ(mapTextAlignment(-1), 0);
}

TEST(DLineBreaker, LineListOperations) {
    DLineBreaker lb;
    ASSERT_NE(lb.block.data, nullptr);
    EXPECT_EQ(lb.count, 0);
    // An empty list answers -1, which sets it apart from a list whose lines are all empty and have
    // width 0.
    EXPECT_EQ(lb.maxLineWidth(), -1);
    lb.setLine(TextLine{5, 3, 40}, 2);
    EXPECT_EQ(lb.count, 3);
    // Three records of 12 bytes and one spare byte make 37.
    EXPECT_EQ(lb.block.byteSize(), 3 * 12 + 1);
    EXPECT_EQ(lb.line(2).width, 40);
    EXPECT_EQ(lb.line(0).width, 0);
    EXPECT_EQ(lb.maxLineWidth(), 40);
    lb.setLine(TextLine{0, 1, 99}, -1);
    EXPECT_EQ(lb.count, 3);

    DLineBreaker copy;
    copy = lb;
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(copy.line(2).start, 5);
    // Assignment copies the records into a block of its own, so neither list can change or free
    // the other's lines.
    EXPECT_NE(copy.block.data, lb.block.data);
    DLineBreaker& alias = copy;
    copy = alias;  // self-assignment keeps the lines
    EXPECT_EQ(copy.count, 3);
    EXPECT_EQ(copy.line(2).width, 40);

    TextLine records[2] = {{0, 4, 10}, {5, 6, 20}};
    LineLimit limit{8, 2};
    DLineBreaker assigned;
    assigned.assignLines(limit, records);
    // assignLines() also writes to its first argument: the size of the two records, 2 * 12 = 24
    // bytes.
    EXPECT_EQ(limit.byteSize, 24);
    EXPECT_EQ(assigned.count, 2);
    EXPECT_EQ(assigned.line(1).width, 20);
    // With 0 in the first field no lines are taken, although the count still says 2.
    LineLimit none{0, 2};
    DLineBreaker empty;
    empty.assignLines(none, records);
    EXPECT_EQ(empty.count, 0);

    lb.setLineCount(-3);
    EXPECT_EQ(lb.count, 0);
    // Even an empty list can be locked, because its block exists. Each lock needs its unlock
    // before the block is freed.
    TextLine* locked = lb.lockLines();
    EXPECT_NE(locked, nullptr);
    EXPECT_EQ(lb.block.lockCount, 1);
    lb.unlockLines();
    lb.free();
    // After free() there is no block left, so locking gives null and breaking a string is refused.
    EXPECT_EQ(lb.lockLines(), nullptr);
    EXPECT_FALSE(lb.breakString("text", -1));
}

TEST(DLineBreaker, ParagraphsWithoutLimit) {
    MeasuringDC m;
    DLineBreaker lb;
    std::string text = "one two  \nthree\n\n  four";
    ASSERT_TRUE(lb.breakString(m.dc, text.c_str(), -1));
    // A limit of -1 means no wrapping, so only newlines separate lines. Two newlines in a row
    // still produce an empty line between them.
    ASSERT_EQ(lb.count, 4);
    EXPECT_EQ(lineText(text, lb.line(0)), "one two");  // blanks before the newline dropped
    EXPECT_EQ(lb.line(0).width, m.width("one two"));
    EXPECT_EQ(lineText(text, lb.line(1)), "three");
    EXPECT_EQ(lb.line(2).length, 0);
    EXPECT_EQ(lb.line(2).width, 0);
    EXPECT_EQ(lb.line(2).start, 16);  // the position of the newline
    EXPECT_EQ(lineText(text, lb.line(3)), "four");
    EXPECT_EQ(lb.maxLineWidth(), m.width("one two"));
}

TEST(DLineBreaker, EndsAndRefusals) {
    MeasuringDC m;
    DLineBreaker lb;
    EXPECT_FALSE(lb.breakString(m.dc, "ab\ncd\n", -1));  // ends in a newline: false, lines kept
    EXPECT_EQ(lb.count, 2);
    // An empty text is processed, not refused: it clears the two lines left by the call before.
    EXPECT_FALSE(lb.breakString(m.dc, "", -1));
    EXPECT_EQ(lb.count, 0);
    EXPECT_FALSE(lb.breakString(m.dc, "   ", 100));
    EXPECT_FALSE(lb.breakString(m.dc, nullptr, 100));
    // Puts a known line in the list, so the refused widths 0 and -2 can be seen to leave it alone.
    // Of the values below 1, only -1 has a meaning.
    lb.setLine(TextLine{0, 1, 1}, 0);
    EXPECT_FALSE(lb.breakString(m.dc, "abc", 0));
    EXPECT_FALSE(lb.breakString(m.dc, "abc", -2));
    EXPECT_EQ(lb.count, 1);  // a refused call leaves the list alone
}

TEST(DLineBreaker, WordsWrapAtTheWidth) {
    MeasuringDC m;
    DLineBreaker lb;
    std::string text = "aaa bbb   aaa";
    // The limit is exactly the width of the first two words, so this checks that a line may fill
    // the width completely. One pixel less, below, moves "bbb" to a line of its own.
    int limit = m.width("aaa bbb");
    ASSERT_TRUE(lb.breakString(m.dc, text.c_str(), limit));
    ASSERT_EQ(lb.count, 2);
    EXPECT_EQ(lineText(text, lb.line(0)), "aaa bbb");
    EXPECT_EQ(lb.line(0).width, limit);
    EXPECT_EQ(lineText(text, lb.line(1)), "aaa");  // leading blanks skipped
    EXPECT_EQ(lb.line(1).width, m.width("aaa"));
    ASSERT_TRUE(lb.breakString(m.dc, text.c_str(), limit - 1));
    ASSERT_EQ(lb.count, 3);
    EXPECT_EQ(lineText(text, lb.line(1)), "bbb");
}

TEST(DLineBreaker, LongWordIsCut) {
    MeasuringDC m;
    DLineBreaker lb;
    std::string text = "abcdefghij";
    int limit = m.width("abc");
    ASSERT_TRUE(lb.breakString(m.dc, text.c_str(), limit));
    ASSERT_GE(lb.count, 3);
    std::string joined;
    for (int i = 0; i < lb.count; ++i) {
        TextLine l = lb.line(i);
        EXPECT_GE(l.length, 1);
        // A word too long for any line is cut between characters, as many as fit at a time, so no
        // piece exceeds the limit.
        EXPECT_LE(l.width, limit);
        EXPECT_EQ(l.width, m.width(lineText(text, l)));
        joined += lineText(text, l);
    }
    // The pieces joined again give the text, so no character is lost or doubled at a cut.
    EXPECT_EQ(joined, text);

    // Narrower than any character: one character per line, never stuck.
    ASSERT_TRUE(lb.breakString(m.dc, text.c_str(), 1));
    ASSERT_EQ(lb.count, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(lb.line(i).length, 1);
}

// Random texts and widths: the lines keep every word character in order,
// stay within the width unless a single character is wider, and the run ends.
TEST(DLineBreaker, RandomTextsCoverEveryCharacter) {
    MeasuringDC m;
    // The fixed seed and the plain remainder give the same texts on every platform, so a failing
    // round can be repeated.
    std::mt19937 rng(7);
    const std::string alphabet = "abcdefgWMil .,  \n";
    for (int round = 0; round < 200; ++round) {
        std::string text;
        int len = 1 + static_cast<int>(rng() % 60);
        for (int i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
        int limit = 1 + static_cast<int>(rng() % 120);
        DLineBreaker lb;
        // The result is ignored on purpose: texts that end in a newline or hold only blanks return
        // false, yet their lines must still pass the checks below.
        lb.breakString(m.dc, text.c_str(), limit);
        std::string words;
        for (char c : text)
            if (c != ' ' && c != '\n') words += c;
        std::string seen;
        int lastEnd = 0;
        for (int i = 0; i < lb.count; ++i) {
            TextLine l = lb.line(i);
            // Lines must follow each other without overlapping. Gaps are fine, since blanks and
            // newlines between lines are dropped.
            ASSERT_GE(l.start, lastEnd);
            lastEnd = l.start + l.length;
            std::string piece = lineText(text, l);
            if (l.length > 1) {
                EXPECT_LE(l.width, limit) << text << " / " << limit;
            }
            EXPECT_EQ(piece.find('\n'), std::string::npos);
            for (char c : piece)
                if (c != ' ') seen += c;
        }
        // Blanks are left out on both sides because the breaker may drop them at line ends;
        // everything else must appear once and in order.
        EXPECT_EQ(seen, words) << text << " / " << limit;
    }
}
