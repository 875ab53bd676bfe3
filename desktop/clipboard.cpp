#include "desktop/clipboard.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "desktop/live_set.h"

namespace desktop {

// The bytes of a block live in one malloc'd area whose room grows by half
// again when a resize needs more: a block grown entry by entry is moved a
// bounded number of times, and realloc can move a large area's pages rather
// than copy them. A block cut well below its room gives the room back.
class GlobalMemory {
public:
    GlobalMemory() = default;
    GlobalMemory(const GlobalMemory&) = delete;
    GlobalMemory& operator=(const GlobalMemory&) = delete;
    ~GlobalMemory() { std::free(data_); }

    unsigned char* data() { return size_ ? data_ : nullptr; }
    const unsigned char* begin() const { return data_; }
    const unsigned char* end() const { return data_ + size_; }
    std::size_t size() const { return size_; }

    // Keeps the first min(old, new) bytes and zero-fills the others; false
    // (the block unchanged) when memory is short.
    bool resize(std::size_t bytes) {
        if (bytes > room_) {
            std::size_t room = std::max(bytes, room_ + room_ / 2);
            void* moved = std::realloc(data_, room);
            if (!moved && room > bytes) moved = std::realloc(data_, room = bytes);
            if (!moved) return false;
            data_ = static_cast<unsigned char*>(moved);
            room_ = room;
        } else if (bytes < room_ / 4) {
            // A block cut to a small part of its room gives the rest back.
            const std::size_t room = std::max<std::size_t>(bytes, 1);
            if (void* less = std::realloc(data_, room)) {
                data_ = static_cast<unsigned char*>(less);
                room_ = room;
            }
        }
        if (bytes > size_) std::memset(data_ + size_, 0, bytes - size_);
        size_ = bytes;
        return true;
    }

    int locks = 0;

private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
};

namespace {

LiveSet<GlobalMemory>& liveBlocks() {
    static LiveSet<GlobalMemory> blocks;
    return blocks;
}

struct Entry {
    UINT format;
    HGLOBAL data;
};

struct ClipboardState {
    bool open = false;
    HWND openedBy = nullptr;
    HWND owner = nullptr;
    std::vector<Entry> entries;           // in the order placed
    std::vector<std::string> registered;  // name of format 0xC000 + index
    std::string lastTextToDisplay;        // text last handed to the display's clipboard
    bool haveTextToDisplay = false;

    // The clipboard owns the blocks placed on it, also when the program
    // ends with data on it (each block stands under one format only).
    ~ClipboardState() {
        for (const Entry& e : entries) delete e.data;
    }
};

ClipboardState& clip() {
    static ClipboardState s;
    return s;
}

constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr std::size_t kMaxRegisteredFormats = 0x3FFF;

bool sameNameNoCase(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// Frees a block the clipboard owns (its entry is updated by the caller).
void destroyBlock(HGLOBAL block) {
    liveBlocks().erase(block);
    delete block;
}

Entry* findEntry(UINT format) {
    for (Entry& e : clip().entries)
        if (e.format == format) return &e;
    return nullptr;
}

// The display's clipboard is there while the SDL2 backend has video running.
bool displayClipboardAvailable() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Text of a CF_TEXT block: its bytes up to the first zero or its end.
std::string textOfBlock(HGLOBAL block) {
    const GlobalMemory& b = *block;
    return std::string(b.begin(), std::find(b.begin(), b.end(), 0));
}

// Takes text another program put on the display's clipboard as CF_TEXT. Text
// the program itself handed over last is not taken again, so emptying the
// clipboard does not bring the program's own old text back.
void takeTextFromDisplay() {
    if (!displayClipboardAvailable() || !SDL_HasClipboardText()) return;
    char* raw = SDL_GetClipboardText();
    if (!raw) return;
    std::string text(raw);
    SDL_free(raw);
    ClipboardState& s = clip();
    if (s.haveTextToDisplay && text == s.lastTextToDisplay) return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block) return;
    std::memcpy(block->data(), text.data(), text.size());
    s.lastTextToDisplay = text;
    s.haveTextToDisplay = true;
    if (Entry* e = findEntry(CF_TEXT)) {
        destroyBlock(e->data);
        e->data = block;
    } else {
        s.entries.push_back({CF_TEXT, block});
    }
}

void giveTextToDisplay(HGLOBAL block) {
    if (!displayClipboardAvailable()) return;
    std::string text = textOfBlock(block);
    if (SDL_SetClipboardText(text.c_str()) == 0) {
        clip().lastTextToDisplay = text;
        clip().haveTextToDisplay = true;
    }
}

}  // namespace

// ---- Movable memory blocks ---------------------------------------------------

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
    if (bytes > kMaxGlobalBlock) return nullptr;
    auto* block = new (std::nothrow) GlobalMemory;
    if (!block) return nullptr;
    if (!block->resize(bytes)) {
        delete block;
        return nullptr;
    }
    liveBlocks().insert(block);
    return block;
}

bool IsGlobalBlock(HGLOBAL block) { return liveBlocks().contains(block); }

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT) {
    if (!IsGlobalBlock(block) || bytes > kMaxGlobalBlock || !block->resize(bytes)) return nullptr;
    return block;
}

std::size_t GlobalSize(HGLOBAL block) { return IsGlobalBlock(block) ? block->size() : 0; }

void* GlobalLock(HGLOBAL block) {
    if (!IsGlobalBlock(block)) return nullptr;
    ++block->locks;
    return block->data();  // null for a block of 0 bytes
}

bool GlobalUnlock(HGLOBAL block) {
    if (!IsGlobalBlock(block)) return false;
    if (block->locks > 0) --block->locks;
    return block->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!IsGlobalBlock(block)) return block;
    // A block still on the clipboard is taken off it first.
    auto& entries = clip().entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [block](const Entry& e) { return e.data == block; }),
                  entries.end());
    liveBlocks().erase(block);
    delete block;
    return nullptr;
}

// ---- Clipboard ---------------------------------------------------------------

bool OpenClipboard(HWND owner) {
    ClipboardState& s = clip();
    if (s.open) return false;
    s.open = true;
    s.openedBy = owner;
    return true;
}

bool CloseClipboard() {
    ClipboardState& s = clip();
    if (!s.open) return false;
    s.open = false;
    s.openedBy = nullptr;
    return true;
}

bool EmptyClipboard() {
    ClipboardState& s = clip();
    if (!s.open) return false;
    std::vector<Entry> old;
    old.swap(s.entries);
    for (const Entry& e : old) destroyBlock(e.data);
    s.owner = s.openedBy;
    return true;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL data) {
    ClipboardState& s = clip();
    if (!s.open || format == 0 || !IsGlobalBlock(data)) return nullptr;
    if (Entry* e = findEntry(format)) {
        if (e->data != data) {
            HGLOBAL old = e->data;
            e->data = data;
            destroyBlock(old);
        }
    } else {
        // A block placed under two formats would be freed twice.
        if (std::any_of(s.entries.begin(), s.entries.end(), [data](const Entry& e) { return e.data == data; }))
            return nullptr;
        s.entries.push_back({format, data});
    }
    if (format == CF_TEXT) giveTextToDisplay(data);
    return data;
}

HGLOBAL GetClipboardData(UINT format) {
    if (!clip().open) return nullptr;
    if (format == CF_TEXT) takeTextFromDisplay();
    Entry* e = findEntry(format);
    return e ? e->data : nullptr;
}

bool IsClipboardFormatAvailable(UINT format) {
    if (format == CF_TEXT) takeTextFromDisplay();
    return findEntry(format) != nullptr;
}

UINT EnumClipboardFormats(UINT format) {
    ClipboardState& s = clip();
    if (!s.open) return 0;
    if (format == 0) {
        takeTextFromDisplay();
        return s.entries.empty() ? 0 : s.entries.front().format;
    }
    for (std::size_t i = 0; i + 1 < s.entries.size(); ++i)
        if (s.entries[i].format == format) return s.entries[i + 1].format;
    return 0;
}

int CountClipboardFormats() {
    takeTextFromDisplay();
    return static_cast<int>(clip().entries.size());
}

UINT RegisterClipboardFormat(const char* name) {
    if (!name || !*name) return 0;
    auto& names = clip().registered;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sameNameNoCase(names[i], name)) return kFirstRegisteredFormat + static_cast<UINT>(i);
    if (names.size() >= kMaxRegisteredFormats) return 0;
    names.emplace_back(name);
    return kFirstRegisteredFormat + static_cast<UINT>(names.size() - 1);
}

int GetClipboardFormatName(UINT format, char* buffer, int size) {
    auto& names = clip().registered;
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= names.size()) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    const std::string& name = names[format - kFirstRegisteredFormat];
    if (!buffer || size <= 0) return 0;
    int n = std::min(static_cast<int>(name.size()), size - 1);
    std::memcpy(buffer, name.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

HWND GetClipboardOwner() { return clip().owner; }

// ---- Metafile pictures ----------------------------------------------------------

namespace {

void putLong(unsigned char* p, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

std::int32_t getLong(const unsigned char* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

constexpr std::size_t kPictureHeader = 12;

}  // namespace

HGLOBAL makeMetafilePictureBlock(const MetafilePicture& picture) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kPictureHeader + picture.metafile.size());
    if (!block) return nullptr;
    unsigned char* p = block->data();
    putLong(p, picture.mappingMode);
    putLong(p + 4, picture.xExt);
    putLong(p + 8, picture.yExt);
    if (!picture.metafile.empty())
        std::memcpy(p + kPictureHeader, picture.metafile.data(), picture.metafile.size());
    return block;
}

bool readMetafilePictureBlock(HGLOBAL block, MetafilePicture& picture) {
    if (!IsGlobalBlock(block) || block->size() < kPictureHeader) return false;
    const unsigned char* p = block->data();
    picture.mappingMode = getLong(p);
    picture.xExt = getLong(p + 4);
    picture.yExt = getLong(p + 8);
    picture.metafile.assign(block->begin() + kPictureHeader, block->end());
    return true;
}

}  // namespace desktop
