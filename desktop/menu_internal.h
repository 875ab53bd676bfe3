#pragma once
// Inner state of menus, shared by the menu model and the menu-bar code.
#include <string>
#include <vector>

#include "desktop/menu.h"

namespace desktop {

struct MenuItem {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_HILITE
    UINT id = 0;     // command id (0 for separators and popups)
    std::string text;
    HMENU popup = nullptr;  // owned popup menu for MF_POPUP items
};

class Menu {
public:
    bool isBar = false;
    HMENU parent = nullptr;  // the menu whose popup item holds this one
    std::vector<MenuItem> items;
};

// The menu, or null when the handle is not a live menu.
Menu* menuOf(HMENU menu);

// A menu of a bar or a popup menu is open: its loop takes every mouse
// message, and a press outside the menu only ends it.
bool menuTracking();

// An item that cannot be chosen (separator, greyed or disabled).
inline bool itemInactive(const MenuItem& item) {
    return (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) != 0;
}

}  // namespace desktop
