#pragma once
// Accelerator tables: keyboard shortcuts that turn key presses into commands.
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/messages.h"
#include "desktop/types.h"

namespace desktop {

// Entry flags.
constexpr std::uint8_t FVIRTKEY = 0x01;  // 'key' is a virtual key code (else a character)
constexpr std::uint8_t FSHIFT = 0x04;
constexpr std::uint8_t FCONTROL = 0x08;
constexpr std::uint8_t FALT = 0x10;

struct ACCEL {
    std::uint8_t fVirt = 0;
    std::uint16_t key = 0;
    std::uint16_t cmd = 0;
    friend bool operator==(const ACCEL&, const ACCEL&) = default;
};

// Largest table.
inline constexpr int kMaxAccelerators = 4096;

// A table of 'count' entries (kept in order); null for no entries, a null
// array or more than kMaxAccelerators.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
// Copies up to 'count' entries and returns the number copied; with a null
// array returns the number of entries. 0 for an invalid table.
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);
bool DestroyAcceleratorTable(HACCEL table);

// Builds a table from the text of an accelerator resource (format in
// resources/accelerators/README.md): lines "<Ctrl+Shift+Alt+key> <command>".
// Null (and a message naming the line in 'error') for malformed text.
HACCEL LoadAcceleratorsFromText(std::string_view text, std::string* error = nullptr);
// The table of the ACCELERATORS resource with that id; null when missing or malformed.
HACCEL LoadAccelerators(int id);
// The virtual key of a key name of that format; 0 for an unknown name.
UINT acceleratorKeyCode(std::string_view name);

// When the message is a key press (WM_KEYDOWN, WM_SYSKEYDOWN; WM_CHAR and
// WM_SYSCHAR for character entries) that an entry matches, with exactly the
// entry's modifiers held (GetKeyState), sends WM_COMMAND to 'hwnd' with the
// command in the low word of wParam and 1 in the high word, and returns
// nonzero: the message is consumed and must not be translated or dispatched.
// When the command is an item of the window's menu, WM_INITMENU goes to the
// window first, and a greyed or disabled item sends no command (the key is
// still consumed). Returns 0 for any other message.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);

}  // namespace desktop
