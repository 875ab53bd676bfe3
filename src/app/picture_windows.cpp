/*
 * Turns bitmap resources into GDI bitmaps, draws them unscaled and fits a window around a given
 * client size. Both loaders call ensureProgramResources before the lookup and give null for a
 * missing resource, which drawPicture accepts by drawing nothing. drawPicture does not delete the
 * bitmap, so it stays with the caller.
 */
#include "app/picture_windows.h"

#include "desktop/gdi.h"
#include "desktop/resources.h"
#include "desktop/window.h"
#include "platform/program_resources.h"

namespace dt = desktop;

dt::HBITMAP loadPictureResource(std::string_view name) {
    ensureProgramResources();
    const dt::Resource* res = dt::findResource(dt::kResBitmap, name);
    return res ? dt::CreateBitmapFromBmp(res->bytes()) : nullptr;
}

dt::HBITMAP loadPictureResource(int id) {
    ensureProgramResources();
    const dt::Resource* res = dt::findResource(dt::kResBitmap, id);
    return res ? dt::CreateBitmapFromBmp(res->bytes()) : nullptr;
}

void drawPicture(dt::HDC dc, dt::HBITMAP picture, int x, int y) {
    if (!picture) return;
    const dt::Size size = dt::GetBitmapSize(picture);
    dt::HDC memory = dt::CreateCompatibleDC(dc);
    dt::HBITMAP old = dt::SelectObject(memory, picture);
    dt::BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, dt::SRCCOPY);
    // The bitmap must leave the memory context before that context is deleted, since a GDI bitmap
    // can be selected into only one context at a time.
    dt::SelectObject(memory, old);
    dt::DeleteDC(memory);
}

void placeClientCentred(dt::HWND window, dt::Size client) {
    // A window made tiny has no client area yet to measure its frame by.
    dt::MoveWindow(window, 0, 0, client.cx + 100, client.cy + 100, false);
    dt::Rect outer, inner;
    dt::GetWindowRect(window, &outer);
    dt::GetClientRect(window, &inner);
    // Outer minus inner size is the frame's share: for a 400 wide client, an outer width of 500
    // and an inner one of 484 give 400 + 16 = 416.
    const int width = client.cx + (outer.right - outer.left) - (inner.right - inner.left);
    const int height = client.cy + (outer.bottom - outer.top) - (inner.bottom - inner.top);
    dt::MoveWindow(window, (dt::GetSystemMetrics(dt::SM_CXFULLSCREEN) - width) / 2,
                   (dt::GetSystemMetrics(dt::SM_CYFULLSCREEN) - height) / 2, width, height, false);
}
