#include "app/tool_palette.h"

#include <memory>

#include "app/document_windows.h"
#include "app/frame.h"
#include "app/main_loop.h"
#include "app/tool_palette_handler.h"
#include "desktop/cursor.h"
#include "desktop/gdi.h"
#include "desktop/messages.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "planview/drawing_primitives.h"
#include "platform/containers.h"
#include "app/windows_helpers.h"
#include "view3d/point_readout.h"
#include "ui/controls/groups.h"
#include "ui/controls/picture_controls.h"

namespace dt = desktop;

dt::HWND paletteWindow = nullptr;
ToolFamilyPalette* toolPalette = nullptr;
bool paletteMoving = false;

namespace {

using WindowList = DDynArray<dt::HWND>;

// The families top to bottom; a spacer row has family 0 and its height.
struct PaletteRow {
    int family;
    bool group;
    int face;
    int secondFace;  // the face's pressed picture, 0 for none
    int spacer;
};

constexpr PaletteRow kRows[] = {
    {0, false, 0, 0, 3},    {1, false, 6000, 0, 0},    {0, false, 0, 0, 4},     {2, true, 6010, 0, 0},
    {4, false, 6030, 0, 0}, {5, true, 6050, 0, 0},     {8, true, 6070, 0, 0},   {9, true, 6090, 0, 0},
    {10, true, 6110, 0, 0}, {11, true, 6130, 7130, 0}, {13, true, 6150, 0, 0},  {14, true, 6170, 0, 0},
    {6, true, 6190, 0, 0},  {7, false, 6210, 0, 0},    {3, false, 6230, 0, 0},  {12, false, 6250, 0, 0},
    {0, false, 0, 0, 4},    {15, true, 6270, 0, 0},    {16, true, 6290, 0, 0},  {17, true, 6310, 0, 0},
    {18, true, 6330, 0, 0}, {19, false, 6350, 0, 0},   {20, false, 6370, 0, 0}, {21, false, 6390, 0, 0},
    {22, true, 6410, 0, 0}, {23, true, 6430, 0, 0},
};

constexpr int kRowHeight = 21;
constexpr RectI kButtonRect{1, 0, 29, 20};
// The member strip of a group: up to ten tools in a row of 29 x 20 cells.
constexpr int kStripColumns = 10;
constexpr int kStripCellWidth = 29;
constexpr int kStripCellHeight = 20;
// No picture carries this id; the group's members pass over it.
constexpr int kSkippedPicture = 6434;
// A group never has more members than this (a guard against a run of ids).
constexpr int kMostMembers = 20;
constexpr dt::Color kDragBarColour = dt::rgb(0, 0, 128);

void addRow(const PaletteRow& row) {
    if (row.spacer > 0) {
        toolPalette->addSpacer(row.spacer);
        return;
    }
    if (!row.group) {
        toolPalette->addChild(kKindStateButton, row.family, kButtonRect, kRowHeight,
                              createPaletteButton(row.face, paletteWindow));
        return;
    }
    auto* group = new PaletteToolGroupWControl(paletteWindow, kButtonRect, kStripColumns, kStripCellWidth,
                                               kStripCellHeight, row.face, row.secondFace, 0);
    addPaletteGroupMembers(row.face + 1, group, paletteWindow);
    toolPalette->addChild(kKindGroup, row.family, kButtonRect, kRowHeight, group);
}

// Client 30 wide and the laid-out palette's height + 11 high, the frame of
// the window's styles around it, at (x, y) of the MDI client.
void sizePaletteWindow(int x, int y) {
    toolPalette->layoutDirty = true;
    toolPalette->layout();
    dt::Rect outer{}, client{};
    dt::GetWindowRect(paletteWindow, &outer);
    dt::GetClientRect(paletteWindow, &client);
    const int frameX = (outer.right - outer.left) - (client.right - client.left);
    const int frameY = (outer.bottom - outer.top) - (client.bottom - client.top);
    dt::SetWindowPos(paletteWindow, nullptr, x, y, 30 + frameX, toolPalette->total + 11 + frameY,
                     dt::SWP_NOZORDER | dt::SWP_NOREDRAW);
}

WindowList* movingList(dt::HWND window) {
    return reinterpret_cast<WindowList*>(dt::GetWindowLongPtr(window, 0));
}

void beginMove(dt::HWND window) {
    paletteMoving = true;
    auto* list = new WindowList();
    list->setLimit(0, 5);
    delete movingList(window);
    dt::SetWindowLongPtr(window, 0, reinterpret_cast<dt::LONG_PTR>(list));
}

void endMove(dt::HWND window) {
    paletteMoving = false;
    std::unique_ptr<WindowList> list(movingList(window));
    dt::SetWindowLongPtr(window, 0, 0);
    if (!list) return;
    // The deferred paints took the windows' update regions: all of each
    // window is drawn again.
    for (int i = 0; i < list->count(); ++i) {
        dt::HWND* w = list->elementAt(i);
        if (!w || !dt::IsWindow(*w)) continue;
        dt::InvalidateRect(*w, nullptr, false);
        dt::PostMessage(*w, dt::WM_PAINT, 0, 0);
    }
}

void paintPalette(dt::HWND window) {
    dt::PAINTSTRUCT ps;
    dt::HDC dc = dt::BeginPaint(window, &ps);
    if (toolPalette) toolPalette->redrawChildren(true);
    dt::HBRUSH bar = dt::CreateSolidBrush(kDragBarColour);
    const dt::Rect strip{-1, -1, 100, kPaletteDragBarHeight};
    dt::FillRect(dc, &strip, bar);
    dt::DeleteObject(bar);
    dt::EndPaint(window, &ps);
}

// After a click the active document's window is the drawing target again.
void restoreDrawTarget() {
    if (activeDocumentWindow && dt::IsWindow(activeDocumentWindow)) selectDrawTarget(activeDocumentWindow, 0);
}

void pressed(dt::HWND window, dt::LPARAM lParam) {
    const int x = dt::GET_X_LPARAM(lParam), y = dt::GET_Y_LPARAM(lParam);
    if (y >= kPaletteDragBarHeight) {
        const bool doubleClick = detectDoubleClick(window, x, y);
        if (toolPalette) toolPalette->click(doubleClick, x, y);
    } else {
        // The drag bar stands for a caption: the window follows the mouse
        // until the button is released.
        dt::Point screen{x, y};
        dt::ClientToScreen(window, &screen);
        pendingEvent = PendingEvent{};
        dt::SendMessage(window, dt::WM_NCLBUTTONDOWN, static_cast<dt::WPARAM>(dt::HTCAPTION),
                        dt::MAKELPARAM(screen.x, screen.y));
    }
    restoreDrawTarget();
}

}  // namespace

bool ToolFamilyPalette::notify(int id, int code) {
    if (code == kNotifyClickTaken || code == kNotifyDoubleClickTaken)
        ToolPaletteHandler(id, code == kNotifyDoubleClickTaken ? kFamilyDoubleClicked : kFamilyClicked);
    return true;
}

StateButtonWControl* createPaletteButton(int pictureId, dt::HWND window) {
    StateButtonWControl* button = StateButtonWControl::create(window, kButtonRect, 0);
    button->addState(pictureId, 0, 0);
    return button;
}

int addPaletteGroupMembers(int firstId, ToolGroupWControl* group, dt::HWND window) {
    if (!group) return 0;
    int added = 0;
    for (int id = firstId; added < kMostMembers; ++id) {
        if (id == kSkippedPicture) continue;
        // The group ends before the first id without a picture; asking for
        // it first keeps the end of a group from counting as a bad picture.
        if (!dt::findResource(dt::kResBitmap, id)) break;
        auto member = std::unique_ptr<StateButtonWControl>(StateButtonWControl::create(window, kButtonRect, 0));
        if (!member->addState(id, 0, 0)) break;  // no picture of that id: the last member was before
        if (!group->addTool(member.release())) break;
        ++added;
    }
    return added;
}

bool createToolPalettes() {
    dt::WNDCLASS wc;
    wc.lpfnWndProc = MenuWndProc;
    wc.cbWndExtra = 8;
    wc.hCursor = dt::LoadCursor(400);
    wc.hbrBackground = static_cast<dt::HBRUSH>(dt::GetStockObject(dt::LTGRAY_BRUSH));
    wc.lpszClassName = kPaletteWindowClass;
    dt::RegisterClass(&wc);  // fails harmlessly when the class is already there
    int x = 3, y = 3;
    cascadeGrid.origin(&x, &y);
    paletteWindow = dt::CreateWindow(kPaletteWindowClass, "MENU",
                                     dt::WS_CHILD | dt::WS_CLIPSIBLINGS | dt::WS_DLGFRAME, x, y, 38, 509,
                                     mdiClientWindow, nullptr, nullptr, nullptr);
    if (!paletteWindow) return false;
    toolPalette = new ToolFamilyPalette(paletteWindow, {-1, kPaletteDragBarHeight, 31, 550}, 1);
    toolPalette->ownsChildren = true;
    for (const PaletteRow& row : kRows) addRow(row);
    sizePaletteWindow(x, y);
    dt::UpdateWindow(paletteWindow);
    return true;
}

void destroyToolPalettes() {
    if (paletteWindow && dt::IsWindow(paletteWindow)) dt::DestroyWindow(paletteWindow);
    paletteWindow = nullptr;
    delete toolPalette;
    toolPalette = nullptr;
}

dt::LRESULT MenuWndProc(dt::HWND window, dt::UINT message, dt::WPARAM wParam, dt::LPARAM lParam) {
    switch (message) {
    case dt::WM_CREATE:
        dt::SetWindowLongPtr(window, 0, 0);
        break;
    case dt::WM_PAINT:
        paintPalette(window);
        return 0;
    case dt::WM_MOUSEMOVE:
        hidePointReadout3D();
        break;
    case dt::WM_LBUTTONDOWN:
        pressed(window, lParam);
        break;
    case dt::WM_ENTERSIZEMOVE:
        beginMove(window);
        break;
    case dt::WM_EXITSIZEMOVE:
        endMove(window);
        break;
    case dt::WM_DESTROY:
        delete movingList(window);
        dt::SetWindowLongPtr(window, 0, 0);
        paletteMoving = false;
        if (window == paletteWindow) {
            delete toolPalette;
            toolPalette = nullptr;
            paletteWindow = nullptr;
        }
        break;
    default:
        break;
    }
    return dt::DefWindowProc(window, message, wParam, lParam);
}

bool detectDoubleClick(dt::HWND window, int x, int y) {
    const auto near = [&](const dt::MSG& m) {
        const int dx = dt::GET_X_LPARAM(m.lParam) - x, dy = dt::GET_Y_LPARAM(m.lParam) - y;
        return dx >= -kDoubleClickSlack && dx <= kDoubleClickSlack && dy >= -kDoubleClickSlack &&
               dy <= kDoubleClickSlack;
    };
    const std::uint32_t start = dt::GetTickCount();
    for (;;) {
        // The earlier of a queued move and a queued press decides: a move
        // too far away ends the wait and stays queued, as does a press too
        // far away (a click of its own).
        dt::MSG m{};
        if (dt::PeekMessage(&m, window, dt::WM_MOUSEMOVE, dt::WM_LBUTTONDOWN, dt::PM_NOREMOVE)) {
            if (!near(m)) return false;
            dt::PeekMessage(&m, window, m.message, m.message, dt::PM_REMOVE);
            if (m.message == dt::WM_LBUTTONDOWN) {
                dt::MSG up{};
                dt::PeekMessage(&up, window, dt::WM_LBUTTONUP, dt::WM_LBUTTONUP, dt::PM_REMOVE);
                return true;
            }
            continue;
        }
        if (dt::GetTickCount() - start >= kDoubleClickMillis) return false;
        dt::Sleep(1);
    }
}

dt::HWND paletteWindowHandle() { return paletteWindow; }

void toolPaletteStepSelection(int code) {
    if (toolPalette) toolPalette->stepSelection(code);
}

int toolPaletteChildValue(int family) { return toolPalette ? toolPalette->childValue(family) : 0; }

int currentToolFamily() { return toolPalette ? toolPalette->currentId : 0; }

void showToolPaletteForView(bool planView) {
    if (!paletteWindow) return;
    if (!planView) {
        dt::ShowWindow(paletteWindow, dt::SW_HIDE);
        return;
    }
    // Above the document windows, which are made after it.
    dt::SetWindowPos(paletteWindow, dt::HWND_TOP, 0, 0, 0, 0,
                     dt::SWP_NOMOVE | dt::SWP_NOSIZE | dt::SWP_NOACTIVATE | dt::SWP_SHOWWINDOW);
}

bool deferPaintUntilPaletteMoved(dt::HWND window) {
    WindowList* list = paletteWindow ? movingList(paletteWindow) : nullptr;
    if (!list) return false;
    if (list->find(window) >= 0) return true;
    return list->append(window);
}
