// Fonts, metrics, text output and the line layout of DrawText.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "desktop/gdi.h"

using namespace desktop;

namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);
constexpr Color kBlue = rgb(0, 0, 255);

// A white 32-bit drawing surface in memory for one test. It owns its device context and bitmap and
// frees both when it goes out of scope; fonts selected into it remain the test's to remove and
// delete.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    // The bitmap the context came with, kept so that it can be selected back before the deletion.
    HBITMAP old;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, bitmap);
        clear();
    }
    ~Canvas() {
        // The order matters: GDI does not delete a bitmap that is still selected, so it is taken
        // out first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Resets pixels only. Font, alignment, colours and current position stay, so a loop can clear
    // between cases without setting them again.
    void clear() {
        Rect r{0, 0, w, h};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // Gives the coordinates of the pixels that differ from the background. As sets, two drawings
    // can be compared for equality, or one moved and then compared.
    std::set<std::pair<int, int>> ink(Color background = kWhite) const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (GetPixel(dc, x, y) != background) s.insert({x, y});
        return s;
    }
};

// A positive height is that of the character cell, a negative one that of the em without internal
// leading. The escapement, in tenths of a degree, also serves as orientation, so the glyphs turn
// with their baseline. Width 0 keeps the face's proportions. The caller deletes the font.
HFONT font(const char* face, int height, int weight = FW_NORMAL, int escapement = 0, int width = 0,
           bool italic = false) {
    return CreateFont(height, width, escapement, escapement, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                      face);
}

// Right and bottom lie one past the last pixel: points (20, 10) and (22, 12) give 20, 10, 23, 13.
// Without points the result is inside out, left far above right, so tests check for ink first
// where that matters.
Rect boundsOf(const std::set<std::pair<int, int>>& pts) {
    Rect r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (auto [x, y] : pts) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
    }
    return r;
}

std::set<std::pair<int, int>> shifted(const std::set<std::pair<int, int>>& pts, int dx, int dy) {
    std::set<std::pair<int, int>> out;
    for (auto [x, y] : pts) out.insert({x + dx, y + dy});
    return out;
}

// Compares the fields that describe size, weight, slant and pitch; a difference in another field
// of TEXTMETRIC goes unnoticed.
bool sameMetrics(const TEXTMETRIC& a, const TEXTMETRIC& b) {
    return a.tmHeight == b.tmHeight && a.tmAscent == b.tmAscent && a.tmDescent == b.tmDescent &&
           a.tmInternalLeading == b.tmInternalLeading && a.tmExternalLeading == b.tmExternalLeading &&
           a.tmAveCharWidth == b.tmAveCharWidth && a.tmMaxCharWidth == b.tmMaxCharWidth &&
           a.tmWeight == b.tmWeight && a.tmItalic == b.tmItalic && a.tmPitchAndFamily == b.tmPitchAndFamily;
}

// The file of the face fontconfig gives for a family.
std::string fontFile(const char* family) {
    FcInit();
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    // Both substitutions have to come before the match: they add the configured aliases and the
    // default values that FcFontMatch works with.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    std::string file;
    FcChar8* f = nullptr;
    // The string belongs to the pattern m, so it is copied before m is destroyed. With no match
    // the result stays empty, which the caller checks.
    if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
}

}  // namespace

TEST(TextFonts, ArialResolvesToLiberationSansWithEqualMetrics) {
    HFONT probe = font("Arial", 16);
    EXPECT_EQ(ResolvedFontFamily(probe), "Liberation Sans");
    DeleteObject(probe);
    Canvas c(4, 4);
    // Both signs are tried, since cell heights and em heights take different ways to a size.
    for (int height : {8, 12, 16, 20, 33, 64, -11, -14, -40}) {
        TEXTMETRIC tm[2];
        std::vector<int> widths[2];
        const char* faces[2] = {"Arial", "Liberation Sans"};
        for (int i = 0; i < 2; ++i) {
            HFONT f = font(faces[i], height);
            HFONT old = SelectObject(c.dc, f);
            ASSERT_TRUE(GetTextMetrics(c.dc, &tm[i]));
            // Characters 32 to 255 inclusive are 224 widths.
            widths[i].resize(224);
            ASSERT_TRUE(GetCharWidth32(c.dc, 32, 255, widths[i].data()));
            SelectObject(c.dc, old);
            DeleteObject(f);
        }
        EXPECT_TRUE(sameMetrics(tm[0], tm[1])) << height;
        EXPECT_GT(tm[0].tmExternalLeading + tm[0].tmInternalLeading, 0) << height;
        EXPECT_EQ(widths[0], widths[1]) << height;
        // Asking twice gives the same answer.
        HFONT again = font("Arial", height);
        // A new handle with the same description must measure like the first one, which is already
        // deleted.
        HFONT old = SelectObject(c.dc, again);
        TEXTMETRIC tm2;
        GetTextMetrics(c.dc, &tm2);
        EXPECT_TRUE(sameMetrics(tm[0], tm2));
        SelectObject(c.dc, old);
        DeleteObject(again);
    }
}

TEST(TextFonts, MetricsAndWidthsFollowTheFaceTables) {
    // The face's own tables, read with FreeType, give the expected values.
    std::string file = fontFile("Liberation Sans");
    ASSERT_FALSE(file.empty());
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
    // The table belongs to the face, so the face stays open until the last comparison is done.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    // Held as doubles, so that the divisions below are not cut to whole numbers.
    double winA = os2->usWinAscent, winD = os2->usWinDescent, upem = face->units_per_EM;
    Canvas c(4, 4);
    for (int height : {10, 16, 25, 48}) {
        HFONT f = font("Arial", height);
        HFONT old = SelectObject(c.dc, f);
        TEXTMETRIC tm;
        ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
        EXPECT_EQ(tm.tmHeight, height);
        // The cell is shared out in the ratio of the two win values. With ascent 900, descent 300
        // and height 16, the ascent is 16 * 900 / 1200 = 12.
        EXPECT_EQ(tm.tmAscent, std::lround(winA * height / (winA + winD)));
        // The descent is the remainder and is not rounded by itself, so the two parts add up to
        // the height.
        EXPECT_EQ(tm.tmDescent, height - tm.tmAscent);
        // The em size in pixels, left unrounded for the widths. In the same example, with 1000
        // units to the em, it is 13.33; the internal leading rounds it to 13 and gets 3.
        double ppem = height * upem / (winA + winD);
        EXPECT_EQ(tm.tmInternalLeading, height - std::lround(ppem));
        for (unsigned char ch : std::string("AMWimj0@ ")) {
            // Unscaled loading gives the advance in font units, free of hinting. An advance of 500
            // units at 13.33 pixels per 1000 is 6.67, expected as 7.
            ASSERT_EQ(FT_Load_Char(face, ch, FT_LOAD_NO_SCALE), 0);
            int w;
            GetCharWidth(c.dc, ch, ch, &w);
            EXPECT_EQ(w, std::lround(face->glyph->metrics.horiAdvance * ppem / upem)) << height << " " << ch;
        }
        // Bytes are Windows-1252 characters: 0x80 is the euro sign, 0x96 the en dash.
        for (auto [byte, code] : {std::pair<unsigned, unsigned>{0x80, 0x20AC}, {0x96, 0x2013}, {0xE9, 0xE9}}) {
            // FreeType is asked for the Unicode value and GetCharWidth for the byte. For 0xE9 both
            // numbers are the same.
            ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_SCALE), 0);
            int w;
            GetCharWidth(c.dc, byte, byte, &w);
            EXPECT_EQ(w, std::lround(face->glyph->metrics.horiAdvance * ppem / upem)) << height << " " << byte;
        }
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
    // The face goes before the library it was opened from.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(TextFonts, StringWidthIsTheSumOfItsCharacterWidths) {
    Canvas c(4, 4);
    const char* texts[] = {"Hello, World", "iiiWWW", "\xE9t\xE9 \x80 100 \x96 \xBD", "", "Lumbrix 1:500"};
    // The variants cover bold, em height with italic, a forced width, another face and a 45 degree
    // turn. The turned font is measured along its baseline, so the same sum holds for it.
    HFONT fonts[] = {font("Arial", 17),
                     font("Arial", 30, FW_BOLD),
                     font("Arial", -13, FW_NORMAL, 0, 0, true),
                     font("Arial", 24, FW_NORMAL, 0, 12),
                     font("Liberation Serif", 21),
                     font("Arial", 20, FW_NORMAL, 450)};
    for (HFONT f : fonts) {
        HFONT old = SelectObject(c.dc, f);
        TEXTMETRIC tm;
        GetTextMetrics(c.dc, &tm);
        int widths[256];
        ASSERT_TRUE(GetCharWidth(c.dc, 0, 255, widths));
        for (const char* t : texts) {
            int sum = 0;
            // The cast matters where char is signed: byte 0xE9 would otherwise be index -23.
            for (const char* p = t; *p; ++p) sum += widths[static_cast<unsigned char>(*p)];
            Size size;
            ASSERT_TRUE(GetTextExtentPoint32(c.dc, t, static_cast<int>(std::strlen(t)), &size));
            // The extent adds widths already rounded to pixels, with no kerning between
            // neighbours, so runs can be measured in pieces.
            EXPECT_EQ(size.cx, sum) << t;
            EXPECT_EQ(size.cy, tm.tmHeight);
        }
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
    // A range that runs backwards, here 20 to 10 and without a buffer, is refused.
    EXPECT_FALSE(GetCharWidth(c.dc, 20, 10, nullptr));
}

TEST(TextFonts, WidthBoldAndFaceChoicesShowInTheMetrics) {
    Canvas c(4, 4);
    // Takes over the font and deletes it after measuring, which lets the calls below pass a font
    // made on the spot. The results are returned by value and outlive it.
    auto metrics = [&](HFONT f) {
        HFONT old = SelectObject(c.dc, f);
        TEXTMETRIC tm;
        GetTextMetrics(c.dc, &tm);
        Size s;
        GetTextExtentPoint32(c.dc, "Width test", 10, &s);
        SelectObject(c.dc, old);
        DeleteObject(f);
        return std::make_pair(tm, s.cx);
    };
    auto [normal, normalWidth] = metrics(font("Arial", 20));
    // The width asked for is an average character width, so twice the measured average should
    // stretch the text to double.
    auto [stretched, stretchedWidth] = metrics(font("Arial", 20, FW_NORMAL, 0, 2 * normal.tmAveCharWidth));
    EXPECT_EQ(stretched.tmAveCharWidth, 2 * normal.tmAveCharWidth);
    // The ten characters are rounded one by one, so the total may stray. For a normal width of 80
    // the limit is 160 give or take 14.
    EXPECT_NEAR(stretchedWidth, 2.0 * normalWidth, 0.05 * normalWidth + 10);
    EXPECT_EQ(stretched.tmHeight, normal.tmHeight);
    auto [bold, boldWidth] = metrics(font("Arial", 20, FW_BOLD));
    EXPECT_EQ(bold.tmWeight, FW_BOLD);
    EXPECT_GT(boldWidth, normalWidth);
    // The lambda has deleted its bold font, so the family is asked of a new one.
    HFONT bf = font("Arial", 20, FW_BOLD);
    EXPECT_EQ(ResolvedFontFamily(bf), "Liberation Sans");
    DeleteObject(bf);
    HFONT unknown = font("No Such Face Anywhere", 20);
    EXPECT_FALSE(ResolvedFontFamily(unknown).empty());  // falls back to an installed face
    DeleteObject(unknown);
}

TEST(TextOutput, AlignmentPlacesTheSameInkAroundTheReferencePoint) {
    Canvas c(200, 80);
    HFONT f = font("Arial", 28);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    const char* text = "Hgq";
    Size size;
    GetTextExtentPoint32(c.dc, text, 3, &size);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    ASSERT_TRUE(TextOut(c.dc, 20, 10, text, 3));  // top left by default
    // This ink, drawn from (20, 10), is the pattern the aligned drawings must repeat pixel for
    // pixel.
    auto reference = c.ink();
    ASSERT_FALSE(reference.empty());
    Rect b = boundsOf(reference);
    EXPECT_GE(b.left, 20);
    EXPECT_LE(b.right, 20 + size.cx);
    EXPECT_GE(b.top, 10);
    EXPECT_LE(b.bottom, 10 + size.cy);
    EXPECT_GT(b.bottom, 10 + tm.tmAscent);  // the descenders go below the baseline

    // Each case adds to (60, 10) what its alignment takes off again. For a text 40 wide and 28
    // high, right and bottom alignment at (100, 38) starts it at (60, 10), which is 40 to the
    // right of the reference.
    struct Case {
        unsigned align;
        int x, y;
    } cases[] = {
        {TA_LEFT | TA_BASELINE, 60, 10 + tm.tmAscent}, {TA_RIGHT | TA_TOP, 60 + size.cx, 10},
        {TA_LEFT | TA_BOTTOM, 60, 10 + size.cy},       {TA_RIGHT | TA_BOTTOM, 60 + size.cx, 10 + size.cy},
        {TA_CENTER | TA_TOP, 60 + size.cx / 2, 10},
    };
    for (const Case& k : cases) {
        c.clear();
        SetTextAlign(c.dc, k.align);
        TextOut(c.dc, k.x, k.y, text, 3);
        // Every case puts the text's top-left corner at (60, 10).
        EXPECT_EQ(c.ink(), shifted(reference, 40, 0)) << "align " << k.align;
    }
    // The canvas gives back only its bitmap, so the font is replaced by a stock one here; a font
    // still selected must not be deleted.
    SelectObject(c.dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    DeleteObject(f);
}

TEST(TextOutput, OpaqueModeFillsTheCellAndTransparentModeDoesNot) {
    Canvas c(120, 40);
    HFONT f = font("Arial", 20);
    SelectObject(c.dc, f);
    SetBkColor(c.dc, kBlue);
    SetTextColor(c.dc, kBlack);
    Size size;
    GetTextExtentPoint32(c.dc, "Box", 3, &size);
    // A new context starts in opaque mode, and the first half of the test relies on that default.
    ASSERT_EQ(GetBkMode(c.dc), OPAQUE);
    TextOut(c.dc, 5, 5, "Box", 3);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            // The cell includes its left and top edge and stops before 5 + size.cx and 5 +
            // size.cy.
            bool cell = x >= 5 && x < 5 + size.cx && y >= 5 && y < 5 + size.cy;
            Color px = GetPixel(c.dc, x, y);
            // Inside the cell only the two pure colours may occur, so blended edge pixels would
            // fail as well.
            if (cell)
                ASSERT_TRUE(px == kBlue || px == kBlack) << x << "," << y;
            else
                ASSERT_EQ(px, kWhite) << x << "," << y;
        }
    c.clear();
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 5, 5, "Box", 3);
    // Ink is whatever is not white, so a single blue pixel left by a background fill would be
    // found here.
    for (auto [x, y] : c.ink()) ASSERT_EQ(GetPixel(c.dc, x, y), kBlack);
    SelectObject(c.dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    DeleteObject(f);
}

TEST(TextOutput, EscapementTurnsTheBaselineCounterClockwise) {
    const char* text = "Rotated";
    // Escapements are tenths of a degree, counter-clockwise: 900 runs up the screen, 1800 to the
    // left and 2700 down.
    struct Case {
        int escapement;
        // Expected extent of the ink around the reference point (100, 100).
        bool upward, leftward, downward;
    } cases[] = {{900, true, false, false}, {1800, false, true, false}, {2700, false, false, true}};
    for (const Case& k : cases) {
        // The reference point is the middle of the canvas, which leaves 100 pixels for the text in
        // each direction.
        Canvas c(200, 200);
        HFONT f = font("Arial", 24, FW_NORMAL, k.escapement);
        SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        SetTextAlign(c.dc, TA_LEFT | TA_BASELINE);
        Size size;
        GetTextExtentPoint32(c.dc, text, 7, &size);
        TextOut(c.dc, 100, 100, text, 7);
        Rect b = boundsOf(c.ink());
        if (k.upward) {
            // The bottom is exclusive, so 101 still allows ink in row 100, the row of the
            // reference point.
            EXPECT_LE(b.bottom, 101);
            // The text's length now lies along y. Three pixels are allowed for the gap between the
            // advance width and the ink of the end letters.
            EXPECT_NEAR(b.top, 100 - size.cx, 3);
            EXPECT_LT(b.right - b.left, size.cy);  // the glyphs stand on a vertical baseline
            EXPECT_LE(b.left, 100);
        }
        if (k.leftward) {
            EXPECT_LE(b.right, 101);
            EXPECT_NEAR(b.left, 100 - size.cx, 3);
            EXPECT_GE(b.top, 99);  // upside down: the letters hang below the baseline
        }
        if (k.downward) {
            EXPECT_GE(b.top, 99);
            // Here the length is added, since y grows downward on the screen.
            EXPECT_NEAR(b.bottom, 100 + size.cx, 3);
            EXPECT_GE(b.right, 100);
        }
        SelectObject(c.dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
        DeleteObject(f);
    }
}

TEST(TextOutput, UpdatingTheCurrentPositionChainsRuns) {
    Canvas c(200, 40);
    HFONT f = font("Arial", 20);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 10, 5, "abcdef", 6);
    auto whole = c.ink();
    c.clear();
    // In this mode TextOut ignores the coordinates it is given, starts at the current position and
    // moves that on by the text's width. The two zeros below therefore have no effect.
    SetTextAlign(c.dc, TA_UPDATECP);
    // The start has to be set before the first run; after that each run begins where the last one
    // ended.
    MoveToEx(c.dc, 10, 5, nullptr);
    TextOut(c.dc, 0, 0, "abc", 3);
    TextOut(c.dc, 0, 0, "def", 3);
    EXPECT_EQ(c.ink(), whole);
    Size size;
    GetTextExtentPoint32(c.dc, "abcdef", 6, &size);
    Point p;
    GetCurrentPositionEx(c.dc, &p);
    // Both runs together advance x by the width of the whole text, and y does not move.
    EXPECT_EQ(p, (Point{10 + size.cx, 5}));
    SelectObject(c.dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    DeleteObject(f);
}

TEST(TextLayout, CalculatedRectanglesAndLineBreaks) {
    Canvas c(300, 200);
    HFONT f = font("Arial", 16);
    SelectObject(c.dc, f);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    auto width = [&](const char* s) {
        Size size;
        GetTextExtentPoint32(c.dc, s, static_cast<int>(std::strlen(s)), &size);
        return size.cx;
    };
    // The expected width is that of the widest line as drawn: a single & is dropped, && counts as
    // one, and DT_NOPREFIX keeps the mark. A break at the end opens one more line, hence 2 for
    // that text.
    struct Case {
        const char* text;
        unsigned format;
        int expectWidth;
        int expectLines;
    } cases[] = {
        {"One line", DT_SINGLELINE, width("One line"), 1},
        {"first\nsecond line\r\nthird", 0, width("second line"), 3},
        {"ends with a break\n", 0, width("ends with a break"), 2},
        {"&Save as", 0, width("Save as"), 1},
        {"A&&B", 0, width("A&B"), 1},
        {"&Save", DT_NOPREFIX, width("&Save"), 1},
    };
    for (const Case& k : cases) {
        // The rectangle starts without any size, so the right and bottom edges found afterwards
        // are wholly the work of DT_CALCRECT. Left and top must stay at 10 and 20.
        Rect r{10, 20, 10, 20};
        int h = DrawText(c.dc, k.text, -1, &r, k.format | DT_CALCRECT);
        EXPECT_EQ(h, k.expectLines * tm.tmHeight) << k.text;
        EXPECT_EQ(r, (Rect{10, 20, 10 + k.expectWidth, 20 + h})) << k.text;
    }
    // Word breaking: every line fits, no word is split, the words stay in order.
    const char* para = "The site plan shows contours every half metre and the roads in their final levels";
    // Here the width of 120 is an input, the limit for each line, and only the height starts at
    // zero.
    Rect r{0, 0, 120, 0};
    int h = DrawText(c.dc, para, -1, &r, DT_WORDBREAK | DT_CALCRECT);
    int lines = h / tm.tmHeight;
    // The exact number of lines depends on the face, so only a lower bound is asked, along with a
    // height of whole lines.
    EXPECT_GT(lines, 3);
    EXPECT_EQ(h % tm.tmHeight, 0);
    EXPECT_LE(r.right, 120);
    // A word wider than the rectangle keeps a line of its own.
    Rect narrow{0, 0, 10, 0};
    // Ten pixels hold neither word, so each gets its line and the right edge grows beyond 10 to
    // the wider word.
    h = DrawText(c.dc, "wide words", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(h, 2 * tm.tmHeight);
    EXPECT_EQ(narrow.right, width("words"));
    // Tabs advance to stops of 8 average widths.
    Rect tabs{0, 0, 0, 0};
    DrawText(c.dc, "a\tb", -1, &tabs, DT_EXPANDTABS | DT_CALCRECT);
    // The letter a ends before the first stop, so b begins exactly at 8 average widths.
    EXPECT_EQ(tabs.right, 8 * tm.tmAveCharWidth + width("b"));
    SelectObject(c.dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    DeleteObject(f);
}

TEST(TextLayout, DrawnLinesArePlacedAndClippedInTheRectangle) {
    Canvas c(300, 120);
    HFONT f = font("Arial", 18);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    Size size;
    GetTextExtentPoint32(c.dc, "Mid", 3, &size);
    // Reference ink at a known place.
    TextOut(c.dc, 0, 0, "Mid", 3);
    auto ref = c.ink();
    // Places follow from a rectangle 200 wide and 90 high with its corner at (20, 10). A text 30
    // wide is centred at 20 + (200 - 30) / 2 = 105. The reference was drawn at (0, 0), so x and y
    // are also the shift.
    struct Case {
        unsigned format;
        int x, y;
    } cases[] = {
        {DT_SINGLELINE | DT_LEFT, 20, 10},
        {DT_SINGLELINE | DT_RIGHT, 220 - size.cx, 10},
        {DT_SINGLELINE | DT_CENTER, 20 + (200 - size.cx) / 2, 10},
        {DT_SINGLELINE | DT_VCENTER, 20, 10 + (90 - tm.tmHeight) / 2},
        {DT_SINGLELINE | DT_BOTTOM, 20, 100 - tm.tmHeight},
    };
    for (const Case& k : cases) {
        c.clear();
        Rect r{20, 10, 220, 100};
        DrawText(c.dc, "Mid", 3, &r, k.format);
        EXPECT_EQ(c.ink(), shifted(ref, k.x, k.y)) << k.format;
    }
    // Clipped to the rectangle unless DT_NOCLIP.
    c.clear();
    // Only 10 pixels wide, far less than the text, so drawing past the right edge is certain
    // unless it is clipped.
    Rect small{20, 10, 30, 100};
    DrawText(c.dc, "Clipped text", -1, &small, DT_SINGLELINE);
    Rect b = boundsOf(c.ink());
    EXPECT_GE(b.left, 20);
    EXPECT_LE(b.right, 30);
    c.clear();
    DrawText(c.dc, "Clipped text", -1, &small, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(boundsOf(c.ink()).right, 30);
    // The prefix underlines its character.
    c.clear();
    Rect pr{0, 0, 200, 50};
    DrawText(c.dc, "&Mid", -1, &pr, DT_SINGLELINE);
    auto underlined = c.ink();
    // The text sits at (0, 0) like the reference, so its letters must cover the same pixels and
    // the underline can only add to them.
    EXPECT_GT(underlined.size(), ref.size());
    for (auto p : ref) EXPECT_TRUE(underlined.count(p));
    SelectObject(c.dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    DeleteObject(f);
}

namespace {
// Gathers the family names in the vector whose address travels through the LPARAM, so the vector
// must live until the enumeration returns. A result other than zero asks for the next family.
int collect(const LOGFONT* lf, const TEXTMETRIC* tm, std::uint32_t type, LPARAM data) {
    auto* names = reinterpret_cast<std::vector<std::string>*>(data);
    names->push_back(lf->lfFaceName);
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    EXPECT_GT(tm->tmHeight, 0);
    return 1;
}
// Counts its calls and returns 0, which ends the enumeration at the first family.
int stopAtOnce(const LOGFONT*, const TEXTMETRIC*, std::uint32_t, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return 0;
}
}  // namespace

TEST(TextFonts, EnumerationListsTheInstalledFamilies) {
    Canvas c(2, 2);
    std::vector<std::string> names;
    // The enumeration returns what the callback returned last: 1 here after the full list, 0 below
    // where the callback stops it.
    EXPECT_EQ(EnumFontFamilies(c.dc, nullptr, collect, reinterpret_cast<LPARAM>(&names)), 1);
    std::set<std::string> set(names.begin(), names.end());
    // A set drops duplicates, so equal sizes mean each family was reported once.
    EXPECT_EQ(set.size(), names.size());
    EXPECT_TRUE(set.count("Liberation Sans"));
    // Arial is listed as a family of its own although its text is drawn with Liberation Sans.
    EXPECT_TRUE(set.count("Arial"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(installedFontFamilies(), names);
    int calls = 0;
    EXPECT_EQ(EnumFontFamilies(c.dc, nullptr, stopAtOnce, reinterpret_cast<LPARAM>(&calls)), 0);
    EXPECT_EQ(calls, 1);
    names.clear();
    // The name is matched without regard to case, and the callback gets the family's own spelling.
    EnumFontFamilies(c.dc, "liberation sans", collect, reinterpret_cast<LPARAM>(&names));
    EXPECT_EQ(names, std::vector<std::string>{"Liberation Sans"});
}

TEST(TextFonts, AbsurdSizesAreLimited) {
    Canvas c(40, 40);
    // The smallest int is written as a difference because 2147483648 is no int literal. Its sign
    // cannot be turned around without overflow, so the height has to be limited before its size is
    // taken.
    HFONT f = CreateFont(-2147483647 - 1, 2147483647, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                         "Arial");
    LOGFONT lf;
    ASSERT_TRUE(GetLogFont(f, &lf));
    EXPECT_EQ(lf.lfHeight, -16384);
    EXPECT_EQ(lf.lfWidth, 16384);
    SelectObject(c.dc, f);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    // The limited height is negative and so means the em; the cell adds the internal leading and
    // comes out taller than 16384.
    EXPECT_GT(tm.tmHeight, 16384);
    // The glyph is hundreds of times larger than the canvas, and drawing it must still succeed.
    EXPECT_TRUE(TextOut(c.dc, 0, 0, "W", 1));
    SelectObject(c.dc, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    DeleteObject(f);
}
