// The controls the dialogs are made of: font lists and the document font
// check, the list and pop-up list, the plot sheet preview and the program's
// dialog control classes, in plain headless windows and in the fixture dialog.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/document_record.h"
#include "database/document_tables.h"
#include "desktop/controls.h"
#include "desktop/gdi.h"
#include "dialog_fixture.h"
#include "support/stepped_clock.h"
#include "ui/controls/list_controls.h"
#include "ui/controls/palette_controls.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/plot_offset.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/simple_controls.h"
#include "ui/dialog_control_classes.h"
#include "ui/font_lists.h"
#include "ui_fixture.h"

using namespace desktop;
using namespace dialog_fixture;

namespace {

// ---- Fonts ---------------------------------------------------------------------------

class FontCheckTest : public ::testing::Test {
protected:
    // The order matters: the desktop and the resources come first, and the record is made current
    // before initDocumentDatabase, which is given no document as an argument. addTexts relies on
    // the storage this leaves in the record.
    void SetUp() override {
        ASSERT_TRUE(startDesktop(BackendKind::headless));
        ensureProgramResources();
        doc = std::make_unique<DocumentRecord>();
        currentDocument = doc.get();
        initDocumentDatabase();
    }
    // Undoes SetUp in reverse. The database is released while the record is still current, and the
    // global pointer is cleared before the fixture's own destruction frees the record.
    void TearDown() override {
        releaseDocumentDatabase();
        currentDocument = nullptr;
        stopDesktop();
    }
    // Appends texts straight into the document's storage without going through any drawing
    // command. The face is zeroed and then copied with one byte held back, so a name too long for
    // the field is cut but still terminated.
    void addTexts(int n, const char* face) {
        for (int i = 0; i < n; ++i) {
            // The old count is the index of the new text and the count moves on in the same step,
            // so the first text lands in element 0.
            DBText* t = doc->texts.storage.elementAt(doc->texts.count++);
            std::memset(t->font.face, 0, sizeof t->font.face);
            std::strncpy(t->font.face, face, sizeof t->font.face - 1);
        }
    }
    std::unique_ptr<DocumentRecord> doc;
};

// The return value counts the texts whose face was replaced: the 40 in Geneva, not the 10 already
// in Arial.
TEST_F(FontCheckTest, TextsInAMissingFaceGetTheDefaultFaceLookedUpOnce) {
    addTexts(40, "Geneva");
    addTexts(10, "Arial");
    std::strcpy(doc->defaultText.font.face, "Arial");
    // The counter keeps running from whatever came before, so only the difference across the call
    // means anything.
    const int lookupsBefore = fontFaceLookups;
    EXPECT_EQ(enumerateFonts(), 40);
    // One lookup per distinct face and one for the document's own face.
    EXPECT_EQ(fontFaceLookups - lookupsBefore, 3);
    for (int i = 0; i < 50; ++i) EXPECT_STREQ(doc->texts.storage.elementAt(i)->font.face, "Arial") << i;
}

// The document's own face is missing here too and is itself replaced by Arial, yet the result
// stays 2: it counts texts, not the default face.
TEST_F(FontCheckTest, AFaceDifferingInCaseOnlyIsMissing) {
    addTexts(2, "liberation sans");
    std::strcpy(doc->defaultText.font.face, "NoSuchFace");
    EXPECT_EQ(enumerateFonts(), 2);
    EXPECT_STREQ(doc->defaultText.font.face, "Arial");
}

// The installed scalable families as fc-list reports them.
std::set<std::string> fcListFamilies() {
    // One line of output can hold several names of a family separated by commas, and each becomes
    // an entry of its own; the set drops repeats. If the command can't be started or prints
    // nothing the set is empty, which the caller has to rule out.
    std::set<std::string> names;
    FILE* p = popen("fc-list :scalable=true family", "r");
    if (!p) return names;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::stringstream s(line);
        std::string name;
        while (std::getline(s, name, ',')) {
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
            // Names are cut to 32 characters, so a longer family name matches a combo entry only
            // if that is cut at the same length.
            if (!name.empty()) names.insert(name.substr(0, 32));
        }
    }
    pclose(p);
    return names;
}

TEST_F(DialogFixtureTest, FontCombosHoldTheInstalledFacesSortedAndFindAFaceInAnyCase) {
    // The init hook is a plain function pointer, so its lambda can't capture; what it finds
    // travels out through statics. They outlive one run of the test, hence the clear below.
    static std::vector<std::string> entries;
    static int afterRefill = 0;
    static std::string selected;
    entries.clear();
    recorder().onInit = [](int dialog) {
        // The window is fetched by item id 109, while the font functions further down take the
        // control number 9 for the same combo: the id is the number plus 100.
        HWND combo = getItemWindow(dialog, 109);
        while (SendMessage(combo, CB_GETCOUNT, 0, 0) < 12)
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old"));
        // The combo holds at least 12 entries by now. A refill that failed to empty it first would
        // leave 20 or more, so the count of 8 checked later proves the old ones went.
        FontNameList eight;
        for (const char* f : {"H", "G", "F", "E", "D", "C", "B", "A"}) eight.append(f);
        fillFontComboWith(dialog, 9, eight);
        afterRefill = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
        fillFontCombo(dialog, 9);
        const int n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char t[64] = {};
            SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
            entries.push_back(t);
        }
        // Spelled in a mixture of cases that no entry has, so an exact comparison would not find
        // it. The text read back must be the entry's own spelling.
        selectFontInCombo(dialog, 9, "liberation SANS");
        char t[64] = {};
        SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(SendMessage(combo, CB_GETCURSEL, 0, 0)),
                    reinterpret_cast<LPARAM>(t));
        selected = t;
    };
    EXPECT_EQ(run(2, {[] { clickItem(kOkId); }}), kOkId);
    EXPECT_EQ(afterRefill, 8);
    EXPECT_EQ(selected, "Liberation Sans");
    // The order is strcmp's, by byte value, so capital letters come before small ones and no
    // locale has a say.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }));
    std::set<std::string> shown(entries.begin(), entries.end());
    // The combo may offer these three names although fc-list doesn't report them. Erasing a name
    // that isn't there does nothing.
    for (const char* alias : {"Arial", "Times New Roman", "Courier New"}) shown.erase(alias);
    const std::set<std::string> oracle = fcListFamilies();
    // Without this an fc-list that printed nothing would show up as a wrong combo and not as a
    // missing oracle.
    ASSERT_FALSE(oracle.empty());
    EXPECT_EQ(shown, oracle);
}

// ---- Lists ---------------------------------------------------------------------------

class ListTest : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ensureProgramResources();
    }
    // Text rows, and a picture-strip column of pictures 101 and 102.
    static void fill(ListWControl& list, int rows, HWND w) {
        // The strip is the first column, which the tests rely on when they read a cell of column 1
        // as a strip.
        auto* strip = new BitmapStripWControl(w, {0, 0, 1, 1});
        strip->addBitmap(101);
        strip->addBitmap(102);
        list.addColumn(ListWControl::kPictureKey, 20, strip);
        list.addColumn(ListWControl::kTextKey, 80, new TextWControl(w, {0, 0, 1, 1}, "", true));
        list.setRowHeight(14);
        // Inserting at the current count puts each row behind the last. Rows are numbered from 1
        // and values start at 100, so row 5 holds 104.
        for (int i = 0; i < rows; ++i) list.insertRow(list.rowCount, 100 + i);
    }
    // The counter is a static behind a function, so a rowDrawn hook without captures can reach it.
    // Tests set it to 0 before each scroll they measure.
    static int& drawnRows() {
        static int n = 0;
        return n;
    }
};

// The rectangle runs from 10 to 110: seven rows take 98 of its 100 pixels and an eighth would not
// fit. moreBelow is a flag, 1 although three rows are left. The total height is 10 * 14 + 1, row
// 11 lies past the end, and a row height of 101 is refused because it exceeds the rectangle.
TEST_F(ListTest, AHundredPixelsOfFourteenPixelRowsShowSeven) {
    ListWControl list(window, {10, 10, 200, 110});
    fill(list, 10, window);
    list.draw(true);
    EXPECT_EQ(list.visibleCount, 7);
    EXPECT_EQ(list.moreBelow, 1);
    EXPECT_EQ(list.moreAbove, 0);
    EXPECT_EQ(list.rows[7].top, 10 + 7 * 14);  // the eighth is laid out
    EXPECT_EQ(list.totalHeight(), 141);
    EXPECT_EQ(list.rowValue(11), -1);
    EXPECT_EQ(list.rowOfValue(104), 5);
    EXPECT_FALSE(list.setRowHeight(101));
}

TEST_F(ListTest, AClickOnTheSelectedRowsPictureStepsItOnAnotherRowOnlySelects) {
    ListWControl list(window, {10, 10, 200, 110});
    fill(list, 4, window);
    list.draw(true);
    // Reads which picture a row's strip shows. The cast holds only because fill put the strip in
    // column 1.
    auto picture = [&](int row) { return static_cast<BitmapStripWControl*>(list.cellAt(45, 1, row))->current; };
    const int before1 = picture(1), before2 = picture(2);
    // The picture column covers x 10 to 30, so x 12 hits it. Row 1 spans y 10 to 24 and row 2 y 24
    // to 38, which puts the two clicks at 15 and 29 one row apart.
    EXPECT_TRUE(list.click(false, 12, 10 + 5));  // row 1, the selected one
    EXPECT_NE(picture(1), before1);
    EXPECT_TRUE(list.click(false, 12, 10 + 14 + 5));  // row 2
    EXPECT_EQ(list.selectedRow, 2);
    EXPECT_EQ(picture(2), before2);
    EXPECT_FALSE(list.click(false, 12, 10 + 9 * 14));  // below the rows
}

// Row 1 has nothing above it, so the selection goes down to 2. From row 5 it goes up to 4,
// although row 6 is free as well. Row 9 doesn't exist among eight rows, so marking it fails.
TEST_F(ListTest, MarkingTheSelectedRowMovesTheSelection) {
    ListWControl list(window, {10, 10, 200, 110});
    fill(list, 8, window);
    list.draw(true);
    EXPECT_TRUE(list.markRow(1));
    EXPECT_EQ(list.selectedRow, 2);
    list.selectedRow = 5;
    EXPECT_TRUE(list.markRow(5));
    EXPECT_EQ(list.selectedRow, 4);
    EXPECT_EQ(list.isRowMarked(5), 1);
    EXPECT_FALSE(list.markRow(9));
}

TEST_F(ListTest, ScrollingFewerRowsThanVisibleDrawsOnlyTheNewOnes) {
    ListWControl list(window, {10, 10, 200, 110});
    fill(list, 20, window);
    list.draw(true);
    // The hook is set after the first full draw, so that draw isn't counted.
    list.rowDrawn = [](int) { ++drawnRows(); };
    drawnRows() = 0;
    // A direction of -1 moves towards the end of the list: the top row goes from 1 to 3. Five of
    // the seven visible rows stay in view, and just the two that came in are drawn.
    list.scroll(2, -1);
    EXPECT_EQ(list.topRow, 3);
    EXPECT_EQ(drawnRows(), 2);
    drawnRows() = 0;
    list.scroll(1, 1);
    EXPECT_EQ(list.topRow, 2);
    EXPECT_EQ(drawnRows(), 1);
    drawnRows() = 0;
    list.scroll(7, -1);  // a whole page: drawn again whole
    EXPECT_EQ(drawnRows(), list.visibleCount);
}

TEST_F(ListTest, APopupWithoutRowsDrawsItsBevelOnly) {
    PopupListWControl list(window, {40, 300, 120, 316});
    // A row is added and removed again, so the test covers a list that was emptied and not one
    // that never had rows.
    list.appendRow(1, "x");
    list.clearRows();
    list.draw(true);
    const auto px = shot("popup_empty");
    // The pixels are indexed next, which an empty picture would not survive. The loops keep two
    // pixels inside the rectangle, clear of the bevel; right and bottom are exclusive, so the
    // corner pixel is at 119, 315.
    ASSERT_FALSE(px.empty());
    int dark = 0;
    for (int y = 302; y < 315; ++y)
        for (int x = 42; x < 118; ++x)
            if (px[y][x] == ui_test::kBlack) ++dark;
    EXPECT_EQ(dark, 0);                        // no text, no arrow
    EXPECT_NE(px[315][119], ui_test::kWhite);  // the bevel's shadow
    EXPECT_FALSE(list.choose(false, 50, 308));
}

// Nothing waits for a release that never comes: a button found up ends the
// pop-up's tracking at once.
TEST_F(ListTest, APopupEndsTrackingWhenTheButtonIsUpWithoutARelease) {
    // No button press is injected before choose, so its tracking finds the button up from the
    // start. It still returns true and leaves row 1 selected.
    PopupListWControl list(window, {40, 300, 120, 316});
    for (int i = 1; i <= 5; ++i) list.appendRow(i, "Row " + std::to_string(i));
    EXPECT_TRUE(list.choose(false, 50, 308));
    EXPECT_EQ(list.selectedRow, 1);
}

// ---- Plot sheet preview --------------------------------------------------------------

PlotLayout layout(double paperW, double paperH, double drawingW, double drawingH, double scale) {
    // Margins, offsets and orientation keep the defaults of PlotLayout; tests that need others set
    // them on the result.
    PlotLayout l;
    l.paperWidth = paperW;
    l.paperHeight = paperH;
    l.drawingWidth = drawingW;
    l.drawingHeight = drawingH;
    l.scale = scale;
    return l;
}

// Hands the layout over in its word form, so each test that uses it also passes through the
// conversion to words and back.
void give(PlotOffsetWControl& c, const PlotLayout& l) {
    std::uint32_t words[kPlotLayoutWords];
    plotLayoutToWords(l, words);
    c.setParams(words);
}

class PlotPreviewTest : public ui_test::WindowTest {};

// The inner rectangle is 5 pixels in from each side. The width would allow 300 / 297 pixels a unit
// and the height 200 / 210; the smaller one wins, so the paper is about 283 pixels wide and ends
// short of 315.
TEST_F(PlotPreviewTest, APaperFillsTheHeightOfAWiderInnerRectangle) {
    PlotOffsetWControl c(window, {10, 10, 320, 220});  // inner 300 x 200
    give(c, layout(297, 210, 0, 0, 1000));
    EXPECT_DOUBLE_EQ(c.pixelsPerUnit, 200.0 / 210.0);
    EXPECT_EQ(c.paperPixels.top, 15);
    EXPECT_EQ(c.paperPixels.bottom, 215);
    EXPECT_LT(c.paperPixels.right, 315);
    EXPECT_EQ(c.guideLines, (RectI{}));  // offsets 0: no guides
    std::uint32_t words[kPlotLayoutWords];
    c.getParams(words);
    EXPECT_EQ(plotLayoutFromWords(words).paperWidth, 297.0);
}

TEST_F(PlotPreviewTest, DraggingSetsWholeOffsetsTowardZero) {
    PlotOffsetWControl c(window, {10, 10, 320, 220});
    // Paper of 30 x 20 in 300 x 200 pixels gives 10 pixels a unit in both directions, so pixel
    // distances read directly as tenths of a unit.
    PlotLayout l = layout(30, 20, 200, 100, 10);  // 10 pixels a unit; the drawing 20 x 10 units
    give(c, l);
    ASSERT_DOUBLE_EQ(c.pixelsPerUnit, 10.0);
    // The release is arranged before the call, since drag returns only once its tracking is over.
    // 107 pixels are 10.7 units, which become 10; rounding would give 11.
    releaseAt(c.drawingPixels.left + 2 + 107, c.drawingPixels.bottom - 20);
    EXPECT_TRUE(c.drag(false, c.drawingPixels.left + 2, c.drawingPixels.bottom - 20));
    EXPECT_EQ(c.layout.xOffset, 10.0);
    EXPECT_EQ(c.layout.yOffset, 0.0);

    l.marginLeft = 5;
    // The offsets in l are still 0, so giving it again discards the 10 set by the first drag and
    // the second one starts afresh.
    give(c, l);
    const int startX = c.drawingPixels.left + 150;
    // 73 pixels to the left are -7.3 units. Cutting towards zero gives -7, where rounding down
    // would give -8.
    releaseAt(startX - 73, c.drawingPixels.bottom - 20);
    EXPECT_TRUE(c.drag(false, startX, c.drawingPixels.bottom - 20));
    EXPECT_EQ(c.layout.xOffset, -7.0);  // -7.3 units from the printable edge
    EXPECT_FALSE(c.drag(false, 1, 1));  // not on the drawing
}

// A release that never arrives (the button is found up) ends the drag.
TEST_F(PlotPreviewTest, ADragEndsWhenTheButtonIsUpWithoutARelease) {
    PlotOffsetWControl c(window, {10, 10, 320, 220});
    give(c, layout(30, 20, 200, 100, 10));
    EXPECT_TRUE(c.drag(false, c.drawingPixels.left + 2, c.drawingPixels.bottom - 20));
}

TEST_F(PlotPreviewTest, AQuarterTurnSwapsTheDrawingsSides) {
    PlotOffsetWControl c(window, {10, 10, 320, 220});
    // At scale 10 the drawing of 100 x 50 covers 10 x 5 units of paper, which is 100 x 50 pixels
    // again.
    give(c, layout(30, 20, 100, 50, 10));
    EXPECT_EQ(c.drawingPixels.right - c.drawingPixels.left, 100);
    EXPECT_EQ(c.drawingPixels.bottom - c.drawingPixels.top, 50);
    c.setOrientation(2);
    EXPECT_EQ(c.drawingPixels.right - c.drawingPixels.left, 50);
    EXPECT_EQ(c.drawingPixels.bottom - c.drawingPixels.top, 100);
    c.setOrientation(7);  // ignored
    // The orientation sits in the low byte of its word, so the rest is masked off. It still reads
    // 2 after the refused 7.
    EXPECT_EQ(c.layout.orientationWord & 0xFF, 2u);
}

TEST_F(PlotPreviewTest, APaperSideOrScaleOfZeroDrawsAnEmptySheet) {
    PlotOffsetWControl c(window, {10, 10, 320, 220});
    // With a paper side of 0 there is no ratio to compute, so pixelsPerUnit becomes 0 and the
    // drawing shrinks to no width. A scale of 0, given next, would otherwise be a divisor and ends
    // the same way.
    give(c, layout(0, 210, 100, 50, 10));
    EXPECT_EQ(c.pixelsPerUnit, 0.0);
    EXPECT_EQ(c.drawingPixels.right, c.drawingPixels.left);
    give(c, layout(30, 20, 100, 50, 0));
    EXPECT_EQ(c.drawingPixels.right, c.drawingPixels.left);
    c.setScale(-3);  // ignored
    EXPECT_EQ(c.layout.scale, 0.0);
}

// ---- Dialog control classes ----------------------------------------------------------

class ControlClassTest : public ui_test::WindowTest {
protected:
    // The classes must be registered before a test creates a window of one of them. The fixture's
    // resources bring the two pictures that the button bar test shows.
    void SetUp() override {
        WindowTest::SetUp();
        registerFixture();
        registerDialogControlClasses(nullptr);
    }
    // For a child window the menu argument carries the control's id; the step through intptr_t
    // widens it to the size of a pointer.
    HWND child(const char* cls, const char* text, int id, int x, int y, int w, int h) {
        return CreateWindow(cls, text, WS_CHILD | WS_VISIBLE, x, y, w, h, window,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    }
    // The controls move and resize themselves, so tests read back where they ended up. Only the
    // top left corner is converted to the parent's coordinates; width and height carry over
    // unchanged.
    Rect placed(HWND w) {
        Rect r;
        GetWindowRect(w, &r);
        Point a{r.left, r.top};
        ScreenToClient(window, &a);
        return {a.x, a.y, a.x + r.width(), a.y + r.height()};
    }
    // Runs the message loop for the given milliseconds of the clock, which
    // moves only where the loop waits for a timer.
    void runFor(std::uint32_t ms) {
        const std::uint32_t until = GetTickCount() + ms;
        // This timer is what wakes GetMessage when the time is up. Without it the loop could block
        // for good once no other message is due.
        SetTimer(window, 99, ms, nullptr);
        MSG m;
        while (GetTickCount() < until && GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
        KillTimer(window, 99);
    }
};

TEST_F(ControlClassTest, AColourControlSitsBesideItsPartnerAndFollowsIt) {
    test_time::SteppedDesktopClock clock;  // its poll comes within runFor's time on a loaded machine too
    HWND edit = child("EDIT", "3", 108, 20, 20, 40, 13);
    // Its text names the partner by item id. The position and size given here don't last: it moves
    // to the partner's right edge, 20 + 40 = 60, takes its height of 13 and becomes 19 wide.
    HWND colour = child("COLORCONTROL", "108", 110, 0, 0, 5, 5);
    const Rect r = placed(colour);
    EXPECT_EQ(r, (Rect{60, 20, 79, 33}));
    auto* c = static_cast<ColorWControl*>(dialogControlObject(colour));
    ASSERT_NE(c, nullptr);
    // This has to come before the first typing, or the paint would overwrite the 7.
    ui_test::pump();  // the first paint writes the control's colour into the partner
    // The partner's text as the user leaves it; the control polls it.
    auto type = [&](const char* text) { SetWindowText(edit, text); };
    type("7");
    runFor(510);
    EXPECT_EQ(c->colour, 7);
    // 120 is not accepted as a colour: at its next poll the control writes its own 7 back into the
    // partner.
    type("120");
    runFor(510);
    char text[16] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_EQ(std::atoi(text), 7);
}

TEST_F(ControlClassTest, AOnePixelBitmapBecomesAStripAndAButtonBarFitsItsButtons) {
    // The height of 1 becomes 2, while the position and the width of 120 stay.
    HWND strip = child("BITMAP", "19998", 111, 30, 40, 120, 1);
    EXPECT_EQ(placed(strip), (Rect{30, 40, 150, 42}));
    HWND bar = child("BUTTONCTRL", "311 2 26 26 2", 112, 100, 100, 80, 40);
    // The bar is painted before it is measured. It ends up 54 wide, two pictures of 26 and 2
    // pixels more, and 27 high, centred in the 80 x 40 it was given: left 113, top 106, the odd
    // half pixel dropped.
    UpdateWindow(bar);
    const Rect r = placed(bar);
    EXPECT_EQ(r.width(), 54);
    EXPECT_EQ(r.height(), 27);
    EXPECT_EQ(r.left, 100 + (80 - 54) / 2);
    EXPECT_EQ(r.top, 100 + (40 - 27) / 2);
}

// A window procedure is a plain function, so the count has to live outside the test, which sets it
// to 0 before clicking.
int g_parentClicks = 0;
LRESULT countingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) ++g_parentClicks;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(ControlClassTest, ClicksOnLineAndUserAreasReachTheWindowBelow) {
    WNDCLASS wc;
    wc.lpfnWndProc = countingProc;
    wc.lpszClassName = "CountingParent";
    RegisterClass(&wc);
    // A parent of its own class is needed to count the clicks. It has to see one for the line and
    // one for the user area, and destroying it takes both children along.
    HWND parent = CreateWindow("CountingParent", "", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    HWND line = CreateWindow("LINE", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 3, parent, nullptr, nullptr,
                             nullptr);
    HWND user = CreateWindow("USER", "", WS_CHILD | WS_VISIBLE, 10, 30, 100, 40, parent, nullptr, nullptr,
                             nullptr);
    g_parentClicks = 0;
    dialog_test::clickWindow(line);
    ui_test::pump();
    dialog_test::clickWindow(user);
    ui_test::pump();
    EXPECT_EQ(g_parentClicks, 2);
    DestroyWindow(parent);
}

// The preview of the fixture dialog, opened as the second dialog, writes its
// offsets into its own dialog's fields.
TEST_F(DialogFixtureTest, APlotPreviewFindsItsOwnDialogsSlot) {
    // The first dialog stays open in slot 1 while run opens another in slot 2. A preview that
    // looked up the wrong slot would write its 12 into this one, and field 118 of the second would
    // not show it.
    const int first = OpenDialog(kFixtureId, 2);
    ASSERT_EQ(first, 1);
    static std::string xText;
    static int dialogNumber = 0;
    recorder().onInit = [](int dialog) {
        dialogNumber = dialog;
        PlotLayout l = layout(30, 20, 100, 50, 10);
        l.xOffset = 12;
        std::uint32_t words[kPlotLayoutWords];
        plotLayoutToWords(l, words);
        EXPECT_TRUE(setPlotOffsetLayout(dialog, 117, words));
        // Item 116 is not a plot preview, so the call must report failure.
        EXPECT_FALSE(setPlotOffsetLayout(dialog, 116, words));
        char t[16] = {};
        getItemText(dialog, 118, t, sizeof t);
        xText = t;
    };
    EXPECT_EQ(run(2, {[] { clickItem(kOkId); }}), kOkId);
    CloseDialog(first);
    EXPECT_EQ(dialogNumber, 2);
    EXPECT_EQ(xText, "12");
}

}  // namespace
