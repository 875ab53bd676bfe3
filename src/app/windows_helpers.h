#pragma once
// Thin operations over the windowing system shared by the frame, the views,
// the dialogs and the imports: the main menu addressed by command numbers,
// the view cursor, raw resources, the settings store, opening a web or mail
// link, the placement and scrolling of the document's view window, the
// diagonal placement grid of new windows, and date helpers.
//
// Command numbers: a menu command is group + offset, the group a multiple of
// 100 from 200 (200 File, 300 Edit, ...), the offset 1 to 39. The top-level
// popup of a group sits at position group / 100 - 2 of the main menu.
#include <cstdint>
#include <ctime>
#include <vector>

#include "desktop/registry.h"
#include "desktop/types.h"
#include "platform/memory.h"

// ---- Menus (the main menu of the frame) ---------------------------------------

// Position of the command group + offset in 'menu', searching popups depth
// first; the menu that holds it goes to 'owner' (when given). -1 for a null
// or empty menu, -2 when the command is not found.
int findMenuItem(desktop::HMENU menu, int group, int offset, desktop::HMENU* owner);

// Inserts the command group + newOffset with the text ("-" inserts a
// separator) just after the command group + afterOffset; when that command is
// missing, two positions after the command group + afterOffset - 1; nothing
// when neither exists.
void insertMenuItem(int group, int newOffset, int afterOffset, const char* text);

// With otherGroup 0: deletes the command group + offset, or when it is
// missing the item just after group + offset - 1. With another group: deletes
// the popup that holds the other group's commands from the menu that holds
// the group's commands.
void deleteMenuItem(int group, int offset, int otherGroup);

// For groups above 199 deletes the top-level popup at group / 100 - 2.
void deleteMenuGroup(int group);

// Enables or greys (disabled and grey) the command; offset 0: the whole
// top-level popup of the group.
void enableMenuItem(int group, int offset, bool enable);

// Sets or clears the command's check mark.
void checkMenuItem(int group, int offset, bool on);

// Replaces the command's text; a null or empty text changes nothing.
void setMenuItemText(int group, int offset, const char* text);

// Redraws the frame's menu bar.
void redrawMenuBar();

// Text of item 'index' of the first popup of the menu resource 'menuId' (at
// most 254 characters) into out (which must hold 255 bytes). Nothing is
// written for id 0, a negative index or an index past the end.
void getMenuResourceItemText(int menuId, int index, char* out);

// ---- Cursor -----------------------------------------------------------------

// Makes the cursor of the id the view window's class cursor and the current
// cursor; 303 is shown as 307, 71 is the system wait cursor. When the id
// differs from the one set last, "EMPTYCURSOR" is set first.
void setViewCursor(int id);
// The id setViewCursor was given last (after the 303 mapping); -1 before any.
int currentViewCursorId();

// ---- Resources and the program file ---------------------------------------------

// The OWNDATA resource with that id as a resource-backed Handle (its data
// points at the resource bytes, its size is the resource's size; the 16-byte
// block newHandle(0) gave it is kept in the saved-data field). Null when the
// resource is missing.
Handle loadOwnDataResource(int id);
// Puts the saved data block back and disposes the Handle.
void releaseOwnDataResource(Handle& handle);

// Copies the 40-byte information header of the named bitmap resource into
// out (40 bytes). False when the resource is missing or shorter.
bool loadBitmapHeader(const char* name, void* out);

// Writes the full path of the program file into buffer (at most 256
// characters with the terminator). Returns the length, 0 on failure.
int getModulePath(char* buffer);

// Character set of the user-interface font: 128 when the program holds a
// Japanese version of its main menu, else 1 (default). The choice is kept in
// uiFontCharset for the font creation and returned.
int selectFontCharset();
extern int uiFontCharset;

// The widest single-line text, in pixels of the user-interface font on the
// input window, among the strings base + 1 to base + 254 for the bases 1000,
// 2000, 3000, 6000, 7000 and 10000.
int measurePromptWidth();

// ---- Settings store and shell ------------------------------------------------------

// Error code of readRegistryDefault for a value longer than the maximum.
constexpr long kRegistryValueTooLong = 24;

// Reads the default value of the key into out (through a 260-character
// buffer) when it is not longer than 'maximum' characters. 0 on success, 24
// when it is longer, the store's error when the key cannot be opened or read.
long readRegistryDefault(desktop::HKEY root, const char* key, int maximum, char* out);

// Opens a web page or a mail link in the user's browser or mail program
// (xdg-open with the target as one argument, no shell). True when it started.
bool openHtmlFile(const char* target);

// ---- The view window ------------------------------------------------------------------

// The view window's rectangle relative to the frame's client area.
void getViewRectInFrame(desktop::Rect* out);
// Places the view window at the rectangle, or maximises it; see the source
// for the rules. True when it was placed.
bool placeViewWindow(int left, int top, int right, int bottom);
// Scrolls the view's contents by dx, dy and fills the uncovered part with the
// paper colour.
void scrollView(int dx, int dy);
// The scroll bars 1 and 2 of the current document window; other numbers do nothing.
void setViewScrollPos(int bar, int position);
void getViewScrollPos(int bar, int* out);
void setViewScrollRange(int bar, int minimum, int maximum);
void getViewScrollRange(int bar, int* minimum, int* maximum);

// True while the key is held now: 1 Shift, 2 Ctrl, 4 Alt; other values false.
bool isModifierDown(int which);

// ---- Placement grid of new windows ------------------------------------------------------

// The smallest document window the grid makes (and the frame's layout
// squeezes one to).
inline constexpr int kMinDocumentWidth = 250;
inline constexpr int kMinDocumentHeight = 150;

class CascadeGrid {
public:
    CascadeGrid(int margin, int pitch, int xOffset, int inputWidth, int inputHeight);
    ~CascadeGrid();
    CascadeGrid(const CascadeGrid&) = delete;
    CascadeGrid& operator=(const CascadeGrid&) = delete;

    // The rectangle for a new document window in the frame's client area.
    // False when the margin is negative or the client area cannot be read.
    bool place(desktop::Rect* out);
    // The same for a given client area and the top-left corners (client
    // coordinates) of the document windows that exist.
    bool placeIn(const desktop::Rect& client, const std::vector<desktop::Point>& windows, desktop::Rect* out);
    // Top-left corner for the input window at the lower right of the frame's client area.
    bool lowerRightPosition(int* x, int* y);
    bool lowerRightPositionIn(const desktop::Rect& client, int* x, int* y) const;
    // (margin, margin): the corner for the tool palettes.
    bool origin(int* x, int* y) const;

    int margin() const { return margin_; }
    int pitch() const { return pitch_; }
    int originX() const { return originX_; }
    int originY() const { return originY_; }

private:
    int margin_;
    int pitch_;
    int xOffset_;
    int originX_;
    int originY_;
    int inputWidth_;
    int inputHeight_;
    int cellCount_ = 0;
    int* cellWindows_ = nullptr;  // per-cell window counts, only during place
};

// The program's grid: margin 3, pitch 19, x offset 38, input window 415 x 90.
extern CascadeGrid cascadeGrid;

// ---- Dates and small helpers ------------------------------------------------------------

// The clock that "now" and "today" are read from: the system's time unless
// another is installed (a test fixes the moment). Installing null restores
// the system clock; the clock replaced is returned.
using WallClock = std::time_t (*)();
WallClock setWallClock(WallClock clock);
// The calendar time now, in whole seconds, from the installed clock.
std::time_t wallClockNow();

// Day number of today's local date: years since 1900 x 366 + month from 0 x 31
// + day of the month + 695431. Also reseeds the C library's random numbers
// with seconds x month (0 to 11).
int todayDayNumber();
// "mm/dd/yy hh:mm:ss" of the local time now (at least 18 bytes).
void formatDateTime(char* buffer);
// The same for a given time.
void formatDateTimeOf(const std::tm& when, char* buffer);
// Sets count 32-bit integers to the value.
void fillInts(std::int32_t* array, std::int32_t value, int count);
// 2147483647.
int maxIntValue();
