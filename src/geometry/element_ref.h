// An ElementRef holds one item record of any kind outside the database: a
// private deep copy that a tool, an edit or the road builder changes freely,
// together with the index of the table slot it came from (-1 when none).
// Edits travel in this form: load an item, transform or restyle the copy,
// then write it back in place of the old item (delete and insert under the
// current operation, so that undo restores the old record) or insert it new.
//
// The element owns the held record and everything the record owns; a copy
// never shares a buffer with the database or with another element.  Every
// operation dispatches on the kind in the record's first word and does
// nothing for kinds it does not support (returning its failure value).
// Operations on an empty element do nothing either.
#pragma once

#include <cstdint>

#include "platform/value_records.h"
#include "platform/memory.h"

struct ItemHeader;
struct LineItem;
struct DBText;

// Kind bits of the element kind masks (0 for kinds elements do not hold:
// 3, 7, 18 to 20, 29, 34 and codes outside 1 to 34).
std::uint32_t elementKindMask(std::int32_t kind);

class ElementRef {
public:
    ElementRef() = default;
    ~ElementRef();
    // Deep copy of the other element's record and index.
    ElementRef(const ElementRef& other);
    ElementRef& operator=(const ElementRef& other);

    // The held record, null for an empty element.
    ItemHeader* held() const;
    // The held record's kind, 0 for an empty element.
    std::int32_t kind() const;
    std::int32_t index() const { return index_; }
    void setIndex(std::int32_t index) { index_ = index; }

    // True when the element has no record block or one of size 0.
    bool isEmpty() const;
    // Frees the held record and everything it owns; the index becomes -1.
    void release();
    // Takes a deep copy of the record with the index; a null record changes
    // nothing; a kind without a bit leaves the element empty (index -1, mask
    // 0).  The mask (may be null) receives the kind's bit.
    void assign(const ItemHeader* record, std::int32_t index, std::uint32_t* kindMask = nullptr);
    // A new record of the kind from the document's defaults with empty owned
    // buffers; the index stays -1.  False (element empty) for a kind without
    // a bit.
    bool createOfKind(std::int32_t kind, std::uint32_t* kindMask = nullptr);
    // A deep copy of item `index` of the kind; false when the index is
    // negative (the element keeps what it held), the kind has no bit, or
    // the slot holds no item (the element is then empty).
    bool loadFromDatabase(std::int32_t kind, std::int32_t index);
    // Deletes the database item at the element's index (the held copy stays).
    // A negative state on the held copy marks a deletion for good: a
    // surface point or surface contour of the item goes with it.
    void deleteFromDatabase(bool redraw);
    // Inserts the held record; with `replace` and an index of 0 or more the
    // old item is deleted first.  The new item's index, or -1.
    std::int32_t insertIntoDatabase(bool replace, bool redraw);
    // Clears, then sets, bits of the low 16 bits of the flags word; the
    // sub-kind bits (high 16) never change.  The new flags word, or 0.
    std::uint32_t setStyleFlags(std::uint32_t setBits, std::uint32_t clearBits);
    // Switches a live record between state 1 and 2; the target state (2
    // selecting, 1 deselecting), 0 for an empty element.
    std::int32_t setSelected(bool selected);
    // Per-kind transforms of the held record, in place.
    void rotate(const Point2D& pivot, double radians);
    void mirror(const LineItem& axis, const Point2D& normal);
    void translate(double dx, double dy);
    // True for kinds that enclose an area (and closed polylines, splines and
    // freehand lines).
    bool enclosesArea() const;
    // True for texts and for polylines, splines, fills, freehand lines and
    // the outline features whose flags carry the first sub-kind bit 0x10000.
    bool hasFirstSubKind() const;
    // A held polyline becomes the closed rectangle of the two corners,
    // starting at its upper left corner and running clockwise; the
    // elevations stay.  False for any other kind.
    bool setRectangle(double x1, double y1, double x2, double y2);

private:
    // Lays out a zero-filled record block of the kind (constructing the
    // kinds that are objects).
    bool allocateRecord(std::int32_t kind);

    DMemBlock record_;
    std::int32_t index_ = -1;
};

// The closed outline of a block model, plateau, house plot or site boundary
// (never more points than its storage holds; none, with null points, when
// it has no storage); false for other kinds.
bool featureOutline(const ItemHeader* record, const Point3D*& points, std::int32_t& count);
// The x and y of every outline point of a block model, plateau, house plot
// or site boundary into the Handle (created when null, resized to count x
// 16 bytes) and its count; false for any other kind, nothing changed.
bool featureOutline2D(const ItemHeader* record, Handle& points, std::int32_t& count);

// Constructs the string, box, font and line list of a text record on
// storage that holds none, and releases them again.
void constructTextParts(DBText* text);
void releaseTextParts(DBText* text);
