/*
 * Keeps a list of recently used paths in step with the items of a sub-menu. Entry n, counted from
 * 1, is paths_[n - 1] and owns the menu command command(n), so the items never move: a change of
 * order only rewrites their texts through updateMenu. create must come first, because it sets the
 * numbers that command(n) is computed from and finds the menu; without a menu the list itself
 * still works.
 */
#include "app/recent_files.h"

#include <algorithm>
#include <cstdio>

#include "app/preferences.h"
#include "desktop/menu.h"

namespace dt = desktop;

RecentFileList recentFiles;

namespace {

constexpr char kSeparator = '/';
constexpr const char* kEllipsis = "...";
constexpr int kStoredSlots = 32;
constexpr int kReadSlots = 16;
// Items the menu resource holds until the list takes the sub-menu.
constexpr int kPlaceholderItems = 4;

bool readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The sub-menu (at any depth) that holds the command.
dt::HMENU subMenuHolding(dt::HMENU menu, unsigned command) {
    const int n = dt::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        if (dt::GetMenuItemID(menu, i) == command) return menu;
        if (dt::HMENU sub = dt::GetSubMenu(menu, i))
            if (dt::HMENU found = subMenuHolding(sub, command)) return found;
    }
    return nullptr;
}

}  // namespace

std::string shortenPathForMenu(const std::string& path, int maxTextLength) {
    const auto limit = static_cast<std::size_t>(maxTextLength);
    const std::string ellipsis = kEllipsis;
    if (path.size() < limit) return path;
    const std::size_t slash = path.find_last_of(kSeparator);
    // Each cut form comes out at limit - 1 characters. With the default of 40 this branch keeps 36
    // characters and adds the three dots, which makes 39.
    if (slash == std::string::npos) return path.substr(0, limit - ellipsis.size() - 1) + ellipsis;
    const std::string name = path.substr(slash + 1);
    // Computed as signed numbers so that a long name gives a negative result instead of wrapping.
    // With a limit of 40 and a name of 12, keep is 23, and 23 + 3 + 1 + 12 = 39. From a name of 36
    // on, keep is negative and the name itself is cut to 32; this last form needs a limit of at
    // least 8.
    const long keep = static_cast<long>(limit) - static_cast<long>(name.size()) -
                      static_cast<long>(ellipsis.size()) - 2;
    if (keep >= 0) return path.substr(0, static_cast<std::size_t>(keep)) + ellipsis + kSeparator + name;
    return ellipsis + kSeparator + name.substr(0, limit - 8) + ellipsis;
}

void RecentFileList::create(dt::HMENU mainMenu, int firstItem, int maxCount, int menuBase) {
    paths_.clear();
    firstItem_ = firstItem;
    maxCount_ = maxCount;
    menuBase_ = menuBase;
    // command(1) depends on the numbers stored just above. The search must also precede the
    // deletion below, because the placeholder item is what identifies the sub-menu.
    menu_ = mainMenu ? subMenuHolding(mainMenu, command(1)) : nullptr;
    if (!menu_) return;
    for (int n = 1; n <= kPlaceholderItems; ++n) dt::DeleteMenu(menu_, command(n), dt::MF_BYCOMMAND);
}

// The entries are the menu's items in order, so a new last entry's item goes
// after the item of the one before it: at the end.
void RecentFileList::appendItem(int n) {
    if (menu_) dt::AppendMenu(menu_, dt::MF_STRING, command(n), "    ");
}

void RecentFileList::loadFromPreferences(const PreferencesBlock& block) {
    for (int slot = 0; slot < kReadSlots && count() < maxCount_; ++slot) {
        const std::string p = block.text(pref::RecentPaths +
                                             pref::RecentPathSize * static_cast<std::size_t>(slot),
                                         pref::RecentPathSize);
        if (p.empty() || !readable(p)) continue;
        paths_.push_back(p);
        // The path is already in the list, so count() is its entry number; add() appends the item
        // before inserting and therefore passes count() + 1.
        appendItem(count());
    }
    updateMenu();
}

void RecentFileList::storeToPreferences(PreferencesBlock& block) const {
    std::size_t slot = 0;
    for (const std::string& p : paths_) {
        // Skipped paths do not use up a slot, so the stored entries stay without gaps.
        if (p.size() >= pref::RecentPathSize) continue;
        block.setText(pref::RecentPaths + pref::RecentPathSize * slot++, pref::RecentPathSize, p);
    }
    for (; slot < kStoredSlots; ++slot)
        block.setText(pref::RecentPaths + pref::RecentPathSize * slot, pref::RecentPathSize, "");
}

void RecentFileList::add(const std::string& path) {
    if (!readable(path)) return;
    // Paths are compared character by character, so two spellings of one file make two entries. A
    // menu item is appended only when the list really grows; moving an entry or dropping the last
    // one keeps the number of items.
    auto found = std::find(paths_.begin(), paths_.end(), path);
    if (found != paths_.end()) {
        paths_.erase(found);
    } else if (count() < maxCount_) {
        appendItem(count() + 1);
    } else {
        paths_.pop_back();
    }
    paths_.insert(paths_.begin(), path);
    updateMenu();
}

void RecentFileList::updateMenu() {
    if (!menu_) return;
    for (int n = 1; n <= count(); ++n) {
        const std::string text = shortenPathForMenu(paths_[static_cast<std::size_t>(n - 1)]);
        if (!text.empty())
            dt::ModifyMenu(menu_, command(n), dt::MF_BYCOMMAND | dt::MF_STRING, command(n), text.c_str());
    }
}

bool RecentFileList::path(int n, std::string& out) const {
    if (n < 1 || n > count()) return false;
    out = paths_[static_cast<std::size_t>(n - 1)];
    return true;
}

bool RecentFileList::checkEntry(int n) {
    if (n < 1 || n > count()) return false;
    if (readable(paths_[static_cast<std::size_t>(n - 1)])) return true;
    paths_.erase(paths_.begin() + (n - 1));
    // The last item is deleted, not item n, because the entries after n move up. With five entries
    // and n = 2, count() is now 4, so the item of entry 5 goes and updateMenu rewrites the other
    // four.
    if (menu_) dt::DeleteMenu(menu_, command(count() + 1), dt::MF_BYCOMMAND);
    updateMenu();
    return false;
}

void addRecentFile(const std::string& path, int) { recentFiles.add(path); }
