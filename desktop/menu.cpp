// Menus and their items, and menu resources. The menu bar of windows and the
// running of menus are in menu_bar.cpp.
#include "desktop/menu.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <unordered_set>

#include "desktop/menu_internal.h"
#include "desktop/resource_text.h"
#include "desktop/resources.h"

namespace desktop {

namespace {

// The flag bits that callers may set on an item. Together with MF_POPUP and MF_SEPARATOR they are
// all that is stored, so lookup flags such as MF_BYPOSITION never end up in an item.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE;
// Limits of menu resources: nesting and items per menu.
constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxItems = 4096;

// Every menu that exists, by address. A handle is the Menu pointer itself, so membership here is
// what tells a usable handle from a destroyed one.
std::unordered_set<const Menu*>& liveMenus() {
    static std::unordered_set<const Menu*> menus;
    return menus;
}

HMENU newMenu(bool bar) {
    auto* m = new Menu;
    m->isBar = bar;
    liveMenus().insert(m);
    return m;
}

// Frees a menu and all popups below it. It doesn't touch the item in the parent that refers to m,
// so the caller must drop or overwrite that item.
void destroyTree(Menu* m) {
    for (MenuItem& item : m->items)
        if (item.popup && menuOf(item.popup)) destroyTree(item.popup);
    liveMenus().erase(m);
    delete m;
}

// Where an item lives: its menu and position.
struct Place {
    Menu* menu = nullptr;
    std::size_t index = 0;
};

// Depth-first search for a command id, in item order, so with duplicate ids the first one met
// wins. A popup item is searched through but never matches itself, and separators are skipped. On
// false, out is left as it was.
bool findByCommand(Menu* m, UINT id, Place& out, int depth = 0) {
    if (depth > kMaxDepth) return false;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& item = m->items[i];
        if (item.flags & MF_POPUP) {
            if (Menu* sub = menuOf(item.popup); sub && findByCommand(sub, id, out, depth + 1)) return true;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            out = {m, i};
            return true;
        }
    }
    return false;
}

// With MF_BYPOSITION the item is an index into this menu alone; otherwise it is a command id, and
// the place found may be in a nested popup. Callers must therefore work on out.menu, not on the
// handle they passed.
bool findItem(HMENU handle, UINT item, UINT flags, Place& out) {
    Menu* m = menuOf(handle);
    if (!m) return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        out = {m, item};
        return true;
    }
    return findByCommand(m, item, out);
}

// Fills an item from AppendMenu-style arguments; false when they are not usable.
bool makeItem(Menu* owner, UINT flags, UINT_PTR idOrPopup, const char* text, MenuItem& out) {
    out = MenuItem{};
    out.flags = flags & (kStateBits | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_SEPARATOR) {
        out.flags = MF_SEPARATOR;
        return true;
    }
    out.text = text ? text : "";
    if (flags & MF_POPUP) {
        HMENU popup = reinterpret_cast<HMENU>(idOrPopup);
        Menu* sub = menuOf(popup);
        // A popup hangs in one place at most: one that already has a parent is refused. This keeps
        // the menus a tree, which destroyTree needs so as not to free a menu twice.
        if (!sub || sub == owner || sub->parent) return false;
        // A menu may not hold one of its own ancestors.
        for (HMENU p = owner; p; p = menuOf(p) ? menuOf(p)->parent : nullptr)
            if (p == popup) return false;
        out.popup = popup;
        return true;
    }
    out.id = static_cast<UINT>(idOrPopup);
    return true;
}

// Sets the back link of a popup item. Call it only after makeItem has succeeded and nothing else
// can fail, or the popup would have a parent that doesn't hold it.
void adopt(Menu* owner, MenuItem& item) {
    if (item.popup) menuOf(item.popup)->parent = owner;
}

}  // namespace

// Turns a handle into a menu, or null when it is null or no longer live. The pointer is only
// looked up, not dereferenced, so a stale handle can be asked about.
Menu* menuOf(HMENU menu) { return (menu && liveMenus().count(menu)) ? menu : nullptr; }

HMENU CreateMenu() { return newMenu(true); }
HMENU CreatePopupMenu() { return newMenu(false); }

bool IsMenu(HMENU menu) { return menuOf(menu) != nullptr; }

bool DestroyMenu(HMENU menu) {
    Menu* m = menuOf(menu);
    if (!m) return false;
    // A popup destroyed directly also takes its item out of the parent, so that no item is left
    // pointing at freed memory.
    if (Menu* parent = menuOf(m->parent)) {
        auto& items = parent->items;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [m](const MenuItem& it) { return it.popup == m; }),
                    items.end());
    }
    destroyTree(m);
    return true;
}

// On failure nothing is attached, and a popup passed in still belongs to the caller.
bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const char* text) {
    Menu* m = menuOf(menu);
    if (!m || m->items.size() >= kMaxItems) return false;
    MenuItem item;
    if (!makeItem(m, flags, idOrPopup, text, item)) return false;
    adopt(m, item);
    m->items.push_back(std::move(item));
    return true;
}

bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text) {
    Menu* top = menuOf(menu);
    if (!top) return false;
    Place at;
    if (flags & MF_BYPOSITION) {
        // A position past the end appends: with 3 items, position 10 becomes 3.
        at = {top, std::min<std::size_t>(position, top->items.size())};
    } else if (!findByCommand(top, position, at)) {
        return false;
    }
    // The limit is checked on the menu that receives the item, which for a command id may be a
    // popup below the given menu.
    if (at.menu->items.size() >= kMaxItems) return false;
    MenuItem item;
    if (!makeItem(at.menu, flags, idOrPopup, text, item)) return false;
    adopt(at.menu, item);
    at.menu->items.insert(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index), std::move(item));
    return true;
}

bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const char* text) {
    Place at;
    if (!findItem(menu, position, flags, at)) return false;
    MenuItem& old = at.menu->items[at.index];
    HMENU newPopup = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(idOrPopup) : nullptr;
    MenuItem item;
    // makeItem would refuse this popup because it already has a parent, and the other branch would
    // destroy it. So the old item is copied, keeping its popup link, and only flags and text are
    // replaced.
    if (newPopup && newPopup == old.popup) {
        // Keeping the same popup: only text and states change.
        item = old;
        item.flags = (flags & (kStateBits | MF_POPUP)) | MF_POPUP;
        item.text = text ? text : "";
    } else {
        if (!makeItem(at.menu, flags, idOrPopup, text, item)) return false;
        // The replaced popup is destroyed only once the new item has proved usable, so a failed
        // call leaves the menu unchanged.
        if (old.popup && menuOf(old.popup)) destroyTree(old.popup);
        adopt(at.menu, item);
    }
    at.menu->items[at.index] = std::move(item);
    return true;
}

bool DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Place at;
    if (!findItem(menu, position, flags, at)) return false;
    // The popup is read before the erase, which invalidates the item.
    HMENU popup = at.menu->items[at.index].popup;
    at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
    if (popup && menuOf(popup)) destroyTree(popup);
    return true;
}

// Unlike DeleteMenu, this keeps the item's popup alive: it loses its parent, can be attached
// elsewhere, and is the caller's to destroy.
bool RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Place at;
    if (!findItem(menu, position, flags, at)) return false;
    HMENU popup = at.menu->items[at.index].popup;
    at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
    if (Menu* sub = menuOf(popup)) sub->parent = nullptr;
    return true;
}

// Returns the earlier grayed and disabled bits, so 0 means the item was enabled and -1 that there
// is no such item. The flags argument carries both the lookup mode and the new state; neither bit
// set enables the item.
int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Place at;
    if (!findItem(menu, item, flags, at)) return -1;
    MenuItem& it = at.menu->items[at.index];
    int previous = static_cast<int>(it.flags & (MF_GRAYED | MF_DISABLED));
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Place at;
    if (!findItem(menu, item, flags, at)) return -1;
    MenuItem& it = at.menu->items[at.index];
    int previous = static_cast<int>(it.flags & MF_CHECKED);
    it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Place at;
    if (!findItem(menu, item, flags, at)) return kNoMenuItem;
    return at.menu->items[at.index].flags;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = menuOf(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// A popup has no command id and gives kNoMenuItem, as a bad position does; a separator gives 0.
UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = menuOf(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return kNoMenuItem;
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    if (it.flags & MF_POPUP) return kNoMenuItem;
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = menuOf(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return nullptr;
    return menuOf(m->items[static_cast<std::size_t>(position)].popup);
}

HMENU GetParentMenu(HMENU menu) {
    Menu* m = menuOf(menu);
    return m ? menuOf(m->parent) : nullptr;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags) {
    // Cleared first, so the buffer holds an empty string on the failure returns below too.
    if (buffer && size > 0) buffer[0] = '\0';
    Place at;
    if (!findItem(menu, item, flags, at)) return 0;
    const MenuItem& it = at.menu->items[at.index];
    if (it.flags & MF_SEPARATOR) return 0;
    int n = static_cast<int>(it.text.size());
    // Without a buffer the full length is returned, for sizing one; add 1 for the terminator.
    if (!buffer) return n;
    if (size <= 0) return 0;
    // Room is kept for the terminator: "Open" with size 3 gives "Op" and returns 2.
    n = std::min(n, size - 1);
    std::memcpy(buffer, it.text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

std::string menuItemText(HMENU menu, UINT item, UINT flags) {
    Place at;
    if (!findItem(menu, item, flags, at)) return {};
    const MenuItem& it = at.menu->items[at.index];
    return (it.flags & MF_SEPARATOR) ? std::string() : it.text;
}

// The upper-cased character after the first single '&', or 0 if there is none. A double "&&" is a
// literal ampersand and is skipped as a pair: "Cut && &Paste" gives 'P'. A trailing '&' is
// ignored.
char menuMnemonic(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// ---- Menu resources -------------------------------------------------------------

HMENU LoadMenuFromText(std::string_view text, std::string* error) {
    HMENU bar = CreateMenu();
    // The open menus, outermost first: entries go into the last one, POPUP pushes and END pops.
    // The bar stays at the bottom.
    std::vector<HMENU> stack{bar};
    ResourceLines lines(text);
    // Destroying the bar frees every popup attached so far, so any error gives null and no partial
    // menu.
    auto fail = [&](const char* why) -> HMENU {
        if (error) *error = lines.error(why);
        DestroyMenu(bar);
        return nullptr;
    };
    std::string_view line;
    while (lines.next(line)) {
        std::string_view rest = line;
        std::string_view keyword = nextWord(rest);
        HMENU current = stack.back();

        if (keyword == "END") {
            if (stack.size() == 1) return fail("END without POPUP");
            stack.pop_back();
            if (!nextWord(rest).empty()) return fail("text after END");
            continue;
        }
        if (keyword == "SEPARATOR") {
            if (!nextWord(rest).empty()) return fail("text after SEPARATOR");
            if (!AppendMenu(current, MF_SEPARATOR, 0, nullptr)) return fail("too many items");
            continue;
        }
        if (keyword != "POPUP" && keyword != "ITEM") return fail("unknown entry");
        skipBlanks(rest);
        std::string itemText;
        if (!readQuoted(rest, itemText)) return fail("text in double quotes expected");
        UINT id = 0;
        UINT flags = 0;
        bool first = true;
        for (std::string_view w = nextWord(rest); !w.empty(); w = nextWord(rest), first = false) {
            if (w == "GRAYED")
                flags |= MF_GRAYED;
            else if (w == "DISABLED")
                flags |= MF_DISABLED;
            else if (w == "CHECKED")
                flags |= MF_CHECKED;
            else if (first && keyword == "ITEM") {
                auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), id);
                // The whole word must be a number that fits 16 bits: "12x" stops before the end
                // and 65536 is too large, so both fail.
                if (ec != std::errc() || p != w.data() + w.size() || id > 0xFFFF) return fail("bad command id");
            } else {
                return fail("unknown option");
            }
        }
        if (keyword == "ITEM") {
            if (!AppendMenu(current, MF_STRING | flags, id, itemText.c_str())) return fail("too many items");
            continue;
        }
        // The bar counts as one, so 16 nested popups are allowed. The deepest is then at depth 16,
        // the last that findByCommand still searches.
        if (stack.size() > static_cast<std::size_t>(kMaxDepth)) return fail("popups nested too deep");
        HMENU popup = CreatePopupMenu();
        if (!AppendMenu(current, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(popup), itemText.c_str())) {
            // A popup that wasn't attached is not reached from the bar, so it must be freed here
            // before fail runs.
            DestroyMenu(popup);
            return fail("too many items");
        }
        stack.push_back(popup);
    }
    if (stack.size() != 1) {
        if (error) *error = lines.errorAfterEnd("POPUP without END");
        DestroyMenu(bar);
        return nullptr;
    }
    return bar;
}

// Null both when the resource is absent and when its text is malformed; the error text is not
// asked for.
HMENU LoadMenu(int id) {
    const Resource* res = findResource(kResMenu, id);
    if (!res) return nullptr;
    return LoadMenuFromText(res->text());
}

}  // namespace desktop
