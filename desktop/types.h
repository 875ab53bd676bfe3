#pragma once
// Basic value types and handle types of the desktop layer, shared by the window
// system and the drawing code.
#include <cstdint>

namespace desktop {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle of pixels: left and top inside, right and bottom just outside.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour as 0x00BBGGRR (red in the low byte), the order colour values are
// stored in the program's records and palettes.
using Color = std::uint32_t;
constexpr Color rgb(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned redOf(Color c) { return c & 0xFF; }
constexpr unsigned greenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr unsigned blueOf(Color c) { return (c >> 16) & 0xFF; }

// Message parameters are pointer-sized, as the window procedures of the program expect.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT = std::uint32_t;

// Opaque handle types. Each points to an object of the desktop layer; a null
// handle stands for "none".
class Window;
using HWND = Window*;
class DeviceContext;
using HDC = DeviceContext*;
class GdiObject;  // pens, brushes, fonts, bitmaps, regions, palettes
using HGDIOBJ = GdiObject*;
class Pen;
using HPEN = Pen*;
class Brush;
using HBRUSH = Brush*;
class Font;
using HFONT = Font*;
class Bitmap;
using HBITMAP = Bitmap*;
class Region;
using HRGN = Region*;
class Palette;
using HPALETTE = Palette*;
class Menu;
using HMENU = Menu*;
class Cursor;
using HCURSOR = Cursor*;
class AcceleratorTable;
using HACCEL = AcceleratorTable*;

}  // namespace desktop
