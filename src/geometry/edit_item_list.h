// The dimensions attached to the edges of an outline while the grip editor
// moves, inserts or removes its vertices: working copies bound to the two
// vertices each one measures, updated with the outline and finally written
// back (moved dimensions replaced, those whose vertices disappeared deleted).
//
// Usual order: collectDimensions of the feature being edited, bindToVertices
// of its outline, then on every change insertVertices, removeVertices or
// followVertices with a redraw before (erase) and after (draw), and at the
// end writeBack.
#pragma once

#include <cstdint>

#include "database/text_records.h"
#include "platform/value_records.h"
#include "platform/containers.h"

// Bits of an entry's flags word.
namespace EditItemFlag {
constexpr std::uint32_t Changed = 0x1;   // must be written back
constexpr std::uint32_t Detached = 0x2;  // its vertices are gone: deleted on write-back
}  // namespace EditItemFlag

// Filter bits and actions of EditItemList::redraw.
namespace EditItemRedraw {
constexpr std::uint32_t ToggleHighlight = 1;
constexpr std::uint32_t Erase = 2;
constexpr std::uint32_t Draw = 4;
constexpr std::uint32_t ActionMask = 7;
constexpr std::uint32_t SkipStored = 0x8;      // entries with an index of 0 or more pass only without it
constexpr std::uint32_t SkipNew = 0x10;        // entries with index -1 are skipped
constexpr std::uint32_t SkipUnchanged = 0x20;  // entries without the changed flag are skipped
constexpr std::uint32_t SkipChanged = 0x40;    // entries with it are skipped
constexpr std::uint32_t SkipAttached = 0x80;   // entries without the detached flag are skipped
constexpr std::uint32_t SkipDetached = 0x100;  // entries with it are skipped
}  // namespace EditItemRedraw

struct EditItemEntry {
    DimensionRecord dimension;       // points[0], [1] the dimension line; [2], [3] the measured points
    std::int32_t index = -1;         // in the dimension table; -1 for a dimension the edit created
    std::int32_t firstVertex = -1;   // outline vertex at points[2], -1 while unbound
    std::int32_t secondVertex = -1;  // outline vertex at points[3]
    std::uint32_t flags = 0;         // EditItemFlag bits
};

template <>
struct ElementTraits<EditItemEntry> : DefaultElementTraits<EditItemEntry> {
    // A deep copy of the dimension (its text included) and the four fields.
    static void copy(EditItemEntry* dst, const EditItemEntry& src);
};

class EditItemList : public BoundedDynList<EditItemEntry> {
public:
    // Room for `capacity` entries, growing by `step` (5 and 5 in the grip
    // editor).
    explicit EditItemList(int capacity = 5, int step = 5);

    int count() const { return _count; }
    EditItemEntry* at(int i) { return i >= 0 && i < _count ? elementAt(i) : nullptr; }

    // An entry for every dimension of the table (state neither -1 nor -2)
    // with that owner kind and link id; false when an entry cannot be added.
    bool collectDimensions(std::int32_t ownerKind, std::int32_t linkId);
    // Binds every entry to the outline vertices at its measured points; a
    // dimension over the closing edge of a closed outline is bound to the
    // repeated last vertex.  False without points.
    bool bindToVertices(const Point3D* points, int count);
    // Moves every bound entry whose vertices moved: the measured points take
    // the vertices, the dimension line keeps its distance and side.  A
    // collapsed dimension line detaches the entry.  False without points.
    bool followVertices(const Point3D* points, int count);
    // n vertices were inserted into the edge a to b = a + 1: entries over
    // that edge are split into n + 1, later vertex indices shift by n.
    bool insertVertices(int a, int b, int n);
    // Vertices a to a + n - 1 were removed: entries bound to one of them are
    // detached, later vertex indices shift back by n.
    bool removeVertices(int a, int n);
    // Toggles the highlight of, erases or draws the entries that pass the
    // filter bits of `flags` (the action is flags & 7); false for an action
    // other than 1, 2 or 4, and for action 4 with a mode below 1.
    bool redraw(std::uint32_t flags, int mode);
    // Deletes detached dimensions, replaces changed ones by their working
    // copies (new item ids, recomputed) and draws the others again.
    void writeBack();
};
