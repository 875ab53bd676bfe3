// The command texts of the six plotter languages, byte for byte, driven
// straight on a plotter state the way the front end drives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "planview/plot/plot_drivers.h"

namespace {

// Runs the driver's begin, so the buffer holds the opening commands until the next driver call
// replaces them. The last point is cleared afterwards, which makes the first segment a separate
// one, as nothing can continue from it. The pen table repeats every eight pens: pen 9 reads entry
// 8, and 8 % 8 + 1 gives physical pen 1.
PlotterState freshState(PlotLanguage language) {
    PlotterState s;
    s.language = language;
    s.settings.unitsPerMm = 40;
    for (int i = 0; i < kPlotPenCount; ++i) s.settings.penNumber[static_cast<std::size_t>(i)] = i % 8 + 1;
    plotDriver(language)->begin(s);
    s.lastPoint = kNoPlotPoint;
    return s;
}

PlotPen pen(int n, double width = 0.0) { return PlotPen{1, n, 0, width}; }

std::string bytes(std::initializer_list<int> codes) {
    std::string out;
    for (int c : codes) out += static_cast<char>(c);
    return out;
}

// One separate segment from (10, 5) to (20, 5) mm, then the one that
// continues it to (30, 5), then one that ends where the last one ended.
struct SegmentCase {
    PlotLanguage language;
    const char* separate;
    const char* continuing;
    const char* backwards;
};

TEST(PlotDriversTest, SegmentsAreSeparateContinuingOrDrawnBackwards) {
    const SegmentCase cases[] = {
        {PlotLanguage::Hpgl, "PU;PA 400,200;PD;PA 800,200;", "PA 1200,200;", "PA 400,400;"},
        {PlotLanguage::Hpgl2, "PU;PA 400,200;PD;PA 800,200;", "PA 1200,200;", "PA 400,400;"},
        {PlotLanguage::Bgl, "MA 400 200 DA 800 200 ", "DA 1200 200 ", "DA 400 400 "},
        {PlotLanguage::Dmpl, "U 400,200D 800,200,", "D1200,200,", "D 400,400,"},
    };
    // At 40 units per mm the ends become 400,200, then 800,200, then 1200,200. The three calls
    // must stay in this order, because each text depends on the last point left by the call before
    // it.
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        PlotterState s = freshState(c.language);
        const PlotDriver& d = *plotDriver(c.language);
        s.penDownNeeded = false;
        d.line(s, 10, 5, 20, 5);
        EXPECT_EQ(s.commandBuffer, c.separate);
        d.line(s, 20, 5, 30, 5);
        EXPECT_EQ(s.commandBuffer, c.continuing);
        // The end (30, 5) is the last point, 1200,200, so only the start is sent and the stroke
        // runs from end to start. The last point therefore becomes 400,400, the segment's own
        // start.
        d.line(s, 10, 10, 30, 5);
        EXPECT_EQ(s.commandBuffer, c.backwards);
        EXPECT_EQ(s.lastPoint, (PlotUnitPoint{400, 400}));
    }
}

TEST(PlotDriversTest, HpglBeginsPensAndEndsAsThePlotterExpects) {
    PlotterState s = freshState(PlotLanguage::Hpgl);
    EXPECT_EQ(s.commandBuffer, "IN;LT;SP 0;PA 0,0;");
    const PlotDriver& d = hpglDriver();
    d.pen(s, pen(9));
    EXPECT_EQ(s.commandBuffer, "SP 1;");  // pen 9 is physical pen 1
    d.pen(s, pen(9));
    EXPECT_EQ(s.commandBuffer, "");
    // Puts the last point on the start of the next segment, so that it counts as a continuing one.
    // The PD in its text then comes from the pending pen-down and not from a separate start.
    s.lastPoint = {400, 200};
    d.line(s, 10, 5, 10, 6);
    EXPECT_EQ(s.commandBuffer, "PD;PA 400,240;");  // HP-GL puts the pen down after a pen change

    PlotterState middle;
    middle.settings.unitsPerMm = 40;
    middle.settings.plotOptions = kPlotOriginAtMiddle;
    d.begin(middle);
    EXPECT_DOUBLE_EQ(middle.sx, 590.0);
    // The middle of the sheet is taken off before scaling: x 590 becomes 0 and x 600 becomes (600
    // - 590) * 40 = 400.
    d.line(middle, 590, 430, 600, 430);
    EXPECT_EQ(middle.commandBuffer, "PU;PA 0,0;PD;PA 400,0;");
    d.end(middle);
    EXPECT_EQ(middle.commandBuffer, "PU;PA -590,-430;SP 0;");
}

TEST(PlotDriversTest, HpglTwoDescribesTheSheetAndLeavesThePenUpAfterPenChanges) {
    PlotterState s;
    s.settings.unitsPerMm = 40;
    s.settings.paperWidth = 420;
    s.settings.paperHeight = 297;
    s.settings.maxPen = 8;
    hpgl2Driver().begin(s);
    // PS gives the sheet in plotter units, 420 * 40 = 16800 by 297 * 40 = 11880, and NP takes
    // maxPen.
    EXPECT_EQ(s.commandBuffer, "\x1b%-1BBPINPS16800,11880;NP8;LA1,4,2,6;SP0;CR 0,255,0,255,0,255;");
    s.settings.penNumber[2] = 3;
    s.lastPoint = {400, 200};
    s.penDownNeeded = false;
    hpgl2Driver().pen(s, pen(3));
    EXPECT_EQ(s.commandBuffer, "SP 3;");
    hpgl2Driver().line(s, 10, 5, 20, 5);
    // The pen change kept the last point and asked for no pen-down, so the continuing segment is a
    // bare PA, where HP-GL would lead with PD.
    EXPECT_EQ(s.commandBuffer, "PA 800,200;");
    hpgl2Driver().end(s);
    EXPECT_EQ(s.commandBuffer, "PUSP0PG;");
}

TEST(PlotDriversTest, HpglTextsGiveSizeDirectionAndAClosedLabel) {
    PlotterState s = freshState(PlotLanguage::Hpgl);
    PlotTextLine t;
    t.x = 10;
    t.y = 5;
    t.charHeight = 5.0;
    t.charWidth = 10.0 / 3.0;
    // The label end (3) and other control bytes inside the text are blanks.
    t.chars = std::string(
        "A\x03"
        "B\x02",
        4);
    hpglDriver().text(s, t);
    // SI is in centimetres and takes two thirds of the cell width: 10/3 mm * 2/3 = 2.22 mm,
    // written 0.222. The text literal is split because \x03B would be read as one hex escape, and
    // its length is passed explicitly.
    EXPECT_EQ(s.commandBuffer, "SI 0.222,0.500;DI 1.000,0.000;SL 0.000;PU;PA 400,200;LBA B \x03");
}

TEST(PlotDriversTest, CalCompMovesAreRadixNinetyFiveDeltas) {
    std::string out;
    calcompMove(out, 400, 200);
    // Each delta is written in base 95 with 32 added to every digit: 400 = 4 * 95 + 20 gives 36,
    // 52 and 200 = 2 * 95 + 10 gives 34, 42. The leading byte changes with the signs and digit
    // counts of the two deltas.
    EXPECT_EQ(out, bytes({52, 36, 52, 34, 42}));
    out.clear();
    calcompMove(out, 1, 0);
    EXPECT_EQ(out, "F!");
    out.clear();
    calcompMove(out, 0, 0);
    EXPECT_EQ(out, "8  ");
    std::string twice, once;
    calcompMove(twice, 40000, 0);
    calcompMove(once, 20000, 0);
    // A delta of 40000 is too long for one move and is cut into two equal ones.
    EXPECT_EQ(twice, once + once);
    out.clear();
    calcompMove(out, -1, 0);
    // The sign sits in the leading byte; the digit is still the magnitude, 1 + 32 = 33.
    EXPECT_EQ(out, bytes({37 + 32, 33}));
    EXPECT_EQ(calcompRecord("ab"), "\x02 ab\x03\x03\x03");
    EXPECT_EQ(calcompRecord(""), "");
    // An empty body and one of 246 bytes both give no record at all, not a cut one.
    EXPECT_EQ(calcompRecord(std::string(246, 'x')), "");
}

TEST(PlotDriversTest, CalCompPensSegmentsAndTexts) {
    PlotterState s = freshState(PlotLanguage::CalComp);
    EXPECT_EQ(s.commandBuffer.rfind("&&&&CALCOMP DEVICE CONTROL\r\n", 0), 0u);
    const PlotDriver& d = calcompDriver();
    d.pen(s, pen(5));
    EXPECT_EQ(s.commandBuffer, calcompRecord("$%"));
    d.pen(s, pen(5));
    EXPECT_EQ(s.commandBuffer, "");
    // Pens 95 to 99 would be bytes above 126: they go as pen 94.
    d.pen(s, pen(97));
    // The pen byte is the drawing's pen number plus 32, not the physical pen from the table: pen
    // 97 would map to 1 there, but goes out as 94 + 32 = 126, a tilde.
    EXPECT_EQ(s.commandBuffer, calcompRecord("$~"));
    // Deltas count from the last point, so with 0,0 here the first move to (10, 5) is the full
    // 400,200. The second is the segment itself, 1 mm or 40 units.
    s.lastPoint = {0, 0};
    d.line(s, 10, 5, 11, 5);
    std::string separate = "-!#";
    calcompMove(separate, 400, 200);
    separate += '"';
    calcompMove(separate, 40, 0);
    EXPECT_EQ(s.commandBuffer, calcompRecord(separate));
    d.line(s, 11, 5, 12, 5);
    std::string continuing;
    calcompMove(continuing, 40, 0);
    EXPECT_EQ(s.commandBuffer, calcompRecord(continuing));

    PlotTextLine t;
    t.charHeight = 5.0;
    t.charWidth = 10.0 / 3.0;
    t.chars = std::string(100, 'x');
    t.x = 12;
    t.y = 5;
    d.text(s, t);
    std::string text = "+%/";
    calcompMove(text, 0, 200);
    calcompMove(text, 32767, 0);
    calcompMove(text, 0, 1);
    calcompMove(text, 0, 1);
    calcompMove(text, 0, 0);
    text += '%';
    // The count byte and the characters must agree: the text of 100 is cut to 77 and the count is
    // written as 77 + 32.
    text += static_cast<char>(77 + 32);
    text += std::string(77, 'x');
    EXPECT_EQ(s.commandBuffer, calcompRecord(text));
    d.end(s);
    EXPECT_EQ(s.commandBuffer, calcompRecord("!!*8$!)!"));
}

TEST(PlotDriversTest, BglAndDmplTextsAndCircles) {
    PlotterState b = freshState(PlotLanguage::Bgl);
    PlotTextLine t;
    t.charWidth = 2.0;
    t.charHeight = 3.0;
    t.chars = "ABCD";
    bglDriver().text(b, t);
    // TV moves on by the whole text, 4 characters of 2 mm at 40 units per mm, which is 320.
    EXPECT_EQ(b.commandBuffer, "TZ 80 120 0 MA 0 0 TX 4 ABCD TV 320 0 ");
    bglDriver().circle(b, 10, 5, 2);
    EXPECT_EQ(b.commandBuffer, "AC 400 200 80 ");
    // The pen's place after a circle is not relied on, so the next segment has to start with a
    // move.
    EXPECT_EQ(b.lastPoint, kNoPlotPoint);

    PlotterState m = freshState(PlotLanguage::Dmpl);
    t.charHeight = 1.0;
    t.charWidth = 2.0 / 3.0;
    t.angle = 90.0;
    t.chars = "a_b";
    dmplDriver().text(m, t);
    // The underscore ends a DM/PL label, so the one inside the text is sent as a blank. The
    // direction is cosine and sine times 10000, for 90 degrees 0 and 10000.
    EXPECT_EQ(m.commandBuffer, "U 0,0S(S6,W4,NI,G0,X0,Y10000)a b_");
    t.charHeight = 50.0;
    dmplDriver().text(m, t);
    EXPECT_NE(m.commandBuffer.find("S(S255,"), std::string::npos);
    dmplDriver().circle(m, 10, 5, 2);
    EXPECT_EQ(m.commandBuffer, "U CC 400,200,80,");
}

TEST(PlotDriversTest, PostScriptPathsInPointsWithEscapedTexts) {
    PlotterState s;
    s.settings.paperWidth = 420;
    s.settings.paperHeight = 297;
    s.title = "site";
    postScriptDriver().begin(s);
    EXPECT_EQ(s.commandBuffer.rfind("%!PS-Adobe-2.0 EPSF-1.2\n", 0), 0u);
    EXPECT_NE(s.commandBuffer.find("%%Title: site\n"), std::string::npos);
    // The sheet in points, rounded to whole ones: 420 * 72 / 25.4 = 1190.55 gives 1191 and 297 mm
    // gives 842.
    EXPECT_NE(s.commandBuffer.find("%%BoundingBox: 0 0 1191 842\n"), std::string::npos);
    EXPECT_NE(s.commandBuffer.find("0 0 1191 842 rectclip\n"), std::string::npos);

    const PlotDriver& d = postScriptDriver();
    d.pen(s, pen(3, 0.35));
    EXPECT_EQ(s.commandBuffer, "0.35 setlinewidth");
    d.pen(s, pen(4, 0.35));
    // Only a new line width is written; another pen number with the same width changes nothing.
    EXPECT_EQ(s.commandBuffer, "");
    d.line(s, 0, 0, 100, 0);
    EXPECT_EQ(s.commandBuffer, "newpath\ngsave\n0.00 0.00 moveto\n283.46 0.00 lineto\nstroke\ngrestore\n");
    d.circle(s, 0, 0, 10);
    EXPECT_EQ(s.commandBuffer, "newpath\ngsave\n0.00 0.00 28.35 0 360 arc\nstroke\ngrestore\n");
    PlotTextLine t;
    t.x = 10;
    t.y = 10;
    t.charHeight = 3.0;
    t.angle = 30.0;
    t.chars = "a(b)\\";
    d.text(s, t);
    // The text's position is in whole points, 10 mm = 28.35 written as 28.00, while its size keeps
    // four decimals. The angle goes first because it stays on the stack under the coordinates
    // until rotate takes it. Brackets and backslashes are escaped, or they would end or alter the
    // string.
    EXPECT_EQ(s.commandBuffer,
              "newpath\ngsave\n/HELVETICA 8.5039 exch findfont exch scalefont setfont\n"
              "30.00 28.00 28.00 moveto currentpoint translate rotate\n"
              "(a\\(b\\)\\\\) 0.00 0.00 moveto show\nstroke\ngrestore\n");
    d.end(s);
    EXPECT_EQ(s.commandBuffer, "%%Trailer");
}

TEST(PlotDriversTest, PlotterUnitsStayInsideTheirRange) {
    // Half a unit is added and the result cut towards zero: -2.7 + 0.5 = -2.2 gives -2, not the
    // nearest whole number -3.
    EXPECT_EQ(plotUnits(-2.7), -2);
    EXPECT_EQ(plotUnits(2.5), 3);
    // Values beyond int are held at its limits, because converting an out-of-range double to int
    // is undefined in C++.
    EXPECT_EQ(plotUnits(1e30), 2147483647);
    EXPECT_EQ(plotUnits(-1e30), -2147483647 - 1);
    PlotterState s = freshState(PlotLanguage::Hpgl);
    hpglDriver().line(s, 1e12, 0, 0, 0);
    EXPECT_EQ(s.commandBuffer, "PU;PA 2147483647,0;PD;PA 0,0;");
}

}  // namespace
