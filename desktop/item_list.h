#pragma once
// The entries of a list box or combo box: texts with a value each, kept in
// order or sorted without regard to case, and the searches both controls
// answer (prefix and exact, starting after an index and wrapping).
#include <string>
#include <string_view>
#include <vector>

#include "desktop/types.h"

namespace desktop {

class ItemList {
public:
    struct Item {
        std::string text;
        LPARAM data = 0;
    };

    explicit ItemList(bool sorted = false) : sorted_(sorted) {}
    void setSorted(bool sorted) { sorted_ = sorted; }

    int count() const { return static_cast<int>(items_.size()); }
    bool valid(int index) const { return index >= 0 && index < count(); }
    const Item& at(int index) const { return items_[static_cast<std::size_t>(index)]; }
    Item& at(int index) { return items_[static_cast<std::size_t>(index)]; }

    // Adds at the sorted place (sorted lists) or the end; returns the index.
    int add(std::string_view text);
    // Inserts at the index (-1: the end); -1 when the index is beyond the end.
    int insert(int index, std::string_view text);
    bool erase(int index);
    void clear() { items_.clear(); }
    // The first entry after 'start' (-1: from the beginning) whose text begins
    // with (or equals) the text, without regard to case, wrapping; -1 for none.
    int find(int start, std::string_view text, bool exact) const;

    // Copies an entry's text to a buffer (the caller sized it from textLength);
    // returns the length, -1 for a bad index.
    LRESULT copyText(int index, LPARAM buffer) const;

    // The entry operations that list boxes (LB_*) and combo boxes (CB_*) share.
    enum class Op {
        add,
        insert,
        erase,
        reset,
        count,
        getText,
        getTextLength,
        find,
        findExact,
        getData,
        setData
    };
    // Carries out one with the message's parameters and gives the message's
    // result (-1 for a bad index); 'changed' tells whether the entries changed.
    LRESULT apply(Op op, WPARAM wParam, LPARAM lParam, bool* changed);
    // The message numbers of the operations in one control's message set.
    struct Messages {
        UINT add, insert, erase, reset, count, getText, getTextLength, find, findExact, getData, setData;
    };
    static bool opOf(const Messages& set, UINT message, Op* op);
    // Whether the operation only reads the entries.
    static bool reads(Op op);
    // The selected entry after a change: it follows its entry; a removed one leaves none.
    static int selectionAfter(Op op, WPARAM wParam, LRESULT result, int selected);

private:
    bool sorted_;
    std::vector<Item> items_;
};

}  // namespace desktop
