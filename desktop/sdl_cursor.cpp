/*
 * Turns a Cursor into an SDL cursor. System cursors map to SDL's stock shapes, while others are
 * first painted onto a temporary ARGB surface that supplies the image.
 */
#include "desktop/sdl_cursor.h"

#include <SDL.h>

#include <cstring>

namespace desktop {

SDL_Surface* makeCursorSurface(const Cursor& cursor) {
    if (cursor.system || cursor.width <= 0 || cursor.height <= 0) return nullptr;
    const std::size_t count = static_cast<std::size_t>(cursor.width) * static_cast<std::size_t>(cursor.height);
    // The loop below indexes both arrays up to count, so short ones are refused here.
    if (cursor.pixels.size() < count || cursor.opaque.size() < count) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, cursor.width, cursor.height, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_LockSurface(surface);
    for (int y = 0; y < cursor.height; ++y) {
        // Rows are found by pitch, in bytes, since SDL may pad them beyond width * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                     y * surface->pitch);
        for (int x = 0; x < cursor.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(cursor.width) + x;
            // The top byte of the stored pixel is replaced by full alpha.
            row[x] = cursor.opaque[i] ? 0xFF000000u | (cursor.pixels[i] & 0x00FFFFFFu) : 0u;
        }
    }
    SDL_UnlockSurface(surface);
    return surface;
}

SDL_Cursor* makeSdlCursor(const Cursor& cursor) {
    if (cursor.system) {
        // Ids without a match below keep the arrow.
        SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
        if (cursor.id == IDC_IBEAM) kind = SDL_SYSTEM_CURSOR_IBEAM;
        if (cursor.id == IDC_WAIT) kind = SDL_SYSTEM_CURSOR_WAIT;
        if (cursor.id == IDC_CROSS) kind = SDL_SYSTEM_CURSOR_CROSSHAIR;
        return SDL_CreateSystemCursor(kind);
    }
    SDL_Surface* surface = makeCursorSurface(cursor);
    if (!surface) return nullptr;
    SDL_Cursor* made = SDL_CreateColorCursor(surface, cursor.hotX, cursor.hotY);
    // Freed whether or not SDL made the cursor.
    SDL_FreeSurface(surface);
    return made;
}

}  // namespace desktop
