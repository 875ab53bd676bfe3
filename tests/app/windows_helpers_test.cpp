/*
 * Tests for the program's Windows-style helpers: menu edits, cursors, window placement, dates,
 * resources, registry reads and launching xdg-open. Much of what they touch is process-wide,
 * namely the main menu, the resource table, the wall clock, key state and PATH, so tests that
 * change it either rebuild it in a fixture or put it back before they end. Menu commands are
 * addressed as a group number plus an offset, and the tests check the result through the menu
 * calls themselves. Where a call must leave a buffer alone, the buffer is first filled with a
 * known text so that a stray write shows.
 */
#include "app/windows_helpers.h"
#include "platform/registered_owner.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/input_window.h"
#include "app/tool_palette.h"
#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/input.h"
#include "desktop/text.h"
#include "desktop/menu.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "docfile/record_stream.h"
#include "platform/program_resources.h"
#include "resources/embedded_files.h"
#include "scoped_config_home.h"

namespace {

using namespace desktop;
namespace fs = std::filesystem;

// Creates the folder as well as naming it. mkdtemp replaces the X characters in place, so it needs
// a writable buffer with its own terminator rather than the string. The caller removes the folder.
std::string tempFolder(const char* stem) {
    std::string templ = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    EXPECT_NE(::mkdtemp(buf.data()), nullptr);
    return buf.data();
}

// The main menu is the program's own menu resource 1 for every test.
class MainMenuTest : public ::testing::Test {
protected:
    // The helpers take no menu argument for edits and work on the global mainMenu, so it is loaded
    // here from the embedded text. A failed assertion in SetUp makes gtest skip the test body.
    void SetUp() override {
        const resources::EmbeddedFile* f = resources::findEmbeddedFile("menus/1.menu");
        ASSERT_NE(f, nullptr);
        mainMenu = LoadMenuFromText(std::string_view(reinterpret_cast<const char*>(f->data), f->size));
        ASSERT_NE(mainMenu, nullptr);
    }
    // Each test edits its own freshly loaded menu, so deletions and renames in one test cannot
    // change the positions another relies on.
    void TearDown() override {
        DestroyMenu(mainMenu);
        mainMenu = nullptr;
    }
    // Positions on the bar follow the groups: group 200 is popup 0, 300 is popup 1 and 700 is
    // popup 5.
    static HMENU popup(int position) { return GetSubMenu(mainMenu, position); }
};

TEST_F(MainMenuTest, FindMenuItemPositionOwnerAndFailures) {
    HMENU owner = nullptr;
    // Group 200 plus offset 1 is command 201. The return value is the position inside the popup
    // that directly holds the command, and owner receives that popup.
    EXPECT_EQ(findMenuItem(mainMenu, 200, 1, &owner), 0);
    EXPECT_EQ(owner, popup(0));
    // Nested popups are searched: the recent list inside File.
    EXPECT_EQ(findMenuItem(mainMenu, 100, 12, &owner), 1);
    // Command 112 is the second entry of the popup at position 3 of File, so the owner is that
    // inner popup and not File itself.
    EXPECT_EQ(owner, GetSubMenu(popup(0), 3));
    EXPECT_EQ(findMenuItem(mainMenu, 700, 6, &owner), 5);
    EXPECT_EQ(owner, popup(5));

    // The two failure codes differ: -2 means the menu was searched without a match, -1 means there
    // was nothing to search because the menu is null or empty.
    EXPECT_EQ(findMenuItem(mainMenu, 300, 2, &owner), -2);  // no command 302
    EXPECT_EQ(findMenuItem(nullptr, 200, 1, &owner), -1);
    HMENU empty = CreateMenu();
    EXPECT_EQ(findMenuItem(empty, 200, 1, &owner), -1);
    DestroyMenu(empty);
}

TEST_F(MainMenuTest, InsertMenuItemAfterCommandOrAfterTheItemFollowingThePrevious) {
    HMENU file = popup(0);
    const int before = GetMenuItemCount(file);

    // "-" makes a separator right after Close (204, position 4).
    insertMenuItem(200, 5, 4, "-");
    ASSERT_EQ(GetMenuItemCount(file), before + 1);
    EXPECT_TRUE(GetMenuState(file, 5, MF_BYPOSITION) & MF_SEPARATOR);

    // 208 is missing: the item goes two places after 207, past the item that follows it.
    HMENU owner = nullptr;
    const int at207 = findMenuItem(mainMenu, 200, 7, &owner);
    // Positions below are computed from at207, so a failed search must stop the test here. It is
    // looked up after the separator went in, because that insertion may shift later items.
    ASSERT_GE(at207, 0);
    // The item to insert after is the new command itself, 208, which does not exist yet. The
    // search then falls back to the command one below, 207.
    insertMenuItem(200, 8, 8, "Export...");
    EXPECT_EQ(GetMenuItemID(file, at207 + 2), 208u);
    EXPECT_EQ(menuItemText(file, static_cast<UINT>(at207 + 2), MF_BYPOSITION), "Export...");
    EXPECT_TRUE(GetMenuState(file, static_cast<UINT>(at207 + 1), MF_BYPOSITION) & MF_SEPARATOR);

    // Neither the command nor the one before it: nothing.
    const int now = GetMenuItemCount(file);
    // Neither 231 nor the fallback 230 exists, so there is no place to insert.
    insertMenuItem(200, 30, 31, "Nowhere");
    EXPECT_EQ(GetMenuItemCount(file), now);
    EXPECT_EQ(findMenuItem(mainMenu, 200, 30, &owner), -2);
}

TEST_F(MainMenuTest, EnableCheckAndRenameByCommandNumber) {
    // Offset 0: the whole popup of the group.
    enableMenuItem(300, 0, false);
    // A popup has no command number of its own to look up, so its state is read by position on the
    // bar. The mask keeps just the two flags that disabling sets, and the popup next to it must
    // stay enabled.
    EXPECT_EQ(GetMenuState(mainMenu, 1, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), MF_GRAYED | MF_DISABLED);
    EXPECT_EQ(GetMenuState(mainMenu, 0, MF_BYPOSITION) & MF_GRAYED, 0u);
    enableMenuItem(300, 0, true);
    EXPECT_EQ(GetMenuState(mainMenu, 1, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED), 0u);

    enableMenuItem(200, 4, false);
    EXPECT_EQ(GetMenuState(mainMenu, 204, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), MF_GRAYED | MF_DISABLED);

    checkMenuItem(400, 7, true);
    EXPECT_TRUE(GetMenuState(mainMenu, 407, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(mainMenu, 406, MF_BYCOMMAND) & MF_CHECKED);
    checkMenuItem(400, 7, false);
    EXPECT_FALSE(GetMenuState(mainMenu, 407, MF_BYCOMMAND) & MF_CHECKED);

    const std::string old = menuItemText(mainMenu, 521, MF_BYCOMMAND);
    setMenuItemText(500, 21, "");
    // Empty and null texts are both ignored, so an existing label cannot be blanked through this
    // call.
    setMenuItemText(500, 21, nullptr);
    EXPECT_EQ(menuItemText(mainMenu, 521, MF_BYCOMMAND), old);
    // Disabled before the rename so that the last check has a state that the rename could lose.
    enableMenuItem(500, 21, false);
    setMenuItemText(500, 21, "Hide Ponds\tCtrl + Shift + R");
    EXPECT_EQ(menuItemText(mainMenu, 521, MF_BYCOMMAND), "Hide Ponds\tCtrl + Shift + R");
    EXPECT_TRUE(GetMenuState(mainMenu, 521, MF_BYCOMMAND) & MF_GRAYED);  // state kept
}

TEST_F(MainMenuTest, DeleteItemsPopupsAndGroups) {
    HMENU edit = popup(1);
    const int count = GetMenuItemCount(edit);
    // A third argument of 0 removes a plain command, here 306. A nonzero one names the group of a
    // nested popup, as in the Preferences case below.
    deleteMenuItem(300, 6, 0);
    EXPECT_EQ(GetMenuState(mainMenu, 306, MF_BYCOMMAND), kNoMenuItem);
    EXPECT_EQ(GetMenuItemCount(edit), count - 1);
    // 302 does not exist: the item after 301 (the separator) goes.
    ASSERT_TRUE(GetMenuState(edit, 1, MF_BYPOSITION) & MF_SEPARATOR);
    // The separator sits at position 1 between 301 and 303. Once it is gone 303 moves up into that
    // position, which is what the next check reads.
    deleteMenuItem(300, 2, 0);
    EXPECT_EQ(GetMenuItemID(edit, 1), 303u);

    // The popup holding group 100 (Preferences) leaves the menu holding group 400.
    HMENU options = popup(2);
    const int optionsCount = GetMenuItemCount(options);
    // Command 401 only locates the menu to search; the popup removed from it is the one with group
    // 100. So 101 can no longer be found while 401 stays.
    deleteMenuItem(400, 1, 100);
    EXPECT_EQ(GetMenuItemCount(options), optionsCount - 1);
    HMENU owner = nullptr;
    EXPECT_EQ(findMenuItem(mainMenu, 100, 1, &owner), -2);
    EXPECT_GE(findMenuItem(mainMenu, 400, 1, &owner), 0);

    deleteMenuGroup(800);  // the bar has no seventh popup
    deleteMenuGroup(150);  // below 200: nothing
    EXPECT_EQ(GetMenuItemCount(mainMenu), 6);
    // Group 700 maps to bar position 5, the last of six popups. Group 800 would map to position 6,
    // which does not exist, so the earlier call changed nothing.
    deleteMenuGroup(700);
    EXPECT_EQ(GetMenuItemCount(mainMenu), 5);
    // The result is -2 and not -1 because the bar still has other popups to search.
    EXPECT_EQ(findMenuItem(mainMenu, 700, 6, &owner), -2);
}

TEST(MenuResourceText, ItemOfTheFirstPopup) {
    ensureProgramResources();
    char out[255];
    std::strcpy(out, "untouched");
    getMenuResourceItemText(1003, 1, out);
    EXPECT_STREQ(out, "Show Ponds\tCtrl + Shift + R");
    getMenuResourceItemText(1000, 5, out);
    EXPECT_STREQ(out, "Dot & Dashed");
    // Unknown menu ids, a negative index and an index of 3 in menu 1003 all leave the buffer as it
    // was. It is refilled each round so that one bad write cannot hide another.
    for (auto [id, index] : {std::pair{0, 0}, {1003, -1}, {1003, 3}, {999999, 0}}) {
        std::strcpy(out, "untouched");
        getMenuResourceItemText(id, index, out);
        EXPECT_STREQ(out, "untouched") << id << " " << index;
    }
}

// ---- View cursor ---------------------------------------------------------------

TEST(ViewCursorTest, LoadsTheCursorOfTheIdWithTheMappingsOfTheView) {
    ensureProgramResources();
    HCURSOR pick = LoadCursor(307);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->id, 307);
    EXPECT_GT(pick->width, 0);
    // The cursor comparisons below use handle equality, which works only because repeated loads
    // give the same handle.
    EXPECT_EQ(LoadCursor(307), pick);  // one handle per resource

    setViewCursor(303);  // shown as 307
    EXPECT_EQ(GetCursor(), pick);
    setViewCursor(71);  // the system wait cursor
    EXPECT_EQ(GetCursor(), LoadSystemCursor(IDC_WAIT));
    ASSERT_NE(GetCursor(), nullptr);
    EXPECT_TRUE(GetCursor()->system);
    setViewCursor(310);
    EXPECT_EQ(GetCursor(), LoadCursor(310));

    // An id without a cursor resource leaves the blank cursor, never a stale one.
    setViewCursor(12345);
    EXPECT_EQ(GetCursor(), LoadCursor("EMPTYCURSOR"));
    // LoadCursor itself still returns null for this id, so the blank cursor is chosen by
    // setViewCursor. Cursor 310 was showing just before, which is what a stale cursor would look
    // like.
    EXPECT_EQ(LoadCursor(12345), nullptr);
}

// ---- Placement grid ------------------------------------------------------------

TEST(CascadeGridTest, ProgramGridStartsAt44And3) {
    EXPECT_EQ(cascadeGrid.originX(), 44);
    EXPECT_EQ(cascadeGrid.originY(), 3);
    int x = 0, y = 0;
    // The origin pair is the plain margin, 3 on both axes, whereas the first cell starts further
    // right, at x 44.
    ASSERT_TRUE(cascadeGrid.origin(&x, &y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 3);
}

TEST(CascadeGridTest, PlacesOnTheFirstFreeDiagonalCell) {
    // Margin 3, pitch 19, and an input window of 415 by 90. Cell k has its corner at (44 + 19k, 3
    // + 19k), so cell 3 is at (101, 60). The right and bottom edges do not move with the cell:
    // 1000 - 19 = 981 and 700 - 19 = 681.
    CascadeGrid grid(3, 19, 38, 415, 90);
    const Rect client{0, 0, 1000, 700};
    struct Case {
        std::vector<Point> windows;
        Rect expected;
    } cases[] = {
        // Empty frame: cell 0 reaching the usable corner (client less one pitch).
        {{}, {44, 3, 981, 681}},
        // The first three cells taken: the fourth.
        {{{44, 3}, {63, 22}, {82, 41}}, {101, 60, 981, 681}},
        // Windows off the exact cells do not count.
        {{{45, 3}, {63, 23}, {44, 4}}, {44, 3, 981, 681}},
        // A gap at cell 1.
        {{{44, 3}, {82, 41}, {44, 3}}, {63, 22, 981, 681}},
    };
    // Cells are matched by exact corner and not by the number of windows. In the last case three
    // windows are open, but two share cell 0, so cell 1 at (63, 22) is still free.
    for (const Case& c : cases) {
        Rect out;
        ASSERT_TRUE(grid.placeIn(client, c.windows, &out));
        EXPECT_EQ(out, c.expected) << c.windows.size();
    }
}

TEST(CascadeGridTest, TooSmallClientStillGivesCellZeroOfMinimumSize) {
    CascadeGrid grid(3, 19, 38, 415, 90);
    Rect out;
    ASSERT_TRUE(grid.placeIn(Rect{0, 0, 200, 100}, {}, &out));
    EXPECT_EQ(out.left, 44);
    EXPECT_EQ(out.top, 3);
    // The minimum of 250 by 150 wins over the client area, so the window may reach beyond a small
    // frame: 44 + 250 = 294 and 3 + 150 = 153.
    EXPECT_GE(out.width(), 250);
    EXPECT_GE(out.height(), 150);
    // With its only cell taken the same cell is given again.
    ASSERT_TRUE(grid.placeIn(Rect{0, 0, 200, 100}, {{44, 3}}, &out));
    EXPECT_EQ(out, (Rect{44, 3, 294, 153}));
}

TEST(CascadeGridTest, AllCellsTakenGivesTheLastCell) {
    CascadeGrid grid(3, 19, 38, 415, 90);
    const Rect client{0, 0, 400, 300};
    // Usable 381 x 281: n = min((381-44-250)/19, (281-3-150)/19) = min(4, 6) = 4.
    std::vector<Point> all;
    for (int k = 0; k < 4; ++k) all.push_back({44 + 19 * k, 3 + 19 * k});
    Rect out;
    ASSERT_TRUE(grid.placeIn(client, all, &out));
    EXPECT_EQ(out.left, 44 + 19 * 3);
    EXPECT_EQ(out.top, 3 + 19 * 3);
    // The last cell starts at 101, and 101 + 250 = 351 is less than the usable edge 381, so the
    // edge decides the right side.
    EXPECT_EQ(out.right, std::max(381, out.left + 250));
}

// A negative margin makes every query tried here return false, so callers have to check the result
// before using the output.
TEST(CascadeGridTest, NegativeMarginFails) {
    CascadeGrid grid(-1, 19, 38, 415, 90);
    Rect out;
    int x = 0, y = 0;
    EXPECT_FALSE(grid.placeIn(Rect{0, 0, 1000, 700}, {}, &out));
    EXPECT_FALSE(grid.lowerRightPositionIn(Rect{0, 0, 1000, 700}, &x, &y));
    EXPECT_FALSE(grid.origin(&x, &y));
}

TEST(CascadeGridTest, LowerRightCornerForTheInputWindow) {
    CascadeGrid grid(3, 19, 38, 415, 90);
    int x = 0, y = 0;
    ASSERT_TRUE(grid.lowerRightPositionIn(Rect{0, 0, 1000, 700}, &x, &y));
    // Without the frame width this is 1000 - 38 - 3 - 415 = 544, and the y value is likewise 700 -
    // 38 - 3 - 90 = 569. The frame metric is read at run time because it is not fixed here.
    EXPECT_EQ(x, 1000 - GetSystemMetrics(SM_CXFRAME) - 2 * 19 - 3 - 415);
    EXPECT_EQ(y, 700 - GetSystemMetrics(SM_CYFRAME) - 2 * 19 - 3 - 90);
    // Never above or left of the grid's origin.
    ASSERT_TRUE(grid.lowerRightPositionIn(Rect{0, 0, 300, 100}, &x, &y));
    // The same sum for a 300 by 100 client is negative on both axes (-156 and -31 before the
    // frame), so both values are raised to the first cell's corner.
    EXPECT_EQ(x, 44);
    EXPECT_EQ(y, 3);
}

// ---- Dates and small helpers --------------------------------------------------------

TEST(Dates, DayNumberOfNinthDecember1999) {
    std::tm d{};
    d.tm_year = 99;
    d.tm_mon = 11;
    d.tm_mday = 9;
    // Every month weighs 31 and every year 366, with tm_mon counted from 0. The result orders and
    // compares dates but is not a true day count: 28 February to 1 March gives 63 - 59 = 4.
    EXPECT_EQ(dayNumberOf(d), 99 * 366 + 11 * 31 + 9 + 695431);
    // The first of January 1900 and one day, one month and one year later.
    std::tm base{};
    base.tm_mday = 1;
    const int first = dayNumberOf(base);
    base.tm_mday = 2;
    EXPECT_EQ(dayNumberOf(base) - first, 1);
    base.tm_mday = 1;
    base.tm_mon = 1;
    EXPECT_EQ(dayNumberOf(base) - first, 31);
    base.tm_mon = 0;
    base.tm_year = 1;
    // The step is 366 although 1900 had 365 days, because the year weight is constant.
    EXPECT_EQ(dayNumberOf(base) - first, 366);
}

// A fixed moment for the clock: 1999-12-09 23:59:59 local time, and the
// second after it, which is the next day.
std::time_t fixedMoment = 0;
// Has the plain function form that setWallClock takes. It reads fixedMoment on each call, so a
// test moves time by changing that variable without installing the clock again.
std::time_t fixedClock() { return fixedMoment; }

// Takes the ordinary year and a month from 1 to 12 and converts them to the offsets of std::tm.
// Building the moment from local time keeps the expected texts the same in any time zone.
std::time_t localMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime work out whether daylight saving applies; a fixed value could shift the hour.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(Dates, TodayAndNowAreReadFromTheClock) {
    // setWallClock returns the clock it replaces, and null stands for the system clock. Anything
    // else here would mean an earlier test left its own clock behind.
    ASSERT_EQ(setWallClock(fixedClock), nullptr) << "the system clock was in place";
    std::tm date{};
    date.tm_year = 99;
    date.tm_mon = 11;
    date.tm_mday = 9;
    fixedMoment = localMoment(1999, 12, 9, 23, 59, 59);
    EXPECT_EQ(todayDayNumber(), dayNumberOf(date));
    char buf[32];
    formatDateTime(buf);
    EXPECT_STREQ(buf, "12/09/99 23:59:59");
    // Across midnight the day number moves on by one.
    fixedMoment += 1;
    EXPECT_EQ(todayDayNumber(), dayNumberOf(date) + 1);
    formatDateTime(buf);
    EXPECT_STREQ(buf, "12/10/99 00:00:00");
    // The clock is shared by the whole process, so it has to be given back before the test ends.
    EXPECT_EQ(setWallClock(nullptr), fixedClock);
    // The system clock again: today is after the fixed day.
    EXPECT_GT(todayDayNumber(), dayNumberOf(date) + 1);
}

TEST(Dates, DateTimeText) {
    std::tm t{};
    t.tm_year = 99;
    t.tm_mon = 11;
    t.tm_mday = 9;
    t.tm_hour = 14;
    t.tm_min = 3;
    t.tm_sec = 5;
    char buf[32];
    // Filled with a nonzero byte so that a missing terminator would show up in the text
    // comparison.
    std::memset(buf, 'x', sizeof buf);
    formatDateTimeOf(t, buf);
    EXPECT_STREQ(buf, "12/09/99 14:03:05");
    t.tm_year = 126;  // 2026
    // Only the last two digits of the year are written: 126 becomes 26.
    formatDateTimeOf(t, buf);
    EXPECT_STREQ(buf, "12/09/26 14:03:05");
}

TEST(SmallHelpers, FillIntsAndMaxInt) {
    std::int32_t a[6] = {1, 2, 3, 4, 5, 6};
    // The value comes before the count. The last two elements lie past the count of 4 and must
    // keep their 5 and 6.
    fillInts(a, -7, 4);
    const std::int32_t expected[6] = {-7, -7, -7, -7, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], expected[i]) << i;
    EXPECT_EQ(maxIntValue(), std::numeric_limits<std::int32_t>::max());
}

// ---- Resources and the program file -------------------------------------------------

TEST(OwnData, ResourceBackedHandleAndItsRelease) {
    const unsigned char bytes[] = {'T', 'E', 'M', 'P', 0,  1,  2,  3,  4,  5, 6,
                                   7,   8,   9,   10,  11, 12, 13, 14, 15, 16};
    addResource(kResOwnData, 98765, std::span<const unsigned char>(bytes, sizeof bytes));
    // Read after the resource is added and before it is loaded, so the difference covers just the
    // handle.
    const int64_t countBefore = handleByteCount();
    Handle h = loadOwnDataResource(98765);
    ASSERT_NE(h, nullptr);
    // The data is 21 bytes, an odd size, so rounding up to a word would be noticed.
    EXPECT_EQ(getHandleSize(h), static_cast<int32_t>(sizeof bytes));
    EXPECT_EQ(std::memcmp(h->data, bytes, sizeof bytes), 0);
    EXPECT_NE(h->savedData, nullptr);
    // The release also sets the caller's variable to null, so the handle cannot be used again by
    // mistake.
    releaseOwnDataResource(h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(handleByteCount(), countBefore);
    EXPECT_EQ(loadOwnDataResource(98766), nullptr);
}

TEST(ProgramFile, ModulePathIsThisProgram) {
    char buf[256];
    int n = getModulePath(buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf), fs::read_symlink("/proc/self/exe").string());
    // The returned length leaves out the terminator.
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
}

TEST(PromptWidth, GrowsWithTheWidestPrompt) {
    ensureProgramResources();
    const int before = measurePromptWidth();
    // A prompt far wider than any other in one of the measured ranges.
    const std::string wide(150, 'W');
    // Adding a string under an id that is already present replaces it, which is also how the test
    // undoes its changes at the end.
    addResource(kResString, 10254, wide);
    const int after = measurePromptWidth();
    EXPECT_GT(after, before);
    HDC dc = GetDC(nullptr);
    Rect r{0, 0, 0, 0};
    HFONT font = CreateFont(uiFontSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, uiFontFace);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    // DT_CALCRECT measures into r without drawing. The same font face and size as the interface
    // must be selected first, otherwise the width could not be compared with the helper's.
    DrawText(dc, wide.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    // The old font goes back before the new one is deleted, since a font should not be deleted
    // while a device context still holds it.
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(after, r.right - r.left);
    // Ids outside the measured ranges do not count.
    addResource(kResString, 10254, std::string(""));
    // Twice as wide as the earlier prompt, so it would certainly raise the result if id 4999 were
    // measured.
    addResource(kResString, 4999, wide + wide);
    EXPECT_EQ(measurePromptWidth(), before);
    // The resource table outlives the test, so the wide text must not stay in it.
    addResource(kResString, 4999, std::string(""));
}

TEST(Modifiers, HeldNow) {
    // 1 stands for Shift and 2 for Control. An injected key stays down until it is released, so
    // each press is paired with a release to leave the key state clear for other tests.
    injectKey(VK_CONTROL, true);
    EXPECT_TRUE(isModifierDown(2));
    EXPECT_FALSE(isModifierDown(1));
    EXPECT_FALSE(isModifierDown(3));
    injectKey(VK_CONTROL, false);
    EXPECT_FALSE(isModifierDown(2));
    injectKey(VK_SHIFT, true);
    EXPECT_TRUE(isModifierDown(1));
    injectKey(VK_SHIFT, false);
    EXPECT_FALSE(isModifierDown(1));
}

// ---- Settings store and shell ---------------------------------------------------------

class StoreTest : public ::testing::Test {
protected:
    // A member of the fixture, so it is built before each test body and destroyed after it.
    ScopedConfigHome home_{"lumbrix-helpers"};
};

TEST_F(StoreTest, ReadRegistryDefaultWithinTheMaximum) {
    HKEY key = nullptr;
    ASSERT_EQ(regCreateKey(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", &key), kRegOk);
    ASSERT_EQ(regSetString(key, nullptr, "/usr/bin/browser \"%1\" -nohome"), kRegOk);
    char out[600];
    EXPECT_EQ(readRegistryDefault(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 520, out), 0);
    EXPECT_STREQ(out, "/usr/bin/browser \"%1\" -nohome");
    std::strcpy(out, "untouched");
    // The value has 29 characters, over the limit of 10. The call returns an error code and writes
    // nothing rather than cutting the text short.
    EXPECT_EQ(readRegistryDefault(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 10, out), 24);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(readRegistryDefault(HKEY_CLASSES_ROOT, "nothing\\here", 520, out), kRegNotFound);

    // A value longer than the 260-character buffer is an error, not an overrun.
    ASSERT_EQ(regSetString(key, nullptr, std::string(400, 'a')), kRegOk);
    // 400 characters are within the caller's limit of 520, so it is the helper's own buffer that
    // rejects the value.
    EXPECT_NE(readRegistryDefault(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", 520, out), 0);
    regCloseKey(key);
}

TEST_F(StoreTest, RegisteredOwnerFillsAndGrowsTheHandles) {
    HKEY key = nullptr;
    ASSERT_EQ(regCreateKey(HKEY_LOCAL_MACHINE, kRegistrationKey, &key), kRegOk);
    ASSERT_EQ(regSetString(key, "RegisteredOwner", "Ada Surveyor"), kRegOk);
    regCloseKey(key);
    // One byte is too small on purpose: the name needs 12 characters plus a terminator, 13 bytes,
    // so the handle must be resized. The data pointer is read through the handle after the call
    // because resizing may move it.
    Handle owner = newHandle(1);
    Handle organisation = newHandle(8);
    std::memset(organisation->data, 'x', 8);
    readRegisteredOwner(owner, organisation);
    EXPECT_STREQ(static_cast<const char*>(owner->data), "Ada Surveyor");
    EXPECT_GE(getHandleSize(owner), 13);
    // No organisation was stored, so the old bytes must be replaced by an empty string and not
    // left in place.
    EXPECT_STREQ(static_cast<const char*>(organisation->data), "");
    readRegisteredOwner(nullptr, nullptr);  // null Handles are passed over
    disposeHandle(owner);
    disposeHandle(organisation);
}

TEST(OpenHtmlFile, RunsXdgOpenWithTheTargetAsOneArgument) {
    std::string dir = tempFolder("lumbrix-html");
    std::string out = dir + "/args";
    std::string script = dir + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << out
                          << "'\nexit 0\n";
    ::chmod(script.c_str(), 0755);
    // Copied into a string at once, because the pointer from getenv may become invalid when PATH
    // is set.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", dir.c_str(), 1);

    // The space and the semicolon would split the target if it passed through a shell unquoted.
    const std::string target = "mailto:support@example.com?subject=a b;c";
    EXPECT_TRUE(openHtmlFile(target.c_str()));
    // Read straight after the call, so openHtmlFile must not return before the script has
    // finished.
    std::ifstream in(out, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, target + std::string(1, '\0'));
    EXPECT_FALSE(openHtmlFile(""));
    EXPECT_FALSE(openHtmlFile(nullptr));

    // Done while PATH still names only this folder, so that no real xdg-open on the machine can be
    // found.
    fs::remove(script);
    EXPECT_FALSE(openHtmlFile("https://www.example.com/"));  // no xdg-open
    ::setenv("PATH", oldPath.c_str(), 1);
    std::error_code ec;
    // The error_code form keeps a failed cleanup from throwing out of the test.
    fs::remove_all(dir, ec);
}

}  // namespace
