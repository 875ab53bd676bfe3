/*
 * Turns key messages into menu-style commands by way of tables that callers hold as HACCEL
 * handles. A table comes from an ACCEL array or from resource text, which is parsed into the same
 * array and passed to CreateAcceleratorTable. That function registers each new table in a
 * process-wide set, and the functions that take a handle look it up there before touching its
 * memory. TranslateAccelerator belongs in the message loop ahead of normal dispatch: it compares
 * the message and the held modifiers with the entries in order and sends the command of the first
 * match.
 */
#include "desktop/accelerators.h"

#include <charconv>
#include <unordered_set>
#include <vector>

#include "desktop/menu.h"
#include "desktop/resource_text.h"
#include "desktop/resources.h"
#include "desktop/window.h"

namespace desktop {

// HACCEL points to this type. Entry order matters, because the first matching entry wins when two
// share a key and modifiers.
class AcceleratorTable {
public:
    std::vector<ACCEL> entries;
};

namespace {

// A function-local static, so the set exists by the first call even if that comes from another
// static initialiser.
std::unordered_set<const AcceleratorTable*>& liveTables() {
    static std::unordered_set<const AcceleratorTable*> tables;
    return tables;
}

// Compares the address only and never dereferences it, so a null or already destroyed handle gives
// null.
AcceleratorTable* tableOf(HACCEL h) { return (h && liveTables().count(h)) ? h : nullptr; }

struct NamedKey {
    std::string_view name;
    UINT vk;
};

// Names match exactly, including case: "Enter" is found, "enter" is not.
constexpr NamedKey kNamedKeys[] = {
    {";", VK_OEM_1},
    {"=", VK_OEM_PLUS},
    {",", VK_OEM_COMMA},
    {"-", VK_OEM_MINUS},
    {".", VK_OEM_PERIOD},
    {"/", VK_OEM_2},
    {"`", VK_OEM_3},
    {"[", VK_OEM_4},
    {"\\", VK_OEM_5},
    {"]", VK_OEM_6},
    {"'", VK_OEM_7},
    {"Numpad/", VK_DIVIDE},
    {"Numpad*", VK_MULTIPLY},
    {"Numpad-", VK_SUBTRACT},
    {"Numpad+", VK_ADD},
    {"Numpad.", VK_DECIMAL},
    {"Delete", VK_DELETE},
    {"Insert", VK_INSERT},
    {"Home", VK_HOME},
    {"End", VK_END},
    {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},
    {"Left", VK_LEFT},
    {"Right", VK_RIGHT},
    {"Up", VK_UP},
    {"Down", VK_DOWN},
    {"Tab", VK_TAB},
    {"Enter", VK_RETURN},
    {"Escape", VK_ESCAPE},
    {"Space", VK_SPACE},
    {"Backspace", VK_BACK},
};

// GetKeyState sets the high bit of its 16-bit result while the key is down, which makes the value
// negative.
bool keyDown(int vk) { return GetKeyState(vk) < 0; }

}  // namespace

UINT acceleratorKeyCode(std::string_view name) {
    // Virtual key codes of A-Z and 0-9 equal their ASCII codes. Lower-case letters match nothing
    // below either and end as 0.
    if (name.size() == 1) {
        char c = name[0];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<UINT>(c);
    }
    for (const NamedKey& k : kNamedKeys)
        if (k.name == name) return k.vk;
    if (name.size() == 7 && name.substr(0, 6) == "Numpad" && name[6] >= '0' && name[6] <= '9')
        return VK_NUMPAD0 + static_cast<UINT>(name[6] - '0');
    // Accepts F1 to F12; the whole rest of the name must be digits, so "F5" gives VK_F1 + 4, while
    // "F13" and "F5x" give 0.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        auto [p, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (ec == std::errc() && p == name.data() + name.size() && n >= 1 && n <= 12)
            return VK_F1 + static_cast<UINT>(n - 1);
    }
    return 0;
}

// The caller owns the result and releases it with DestroyAcceleratorTable; the entries are copied,
// so the array need not outlive the call.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0 || count > kMaxAccelerators) return nullptr;
    auto* t = new AcceleratorTable;
    t->entries.assign(entries, entries + count);
    liveTables().insert(t);
    return t;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count) {
    AcceleratorTable* t = tableOf(table);
    if (!t) return 0;
    int n = static_cast<int>(t->entries.size());
    if (!entries) return n;
    if (count < n) n = count < 0 ? 0 : count;
    for (int i = 0; i < n; ++i) entries[i] = t->entries[static_cast<std::size_t>(i)];
    return n;
}

bool DestroyAcceleratorTable(HACCEL table) {
    AcceleratorTable* t = tableOf(table);
    if (!t) return false;
    liveTables().erase(t);
    delete t;
    return true;
}

HACCEL LoadAcceleratorsFromText(std::string_view text, std::string* error) {
    std::vector<ACCEL> entries;
    ResourceLines lines(text);
    auto fail = [&](const char* why) -> HACCEL {
        if (error) *error = lines.error(why);
        return nullptr;
    };
    std::string_view line;
    while (lines.next(line)) {
        // Splits at the last blank, so "Ctrl+S 101" gives the keys "Ctrl+S" and the command "101".
        std::size_t blank = line.find_last_of(" \t");
        if (blank == std::string_view::npos) return fail("key and command expected");
        std::string_view keys = line.substr(0, blank);
        while (!keys.empty() && (keys.back() == ' ' || keys.back() == '\t')) keys.remove_suffix(1);
        std::string_view command = line.substr(blank + 1);

        unsigned cmd = 0;
        auto [p, ec] = std::from_chars(command.data(), command.data() + command.size(), cmd);
        // The id must fill the whole field and fit the 16-bit cmd.
        if (ec != std::errc() || p != command.data() + command.size() || cmd > 0xFFFF)
            return fail("bad command id");

        ACCEL a;
        a.fVirt = FVIRTKEY;
        a.cmd = static_cast<std::uint16_t>(cmd);
        // Repeats until a pass strips nothing, so modifiers may come in any order: "Shift+Ctrl+S"
        // loses "Shift+" in the first pass and "Ctrl+" in the second.
        for (bool more = true; more;) {
            more = false;
            for (auto [prefix, bit] : {std::pair<std::string_view, std::uint8_t>{"Ctrl+", FCONTROL},
                                       {"Shift+", FSHIFT},
                                       {"Alt+", FALT}}) {
                // Needs text after the prefix, so a bare "Ctrl+" stays whole and fails as an
                // unknown key.
                if (keys.size() > prefix.size() && keys.substr(0, prefix.size()) == prefix) {
                    if (a.fVirt & bit) return fail("modifier given twice");
                    a.fVirt |= bit;
                    keys.remove_prefix(prefix.size());
                    more = true;
                }
            }
        }
        UINT vk = acceleratorKeyCode(keys);
        if (vk == 0) return fail("unknown key");
        a.key = static_cast<std::uint16_t>(vk);
        if (entries.size() >= static_cast<std::size_t>(kMaxAccelerators)) return fail("too many entries");
        entries.push_back(a);
    }
    if (entries.empty()) return fail("no entries");
    return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

HACCEL LoadAccelerators(int id) {
    const Resource* res = findResource(kResAccelerators, id);
    if (!res) return nullptr;
    return LoadAcceleratorsFromText(res->text());
}

int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
    AcceleratorTable* t = tableOf(table);
    if (!t || !msg || !IsWindow(hwnd)) return 0;
    const bool keyMessage = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool charMessage = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyMessage && !charMessage) return 0;

    std::uint8_t held = 0;
    if (keyDown(VK_SHIFT)) held |= FSHIFT;
    if (keyDown(VK_CONTROL)) held |= FCONTROL;
    if (keyDown(VK_MENU)) held |= FALT;

    for (const ACCEL& a : t->entries) {
        if (a.fVirt & FVIRTKEY) {
            if (!keyMessage || msg->wParam != a.key) continue;
            // Modifiers must match exactly: a Ctrl+S entry has 0x08 here, so holding Ctrl and
            // Shift (0x0C) skips it.
            if ((a.fVirt & (FSHIFT | FCONTROL | FALT)) != held) continue;
        } else {
            // A character entry: the character itself; Alt must match.
            if (!charMessage || msg->wParam != a.key) continue;
            if (((a.fVirt & FALT) != 0) != ((held & FALT) != 0)) continue;
        }
        if (HMENU menu = GetMenu(hwnd); menu && GetMenuState(menu, a.cmd, MF_BYCOMMAND) != kNoMenuItem) {
            SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
            // Read again because the window may enable or grey the item while handling
            // WM_INITMENU. If the item is gone by now, the command is still sent.
            UINT state = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
            if (state != kNoMenuItem && (state & (MF_GRAYED | MF_DISABLED))) return 1;
        }
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

}  // namespace desktop
