/*
 * Hands out cursor handles by id or name and builds each cursor at most once. Every loader makes a
 * prefixed key, looks it up in one shared map and creates an entry only on a miss; resource
 * cursors pass through decodeCursor, which stores only what it could decode, so a failed load is
 * tried again next time. Handles are plain pointers to objects the map owns, so replacing or
 * erasing an entry would break them.
 */
#include "desktop/cursor.h"

#include <map>
#include <memory>
#include <string>

#include "desktop/resources.h"

namespace desktop {

namespace {

// Loaded cursors live until the program ends, so their handles never dangle.
std::map<std::string, std::unique_ptr<Cursor>>& cache() {
    static std::map<std::string, std::unique_ptr<Cursor>> cursors;
    return cursors;
}

HCURSOR decodeCursor(const Resource* res, const std::string& key, int id) {
    if (!res) return nullptr;
    DecodedImage image;
    if (!decodeImage(std::span<const unsigned char>(res->data(), res->size()), image)) return nullptr;
    auto c = std::make_unique<Cursor>();
    c->id = id;
    c->width = image.width;
    c->height = image.height;
    c->hotX = image.hotX;
    c->hotY = image.hotY;
    c->pixels = std::move(image.pixels);
    c->opaque = std::move(image.opaque);
    // Taken before the move, which leaves c empty.
    HCURSOR handle = c.get();
    cache()[key] = std::move(c);
    return handle;
}

}  // namespace

HCURSOR LoadSystemCursor(int id) {
    if (id != IDC_ARROW && id != IDC_IBEAM && id != IDC_WAIT && id != IDC_CROSS) return nullptr;
    // The prefix keeps "system:32512" apart from a program resource stored as "id:32512".
    std::string key = "system:" + std::to_string(id);
    auto& cursors = cache();
    if (auto it = cursors.find(key); it != cursors.end()) return it->second.get();
    auto c = std::make_unique<Cursor>();
    c->id = id;
    c->system = true;
    HCURSOR handle = c.get();
    cursors[key] = std::move(c);
    return handle;
}

HCURSOR LoadCursor(int id) {
    std::string key = "id:" + std::to_string(id);
    if (auto it = cache().find(key); it != cache().end()) return it->second.get();
    return decodeCursor(findResource(kResCursor, id), key, id);
}

HCURSOR LoadCursor(std::string_view name) {
    std::string key = "name:";
    // Only a to z are raised, so "hand" and "Hand" share the entry "name:HAND".
    for (char ch : name) key += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    if (auto it = cache().find(key); it != cache().end()) return it->second.get();
    return decodeCursor(findResource(kResCursor, name), key, 0);
}

}  // namespace desktop
