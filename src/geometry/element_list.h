// An ElementList is the set of items one edit works on (the selection about
// to be dragged, rotated, mirrored or deleted, the items a road build
// replaces, the members of a pasted block): a deep copy of every item in an
// ElementRef with the index it came from, written back as a whole under one
// operation serial.
//
// Items belong together through their link id: a dependent item records in
// its owner kind the kind of the item it belongs to (a label its contour
// line, a section drawing its section line, a dimension the outline it
// measures).  The operations below collect such families into the list, drop
// them from it or mark them deleted, always following the links
// recursively.  Entries are never removed from the middle: dropping an
// element empties it, and every operation skips empty elements.  A list
// without storage makes every operation do nothing.
#pragma once

#include <cstdint>

#include "geometry/element_ref.h"
#include "platform/value_records.h"
#include "platform/containers.h"

struct BlockItem;

class ElementList : public BoundedDynList<ElementRef> {
public:
    using BoundedDynList<ElementRef>::find;

    // Room for `capacity` elements (at most 9999), growing by `step`.
    explicit ElementList(int capacity = 10, int step = 10);

    // OR of the kind bits of every record added (emptying an element keeps
    // its bit).
    std::uint32_t kindMask() const { return kindMask_; }
    int count() const { return _count; }
    // Element i (null outside the list).
    ElementRef* at(int i) { return i >= 0 && i < _count ? elementAt(i) : nullptr; }
    const ElementRef* at(int i) const { return i >= 0 && i < _count ? elementAt(i) : nullptr; }

    // Appends a new element holding a deep copy of the record with the
    // index; false when the list is full.
    bool appendRecord(const ItemHeader* record, std::int32_t index);

    // Writes the list into the database: with newOperation under a new
    // operation serial, with deleteFirst after deleting every element's old
    // item, with refresh followed by the site-feature refresh (rolled back
    // when it fails in a new operation).  Items are drawn as they are
    // inserted and the automatic feature refresh is off meanwhile; both
    // switches are restored on every way out.  The number of elements
    // inserted.
    int insertAll(bool newOperation, bool deleteFirst, bool refresh);
    // Deletes every element's item.  Without storage false with code 0;
    // a failed feature refresh gives false with code 2; otherwise true with
    // code 1.
    bool deleteAll(int& code, bool refresh);

    // The first element holding a record of the kind with that item id; -1
    // at once when the kind's bit is not in the mask.
    int find(std::int32_t kind, std::int32_t itemId) const;
    bool contains(std::int32_t kind, std::int32_t itemId) const;

    // Appends every selected item on an unlocked layer.
    void collectSelection();
    // collectSelection, dropDependentItems, addSectionDrawingsOfFills and
    // addLinkedItems, in this order.
    void collectSelectionForEdit();
    // Appends a copy of every member of the block (index -1); false when an
    // append failed.
    bool addBlockMembers(const BlockItem* block);
    // Appends the live database items with that owner kind and link id, and
    // recursively their own dependents.
    void collectConnected(std::int32_t ownerKind, std::int32_t linkId);
    // collectConnected for every element with a link id above 0.
    void addLinkedItems();
    // Appends the section drawing a fill element belongs to.
    void addSectionDrawingsOfFills();
    // Appends the partners of section lines, section drawings and section
    // fills.
    void addSectionPartners();

    // The completion of a set about to be turned or mirrored: the linked
    // pieces of its contour lines, site boundary, lanes and crossings go
    // with it (addLinkedItems), as they do for a move.
    void completeForRotate();
    void completeForMirror();
    // Prepares a set for copying: a document has one site boundary, so a
    // boundary element is emptied with its dependents; everything else is
    // copied.
    void prepareCopy();

    // Empties contour labels and attached dimensions.
    void dropDependentItems();
    // Empties the elements that depend on an item, recursively.
    void dropConnected(std::int32_t ownerKind, std::int32_t linkId);
    // Empty the elements of their kinds together with their dependents.
    void dropSectionAndSiteItems();
    void dropSiteItems();
    void dropSectionAndRoadItems();
    void dropBoundaryAndCrossings();

    // Negates every positive state of the held records.
    void markDeleted();
    // The same for the dependents of an item, recursively.
    void markConnectedDeleted(std::int32_t ownerKind, std::int32_t linkId);

    // Gives every group of elements that share a link id a fresh one (a
    // lone element's link id becomes 0); the number of groups.
    int renumberLinks();
    // Every held record gets the next item id of its kind and every index
    // becomes -1, so that inserting the list creates new items.
    void assignNewIds();
    // The dimensions of the list attached to the feature element follow the
    // edges of the features of `features`; those that match no edge are
    // marked deleted.
    void relinkFeatureDimensions(const ElementRef& feature, const ElementList& features);

    // Bounding box of the elements (only the selected ones with
    // selectedOnly); false when none contributed.
    bool bounds(Point3D& outMin, Point3D& outMax, bool selectedOnly) const;
    // Position of the only element whose record is selected; -1 for none or
    // more than one.
    int singleSelectedIndex() const;

private:
    // The site-feature kind of the mask: 30, 22, 25, 26, 24, 23 in this
    // order of precedence; 0 when none.
    std::int32_t featureKindOfMask() const;
    // Empties every element the predicate picks, its dependents first.
    template <class Pick>
    void dropWithDependents(Pick&& pick);

    // The live items by link id that addLinkedItems collects from.
    struct LinkedItemIndex;
    // collectConnected through the index.
    void collectConnectedIndexed(std::int32_t ownerKind, std::int32_t linkId, LinkedItemIndex& index);

    std::uint32_t kindMask_ = 0;
};
