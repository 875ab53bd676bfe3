/*
 * Cuts by copying first and clearing second, since the clear removes the very selection that the
 * copy reads, then greys both commands.
 */
#include "editing/cut_selection.h"

#include "app/commands.h"
#include "app/clipboard_blocks.h"
#include "app/windows_helpers.h"

namespace {
constexpr int kEditMenu = 300;
constexpr int kCutItem = 3;
constexpr int kCopyItem = 4;
constexpr int kClearItem = 6;
}  // namespace

void cutSelection() {
    copyViewToClipboard();
    DispatchMenuCommand(kEditMenu, kClearItem);
    enableMenuItem(kEditMenu, kCutItem, false);
    enableMenuItem(kEditMenu, kCopyItem, false);
}
