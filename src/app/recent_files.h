#pragma once
// The documents used last, most recent first, as the entries of the File
// menu's "Open Recent Documents" sub-menu (commands 111 to 126), kept in the
// preferences block between runs.
#include <string>
#include <vector>

#include "desktop/types.h"

class PreferencesBlock;

class RecentFileList {
public:
    static constexpr int kMaxTextLength = 40;

    // Empties the list and takes the sub-menu of `mainMenu` that holds the
    // command menuBase + firstItem, deleting the resource's placeholder items.
    void create(desktop::HMENU mainMenu, int firstItem = 1, int maxCount = 16, int menuBase = 110);
    // The stored paths whose files can be read become the entries.
    void loadFromPreferences(const PreferencesBlock& block);
    // Writes every path slot of the block: the entries, then empty strings. A
    // path too long for its slot is not stored rather than stored cut.
    void storeToPreferences(PreferencesBlock& block) const;
    // Puts the path of an existing file at the top; an equal path already in
    // the list moves there, a full list drops its last entry.
    void add(const std::string& path);
    // Rewrites the menu texts of the entries.
    void updateMenu();
    // Entry n (1-based); false when n is outside 1 to count.
    bool path(int n, std::string& out) const;
    // True when entry n's file can be read; otherwise the entry is removed.
    bool checkEntry(int n);
    int count() const { return static_cast<int>(paths_.size()); }
    desktop::HMENU menu() const { return menu_; }

private:
    unsigned command(int n) const { return static_cast<unsigned>(menuBase_ + firstItem_ + n - 1); }
    // Adds the menu item of entry n.
    void appendItem(int n);
    std::vector<std::string> paths_;
    int maxCount_ = 16;
    int firstItem_ = 1;
    int menuBase_ = 110;
    desktop::HMENU menu_ = nullptr;
};

// The menu text of a path: whole when shorter than maxTextLength characters,
// otherwise cut with "..." to at most maxTextLength - 1 characters, keeping
// the file name where it fits.
std::string shortenPathForMenu(const std::string& path, int maxTextLength = RecentFileList::kMaxTextLength);

// The program's list.
extern RecentFileList recentFiles;

// Adds a path to the program's list (the type of the file is not kept).
void addRecentFile(const std::string& path, int type);
