#pragma once
// The classic look shared by the standard controls and dialogs: the face
// colour, raised and sunken 3D bevels, the dotted focus rectangle, text that
// is engraved when disabled, and the dialog font. Also the per-window state
// pointer the control classes keep in their first extra window bytes.
#include <string>

#include "desktop/gdi.h"
#include "desktop/text.h"
#include "desktop/types.h"
#include "desktop/window.h"

namespace desktop {

inline constexpr Color kFaceColor = rgb(212, 208, 200);
inline constexpr Color kLightColor = rgb(255, 255, 255);
inline constexpr Color kShadowColor = rgb(128, 128, 128);
inline constexpr Color kDarkShadowColor = rgb(64, 64, 64);
inline constexpr Color kGrayTextColor = rgb(128, 128, 128);
inline constexpr Color kHighlightColor = rgb(10, 36, 106);
inline constexpr Color kHighlightTextColor = rgb(255, 255, 255);
inline constexpr Color kWindowColor = rgb(255, 255, 255);

void fillSolid(HDC dc, const Rect& r, Color color);
// A 2-pixel bevel on the rectangle's edge: raised (light top-left, dark
// bottom-right) or sunken (the other way round).
void drawRaisedEdge(HDC dc, const Rect& r);
void drawPressedEdge(HDC dc, const Rect& r);
void drawSunkenEdge(HDC dc, const Rect& r);
// A groove: the etched line of group boxes and frames.
void drawEtchedEdge(HDC dc, const Rect& r);
// The dotted rectangle of the keyboard focus (every other pixel inverted).
void drawFocusRect(HDC dc, const Rect& r);
// A small arrow (up, down, left or right) centred in the rectangle.
enum class ArrowDirection { up, down, left, right };
void drawArrow(HDC dc, const Rect& r, ArrowDirection direction, bool enabled);
// A raised button with an arrow, as scroll bars and combo boxes show.
void drawArrowButton(HDC dc, const Rect& r, ArrowDirection direction, bool pressed, bool enabled);

// The control's font: the one set with WM_SETFONT (kept by the caller), else the GUI font.
HFONT controlFont(HFONT set);
// Begins painting a field: white (the face colour when shaded) inside a
// sunken edge, as edit fields, list boxes and combo boxes show. Null when
// there is nothing to paint; EndPaint follows otherwise.
HDC beginFieldPaint(HWND hwnd, PAINTSTRUCT* ps, Rect* client, bool shaded);
// The character cell height of the control's font.
int fontHeight(HWND hwnd, HFONT set);
// Text in the rectangle with DrawText's format; a disabled text is engraved
// (white one pixel down and right, grey on top).
void drawControlText(HDC dc, const std::string& text, Rect r, unsigned format, bool enabled,
                     Color color = rgb(0, 0, 0));

// The state object of a control window, kept in the first pointer-sized
// extra bytes of the window: made at WM_CREATE, deleted at WM_NCDESTROY (null
// then, and before creation).
template <typename T>
T* controlState(HWND hwnd) {
    return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0));
}
template <typename T>
T* attachControlState(HWND hwnd, UINT message) {
    if (message == WM_CREATE) SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new T));
    T* s = controlState<T>(hwnd);
    if (message == WM_NCDESTROY) {
        delete s;
        SetWindowLongPtr(hwnd, 0, 0);
        return nullptr;
    }
    return s;
}

// The messages every control answers alike: no background erase (the
// control paints all of itself), the font (WM_SETFONT, WM_GETFONT), and a
// repaint after a new text or an enabling change. True when the message was one.
bool handleControlBasics(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font, LRESULT* result);

// The dialog order of a window's children. Children are stacked in creation
// order with the latest on top, so that a group box lies under the controls it
// frames; the dialog order (Tab, groups, mnemonics) is the creation order.
HWND firstChildInDialogOrder(HWND parent);
HWND nextInDialogOrder(HWND child);
HWND previousInDialogOrder(HWND child);

// Registers a class of the layer once (again after a desktop restart): its
// windows keep a state pointer in their extra bytes.
void registerLayerClass(const char* name, WNDPROC proc, UINT style = 0);

// Sends WM_COMMAND with the control's id and the code to its parent.
void notifyParent(HWND control, UINT code);

}  // namespace desktop
