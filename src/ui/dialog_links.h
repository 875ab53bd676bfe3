#pragma once
// The link table of a dialog: which controls belong together (menu combos,
// radio groups, up-downs and their edits, numeric edit fields, colour pairs,
// owner groups), read from the dialog's "ILNK" resource.
//
// The resource is a record count (16-bit little-endian), two bytes that are
// not read, then records of a 16-bit little-endian kind, a 16-bit big-endian
// payload length and the payload (16-bit and 32-bit values big-endian unless
// said otherwise). Control numbers are control ids minus 100, 1-based. Every
// control number a record names is checked against the control count: a
// record naming one outside 1..count is ignored, so no table, however broken,
// makes the loader read or write outside what it has.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "desktop/types.h"

// What a dialog control is, from its window class and style; also the kind
// of the link that names a control.
namespace ControlKind {
constexpr std::int32_t None = 0;
constexpr std::int32_t PushButton = 1;
constexpr std::int32_t CheckBox = 2;
constexpr std::int32_t RadioButton = 3;
constexpr std::int32_t StaticText = 4;
constexpr std::int32_t Edit = 5;
constexpr std::int32_t Picture = 6;
constexpr std::int32_t ScrollBar = 7;
constexpr std::int32_t MenuCombo = 0x0101;
constexpr std::int32_t List = 0x0104;
constexpr std::int32_t UpDown = 0x0204;
constexpr std::int32_t ColourControl = 0x0404;
}  // namespace ControlKind

// Record kinds of the resource.
namespace LinkRecord {
constexpr std::uint16_t ControlCount = 0x0004;
constexpr std::uint16_t MenuCombo = 0x0101;
constexpr std::uint16_t RadioGroup = 0x0102;
constexpr std::uint16_t List = 0x0104;
constexpr std::uint16_t UpDown = 0x0204;
constexpr std::uint16_t NumericSpec = 0x0304;
constexpr std::uint16_t ColourPair = 0x0404;
constexpr std::uint16_t OwnerGroup = 0x0504;
constexpr std::uint16_t ButtonBar = 0x0604;
constexpr std::uint16_t PlotOffset = 0x0804;
constexpr std::uint16_t LayerList = 0x0B04;
}  // namespace LinkRecord

// The link kind of a radio group.
constexpr std::int32_t kRadioGroupLink = 3;

// Flag bits of a numeric field description.
namespace NumericFlag {
constexpr std::int32_t FixedPoint = 0x1;  // values are 16.16 fixed point, else integers
constexpr std::int32_t Wrap = 0x2;        // stepping past one end gives the other
}  // namespace NumericFlag

// The number an edit field holds, its limits and its step. The resource
// carries them as 32-bit words; here they are 64-bit so that a length field
// switched to millimetres can hold a range of kilometres (1000 m is a million
// millimetres, which 16.16 fixed point in 32 bits cannot hold).
struct NumericFieldSpec {
    std::int32_t flags = 0;
    std::int64_t minimum = 0;
    std::int64_t value = 0;
    std::int64_t maximum = 0;
    std::int64_t step = 0;
    std::int32_t lengthUnitMode = 0;  // 1: the values are 16.16 in the unit of unitType
    std::int32_t unitType = 0;
    std::uint8_t extra = 0;  // the option byte that goes with the flags
};

// The option flags of a numeric field: 0 real value, 1 integer value, 2 wrap,
// 3 the extra byte. Clearing option 0 or setting option 1 clears the whole
// flags word, the wrap bit included.
class NumericField {
public:
    explicit NumericField(NumericFieldSpec& fieldSpec) : spec_(fieldSpec) {}
    bool testFlag(int option) const;
    void setFlag(int option, bool flag);

private:
    NumericFieldSpec& spec_;
};

// Keeps the value within the limits: 1 when it already was; otherwise it
// becomes the nearer limit, or the far one when the wrap bit is set and
// wrapping is allowed, and the result is 0.
int clampFieldSpec(NumericFieldSpec& fieldSpec, bool allowWrap);
// The description of a 20-byte numeric payload (flags, minimum, value, maximum and
// step, big-endian signed 32-bit), the value clamped without wrapping.
NumericFieldSpec loadNumericFieldSpec(std::span<const std::uint8_t> payload);

// One control of the dialog, by control number.
struct DialogControlEntry {
    std::int32_t controlKind = 0;
    // The kind of the link naming this control; for the edit of a colour pair
    // the control number of its colour control; after initialisation a copy of
    // the control kind when no link names it.
    std::int32_t linkKind = 0;
    std::int32_t linkNumber = 0;  // 1-based; 0 for none
    // Menu combo: the menu id in the low 16 bits and the last accepted
    // selection in the high 16 bits. Up-down: the control id of its edit.
    std::int32_t linkValue = 0;
    std::int32_t owner = 0;  // control number of the owner control; 0 for none
    desktop::HMENU popupMenu = nullptr;
    desktop::HMENU subMenu = nullptr;
    std::unique_ptr<NumericFieldSpec> fieldSpec;  // an edit that holds a number
};

struct DialogLink {
    std::int32_t kind = 0;
    std::int32_t value = 0;
};

struct DialogEvent;
using DialogProcedure = int (*)(int dialog, DialogEvent* event);

struct DialogLinkTable {
    std::uint16_t dialogId = 0;
    DialogProcedure procedure = nullptr;
    std::uint8_t level = 0;
    std::uint16_t reserved = 0xFFFF;
    std::vector<DialogControlEntry> entries;  // control number n at n - 1
    std::vector<DialogLink> links;            // link number n at n - 1

    int controlCount() const { return static_cast<int>(entries.size()); }
    // The entry of a control number; nullptr outside 1..count.
    DialogControlEntry* entry(int number);
    // The link of a 1-based link number; nullptr outside 1..count.
    DialogLink* link(int number);
};

// Reads the resource bytes into the table (entries and links; menus are not
// loaded). A resource whose first record is not the control count gives a
// table without controls or links. The walk ends early at a record head or
// payload that runs past the end.
void parseDialogLinks(std::span<const std::uint8_t> bytes, DialogLinkTable& table);

// The table of a dialog id from the program's "ILNK" resources, with the
// popup menus of its menu combos loaded; nullptr when memory fails.
std::unique_ptr<DialogLinkTable> LoadDialogLinks(int dialogId, int level);
// Destroys the menus the table loaded.
void releaseDialogLinks(DialogLinkTable& table);

// The resource type of link tables.
inline constexpr const char* kResLinkTable = "ILNK";
