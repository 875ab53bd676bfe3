/*
 * Keeps the entries of a list control and carries out the add, remove, search and data messages on
 * them. A control first turns its message number into an operation with opOf, then has apply do
 * the work and report whether the entries changed. The selection isn't stored here: selectionAfter
 * works out its new place from the operation and the result of apply. Indices start at 0, and -1
 * stands for a bad index or no match.
 */
#include "desktop/item_list.h"

#include <cstring>
#include <utility>
#include <strings.h>

namespace desktop {

namespace {

// Compares the common length first; if that is equal the shorter text comes first, so "ab"
// precedes "ABC".
bool lessNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const int c = strncasecmp(a.data(), b.data(), n);
    return c < 0 || (c == 0 && a.size() < b.size());
}

}  // namespace

int ItemList::add(std::string_view text) {
    std::size_t at = items_.size();
    if (sorted_) {
        // Stops at the first entry greater than the text, so equal texts stay in the order they
        // were added: "b" added to a, B, c gets index 2.
        at = 0;
        while (at < items_.size() && !lessNoCase(text, items_[at].text)) ++at;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{std::string(text), 0});
    return static_cast<int>(at);
}

int ItemList::insert(int index, std::string_view text) {
    // Any negative index appends. The given place is used even in a sorted list.
    if (index < 0) index = count();
    if (index > count()) return -1;
    items_.insert(items_.begin() + index, Item{std::string(text), 0});
    return index;
}

bool ItemList::erase(int index) {
    if (!valid(index)) return false;
    items_.erase(items_.begin() + index);
    return true;
}

int ItemList::find(int start, std::string_view text, bool exact) const {
    const int n = count();
    if (n == 0) return -1;
    if (start < -1 || start >= n) start = -1;
    for (int k = 1; k <= n; ++k) {
        // The start entry is tried last: with 3 entries and start 1 the order is 2, 0, 1. A start
        // of -1 begins at 0.
        const int i = (start + k) % n;
        const std::string& t = items_[static_cast<std::size_t>(i)].text;
        if (exact ? (t.size() == text.size() && strncasecmp(t.data(), text.data(), t.size()) == 0)
                  : (t.size() >= text.size() && strncasecmp(t.data(), text.data(), text.size()) == 0))
            return i;
    }
    return -1;
}

LRESULT ItemList::copyText(int index, LPARAM buffer) const {
    if (!valid(index)) return -1;
    const std::string& t = at(index).text;
    // Writes the terminator too, so the buffer needs one byte more than the returned length. A
    // null buffer only asks for the length.
    if (char* out = reinterpret_cast<char*>(buffer)) std::memcpy(out, t.c_str(), t.size() + 1);
    return static_cast<LRESULT>(t.size());
}

bool ItemList::opOf(const Messages& set, UINT message, Op* op) {
    // Built on each call because list boxes and combo boxes use different numbers for the same
    // operations.
    const std::pair<UINT, Op> table[] = {
        {set.add, Op::add},
        {set.insert, Op::insert},
        {set.erase, Op::erase},
        {set.reset, Op::reset},
        {set.count, Op::count},
        {set.getText, Op::getText},
        {set.getTextLength, Op::getTextLength},
        {set.find, Op::find},
        {set.findExact, Op::findExact},
        {set.getData, Op::getData},
        {set.setData, Op::setData},
    };
    for (const auto& [number, kind] : table)
        if (number == message) {
            *op = kind;
            return true;
        }
    return false;
}

bool ItemList::reads(Op op) {
    return op == Op::count || op == Op::getText || op == Op::getTextLength || op == Op::find ||
           op == Op::findExact || op == Op::getData;
}

int ItemList::selectionAfter(Op op, WPARAM wParam, LRESULT result, int selected) {
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    if (op == Op::reset) return -1;
    // A failed operation changed nothing, and no selection stays none.
    if (result < 0 || selected < 0) return selected;
    // With entry 3 selected, erasing 1 gives 2, erasing 5 keeps 3 and erasing 3 gives -1.
    if (op == Op::erase) return selected == index ? -1 : selected - (index < selected ? 1 : 0);
    // The result is the new entry's index; an entry put at or before the selected one pushes it
    // down by one.
    if (op == Op::add || op == Op::insert)
        return selected >= static_cast<int>(result) ? selected + 1 : selected;
    return selected;
}

LRESULT ItemList::apply(Op op, WPARAM wParam, LPARAM lParam, bool* changed) {
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    const char* text = reinterpret_cast<const char*>(lParam);
    *changed = false;
    switch (op) {
    case Op::add:
        *changed = true;
        return add(text ? text : "");
    case Op::insert: {
        const int at = insert(index, text ? text : "");
        *changed = at >= 0;
        return at;
    }
    case Op::erase:
        if (!erase(index)) return -1;
        *changed = true;
        // Success returns the number of entries left, so 0 means that the list is now empty.
        return count();
    case Op::reset:
        clear();
        *changed = true;
        return 0;
    case Op::count:
        return count();
    case Op::getText:
        return copyText(index, lParam);
    case Op::getTextLength:
        return valid(index) ? static_cast<LRESULT>(at(index).text.size()) : -1;
    case Op::find:
        return find(index, text ? text : "", false);
    case Op::findExact:
        return find(index, text ? text : "", true);
    case Op::getData:
        // A stored value of -1 can't be told from a bad index by the result alone.
        return valid(index) ? at(index).data : -1;
    case Op::setData:
        if (!valid(index)) return -1;
        at(index).data = lParam;
        return 0;
    }
    return -1;
}

}  // namespace desktop
