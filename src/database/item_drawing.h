// Drawing of single items in the plan view: every kind in the three drawing
// modes (0 erase in the paper colour, 1 draw in the item's own pen, 2 XOR
// feedback), the XOR selection markers of a selected item, block members and
// block references with their copies.
#pragma once

#include <functional>
#include <string>

#include "database/text_layout.h"
#include "records/item_records.h"

// Drawing modes.
inline constexpr int kDrawErase = 0;
inline constexpr int kDrawNormal = 1;
inline constexpr int kDrawXor = 2;

// The curve step of an item drawn again by a pass over the tables (a redraw,
// an erase repair, a plot).
inline constexpr double kRedrawStep = 0.05;

// Nested block references deeper than this are not followed: a block that
// refers to itself, directly or through other blocks, stops here.
inline constexpr int kMaxBlockReferenceDepth = 16;
// Copies of a block reference drawn per direction at most; counts read from
// a file beyond this are cut.
inline constexpr int kMaxBlockReferenceCopies = 1000;

// A section line's labels: its letter written (repeat count + 1) times at
// the start, the same with an apostrophe at the end.  Repeat counts from a
// file are cut to kMaxSectionLabelRepeat.
inline constexpr int kMaxSectionLabelRepeat = 64;
void sectionLineLabels(const LineItem& line, std::string& start, std::string& end);
// The world box (lo, hi) of the labels of the section lines on visible
// layers, every live one or only the selected ones, as the device shows
// them: the labels keep their size on paper, so their box in the world
// depends on the device's scale.  False when there is no such label.
bool sectionLabelsExtent(const TextDevice& device, bool selectedOnly, Point3D& lo, Point3D& hi);
// Hands fn each section line on a visible layer: every live one, or only
// the selected ones.
void forEachShownSectionLine(bool selectedOnly, const std::function<void(const LineItem&)>& fn);
// Widens the box (lo, hi) to the point; a box without found takes the point
// as its first, and found is set.
void growLabelBox(bool& found, Point3D& lo, Point3D& hi, double x, double y);

// Draws one record (mode 0, 1 or 2) on the current plan-view target; the
// step is the parameter step of curves, freehand lines and contours.
void redrawItem(const ItemHeader* record, int mode, double step);
// Draws record `index` of the kind's table; nothing when there is none.
void redrawItem(ItemKind kind, int index, int mode, double step);

// Toggles the XOR selection markers of a record or of a table record.
void drawItemHighlight(const ItemHeader* record);
void drawItemHighlight(ItemKind kind, int index);

// Every member of the block, list order 1, 2, 4, 3, 5 to 17, step 0.05.
void drawBlockMembers(const BlockItem* block, int mode);
// The copies of the named block at the reference's placement; nested
// references are followed up to kMaxBlockReferenceDepth levels.
void drawBlockReference(const BlockReferenceItem& reference);

// The first block whose name equals `name` byte for byte; null when none.
const BlockItem* findBlockByName(const char* name);

// XOR markers on the outline vertices (the closing one left out) of plateau
// or house plot `index`, the grips of lane or crossing `index`; only in the
// plan view and not while printing.  A plateau flagged 0x20000 or 0x40000
// gets none.
void drawNodeMarkers(ItemKind kind, int index);
// An XOR marker (size 5, shape 2, colour 1) at the point, in the plan view:
// drawn a second time at the same point it takes itself off.
void drawXorPointMarker(double x, double y);
// The same marker in plain ink, for the user origin: the drawing's origin
// point stands there with this very mark, which an XOR marker would take off.
void drawUserOriginMarker(double x, double y);
// The origin marker in plain ink when the stored origin point is switched on.
void drawOriginMarker();
// The origin marker in plain ink at the stored origin point when it is
// switched on, else at minus the drawing's shift offsets.
void drawOriginMarkerInColour(int colour);
// Sets or clears the hidden flag of the first origin point (flag 0x100000).
void setOriginPointHidden(bool hidden);

// True when the pond display switch is on or the record's property block
// lacks flag 0x20000; a record without a property block passes.
bool passesHiddenFilter(const ItemHeader* record);

// Watches the table-record entries above (redraws and highlight toggles)
// before they draw; a test installs one to count them. Returns the observer
// it replaces; null removes it.
class ItemDrawObserver {
public:
    virtual ~ItemDrawObserver() = default;
    virtual void redrawn(ItemKind kind, int index, int mode) = 0;
    virtual void highlighted(ItemKind kind, int index) = 0;
};
ItemDrawObserver* setItemDrawObserver(ItemDrawObserver* observer);
