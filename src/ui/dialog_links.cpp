/*
 * Turns a dialog's binary link resource into a table that ties its controls together, and keeps
 * the values of numeric fields within their range. LoadDialogLinks makes the table and
 * parseDialogLinks walks the resource record by record. For each record, applyRecord picks a
 * helper that checks the control numbers and then writes into the entries and links. Control
 * numbers and link numbers both count from 1, and the lookups answer nullptr for 0 or a number
 * past the end. Menus are loaded only after the walk, and releaseDialogLinks destroys them.
 */
#include "ui/dialog_links.h"

#include <algorithm>
#include <new>

#include "desktop/menu.h"
#include "desktop/resources.h"

// Options 0 and 1 are opposite tests of the whole flag word, so a field with only Wrap set also
// answers true to option 0.
bool NumericField::testFlag(int option) const {
    switch (option) {
    case 0:
        return spec_.flags != 0;
    case 1:
        return spec_.flags == 0;
    case 2:
        return (spec_.flags & NumericFlag::Wrap) != 0;
    case 3:
        return spec_.extra != 0;
    default:
        return false;
    }
}

void NumericField::setFlag(int option, bool flag) {
    switch (option) {
    case 0:
        // Clearing option 0 empties the whole word, so Wrap goes with it; setting it keeps the
        // other bits. Option 1 does the same with the sense reversed.
        spec_.flags = flag ? (spec_.flags | NumericFlag::FixedPoint) : 0;
        break;
    case 1:
        spec_.flags = flag ? 0 : (spec_.flags | NumericFlag::FixedPoint);
        break;
    case 2:
        spec_.flags = flag ? (spec_.flags | NumericFlag::Wrap) : (spec_.flags & ~NumericFlag::Wrap);
        break;
    case 3:
        spec_.extra = flag ? 1 : 0;
        break;
    default:
        break;
    }
}

// Returns 1 when the value was in range and 0 when it had to be changed. With minimum 1 and
// maximum 99, a value of 100 becomes 99, or 1 when wrapping is both allowed by the caller and set
// in the flags.
int clampFieldSpec(NumericFieldSpec& fieldSpec, bool allowWrap) {
    if (fieldSpec.value >= fieldSpec.minimum && fieldSpec.value <= fieldSpec.maximum) return 1;
    const bool wrap = allowWrap && (fieldSpec.flags & NumericFlag::Wrap) != 0;
    if (fieldSpec.value > fieldSpec.maximum)
        fieldSpec.value = wrap ? fieldSpec.minimum : fieldSpec.maximum;
    else
        fieldSpec.value = wrap ? fieldSpec.maximum : fieldSpec.minimum;
    return 0;
}

namespace {

// The resource mixes byte orders: the record count, record kinds and control count are low byte
// first, while record lengths and payload words are high byte first. The bytes 12 34 (hex) give
// 0x3412 here and 0x1234 in be16.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::int32_t be32(const std::uint8_t* p) {
    // The bytes are widened to unsigned before the shift, so a top byte of 0x80 or more does not
    // shift into the sign of an int; FF FF FF FF gives -1.
    return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                     (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
}

// One record of the walk.
struct Record {
    std::uint16_t kind = 0;
    std::span<const std::uint8_t> payload;
    // A word past the end of the payload reads as 0, which inRange refuses as a control number, so
    // the helpers may read first and check the size afterwards.
    int word(std::size_t i) const { return 2 * i + 2 <= payload.size() ? be16(payload.data() + 2 * i) : 0; }
};

bool inRange(const DialogLinkTable& t, int number) { return number >= 1 && number <= t.controlCount(); }

int appendLink(DialogLinkTable& t, std::int32_t kind, std::int32_t value) {
    t.links.push_back({kind, value});
    // The size after the push is the new link's number, counted from 1; its index in links is one
    // less.
    return static_cast<int>(t.links.size());
}

void addMenuCombo(DialogLinkTable& t, const Record& r) {
    const int combo = r.word(0), label = r.word(1), menuId = r.word(2);
    if (r.payload.size() < 6 || !inRange(t, combo) || !inRange(t, label)) return;
    // The link's value names the combo. The label gets the same kind and number, so this value is
    // what tells the two apart when the menus are loaded.
    const int link = appendLink(t, LinkRecord::MenuCombo, combo);
    DialogControlEntry* c = t.entry(combo);
    c->linkKind = LinkRecord::MenuCombo;
    c->linkNumber = link;
    c->linkValue = menuId;
    DialogControlEntry* l = t.entry(label);
    l->linkKind = LinkRecord::MenuCombo;
    l->linkNumber = link;
}

void addRadioGroup(DialogLinkTable& t, const Record& r) {
    const std::size_t members = r.payload.size() / 2;
    // All members are checked before anything is written, so one bad number drops the whole group
    // rather than leaving half of it linked.
    for (std::size_t i = 0; i < members; ++i)
        if (!inRange(t, r.word(i))) return;
    const int link = appendLink(t, kRadioGroupLink, 0x7FFF);
    for (std::size_t i = 0; i < members; ++i) {
        const int m = r.word(i);
        t.entry(m)->linkNumber = link;
        // Keeps the lowest control id of the group: members 5, 3 and 4 give 105, 103 and 104, so
        // the value ends as 103. The start value 0x7FFF only gives way to a smaller id.
        t.links[link - 1].value = std::min(t.links[link - 1].value, m + 100);
    }
}

void addList(DialogLinkTable& t, const Record& r) {
    const int list = r.word(0);
    if (r.payload.size() < 2 || !inRange(t, list)) return;
    const int link = appendLink(t, LinkRecord::List, 0);
    t.entry(list)->linkKind = LinkRecord::List;
    t.entry(list)->linkNumber = link;
}

void addUpDown(DialogLinkTable& t, const Record& r) {
    const int updown = r.word(0), edit = r.word(1);
    if (r.payload.size() < 4 || !inRange(t, updown) || !inRange(t, edit)) return;
    const int link = appendLink(t, LinkRecord::UpDown, updown);
    DialogControlEntry* u = t.entry(updown);
    u->linkKind = LinkRecord::UpDown;
    u->linkNumber = link;
    // Stored as a control id (number + 100), whereas the link's own value is the plain number of
    // the up-down.
    u->linkValue = edit + 100;
    DialogControlEntry* e = t.entry(edit);
    e->linkKind = LinkRecord::UpDown;
    e->linkNumber = link;
}

void addNumericSpec(DialogLinkTable& t, const Record& r) {
    const int edit = r.word(0);
    if (r.payload.size() < 20 || !inRange(t, edit)) return;
    t.entry(edit)->fieldSpec = std::make_unique<NumericFieldSpec>(loadNumericFieldSpec(r.payload));
}

void addColourPair(DialogLinkTable& t, const Record& r) {
    const int colour = r.word(0), edit = r.word(3);
    if (r.payload.size() < 8 || !inRange(t, colour) || !inRange(t, edit)) return;
    const int link = appendLink(t, LinkRecord::ColourPair, 0);
    t.entry(colour)->controlKind = ControlKind::ColourControl;
    t.entry(colour)->linkNumber = link;
    t.entry(edit)->linkNumber = link;
    // For the edit of a colour pair, linkKind holds the number of its colour control, not a record
    // kind.
    t.entry(edit)->linkKind = colour;
}

void addOwnerGroup(DialogLinkTable& t, const Record& r) {
    const int owner = r.word(0);
    if (r.payload.size() < 10 || !inRange(t, owner)) return;
    for (std::size_t i = 1; i <= 4; ++i) {
        const int m = r.word(i);
        // A zero marks an unused place. A member out of range is skipped alone, and the others
        // still get their owner.
        if (m != 0 && inRange(t, m)) t.entry(m)->owner = owner;
    }
}

void applyRecord(DialogLinkTable& t, const Record& r) {
    switch (r.kind) {
    case LinkRecord::MenuCombo:
        addMenuCombo(t, r);
        break;
    case LinkRecord::RadioGroup:
        addRadioGroup(t, r);
        break;
    case LinkRecord::List:
        addList(t, r);
        break;
    case LinkRecord::UpDown:
        addUpDown(t, r);
        break;
    case LinkRecord::NumericSpec:
        addNumericSpec(t, r);
        break;
    case LinkRecord::ColourPair:
        addColourPair(t, r);
        break;
    case LinkRecord::OwnerGroup:
        addOwnerGroup(t, r);
        break;
    default:
        break;  // the control count again, button bars, plot previews, layer lists, unknown
    }
}

}  // namespace

// The payload's first word is the edit's control number, so the fields start at offset 2; a
// payload under 20 bytes gives the default spec.
NumericFieldSpec loadNumericFieldSpec(std::span<const std::uint8_t> payload) {
    NumericFieldSpec s;
    if (payload.size() < 20) return s;
    const std::uint8_t* p = payload.data();
    s.flags = be16(p + 2);
    s.minimum = be32(p + 4);
    s.value = be32(p + 8);
    s.maximum = be32(p + 12);
    s.step = be32(p + 16);
    // Wrapping is off here, so a stored value outside the range moves to the nearer bound even
    // when the field has the Wrap flag.
    clampFieldSpec(s, false);
    return s;
}

DialogControlEntry* DialogLinkTable::entry(int number) {
    return number >= 1 && number <= controlCount() ? &entries[number - 1] : nullptr;
}

DialogLink* DialogLinkTable::link(int number) {
    return number >= 1 && number <= static_cast<int>(links.size()) ? &links[number - 1] : nullptr;
}

// Leaves the table empty unless the first record is a complete control count. A record cut off
// later ends the walk, and what was read before it stays.
void parseDialogLinks(std::span<const std::uint8_t> bytes, DialogLinkTable& table) {
    table.entries.clear();
    table.links.clear();
    // The count word, the two unread bytes and a first record head.
    if (bytes.size() < 4 + 4 + 2) return;
    const int recordCount = le16(bytes.data());
    const std::uint8_t* first = bytes.data() + 4;
    if (le16(first) != LinkRecord::ControlCount || be16(first + 2) < 2 || bytes.size() < 8u + be16(first + 2))
        return;
    // The entries must have their final size before the walk, because the helpers check each
    // control number against it.
    table.entries.resize(le16(first + 4));
    table.links.reserve(static_cast<std::size_t>(recordCount));
    // The walk starts again at the control count record, which applyRecord ignores, since
    // recordCount is applied from that record on.
    std::size_t at = 4;
    for (int i = 0; i < recordCount; ++i) {
        if (bytes.size() - at < 4) break;
        Record r;
        r.kind = le16(bytes.data() + at);
        const std::size_t length = be16(bytes.data() + at + 2);
        // With this check, at never passes the end of the bytes, so the unsigned subtractions
        // cannot wrap round.
        if (bytes.size() - at - 4 < length) break;
        r.payload = bytes.subspan(at + 4, length);
        applyRecord(table, r);
        at += 4 + length;
    }
}

// Returns nullptr only when memory runs out; a dialog without a link resource gets an empty table.
std::unique_ptr<DialogLinkTable> LoadDialogLinks(int dialogId, int level) {
    std::unique_ptr<DialogLinkTable> table(new (std::nothrow) DialogLinkTable);
    if (!table) return nullptr;
    table->dialogId = static_cast<std::uint16_t>(dialogId);
    table->level = static_cast<std::uint8_t>(level);
    if (const desktop::Resource* res = desktop::findResource(kResLinkTable, dialogId))
        parseDialogLinks(res->bytes(), *table);
    for (DialogControlEntry& e : table->entries) {
        const DialogLink* link = table->link(e.linkNumber);
        // Only the combo itself passes, not its label. An edit whose linkKind is a colour
        // control's number may equal MenuCombo by chance, but its link's value is 0, which matches
        // no entry.
        if (e.linkKind != LinkRecord::MenuCombo || !link || table->entry(link->value) != &e) continue;
        e.popupMenu = desktop::LoadMenu(e.linkValue & 0xFFFF);
        e.subMenu = e.popupMenu ? desktop::GetSubMenu(e.popupMenu, 0) : nullptr;
    }
    return table;
}

void releaseDialogLinks(DialogLinkTable& table) {
    for (DialogControlEntry& e : table.entries) {
        e.fieldSpec.reset();
        if (e.popupMenu) desktop::DestroyMenu(e.popupMenu);
        // Clearing the handles makes a second call harmless. The submenu is part of the popup menu
        // and goes with it, so it is not destroyed separately.
        e.popupMenu = nullptr;
        e.subMenu = nullptr;
    }
}
