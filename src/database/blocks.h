// Blocks (kind 13) and their seventeen member lists, the document's feedback
// and paste blocks, the program's holding block, and the member lists of
// section drawings.
//
// Every member is a complete item record whose owned buffers belong to the
// block.  The capacity of a list is its handle's size divided by the record
// size; a full list doubles its room, by 10 records at least.  Member list
// k (0 to 16) holds the in-memory records of its kind: PointItem, LineItem,
// DBText, CircleItem, VertexListItem, HatchItem, DimensionRecord,
// BlockReferenceItem, RoadItem, PathItem, BlockModelItem, PlateauItem,
// HousePlotItem, ContourLine, DBLaneSegment, DBLane and DBCrossing (each slot
// of the lane and crossing lists a constructed record).
#pragma once

#include <cstdint>

#include "records/item_records.h"

// Records by which a full member list grows at least.
inline constexpr int kBlockListGrowth = 10;
// Most bytes a member list may hold: the handle size limit. Tests lower it to
// reach a full list with few records.
inline long long blockListByteLimit = INT32_MAX;

// Member list (0 to 16) of an item kind; -1 for kinds a block does not keep.
int blockListOfKind(ItemKind kind);
// In-memory byte size of one record of member list k (0 to 16); 0 outside
// and for the lists whose records are not kept.
int blockMemberMemorySize(int list);
// Records the handle of list k has room for.
int blockListCapacity(const BlockItem* block, int list);

// Seventeen empty member lists: every count 0 and a new empty handle.
void initBlockRecord(BlockItem* block);
// Releases every member's buffers, sets every count to 0 and shrinks every
// handle to 0 bytes (the handles stay).
void clearBlockMembers(BlockItem* block);
// Releases every member's buffers and disposes the lists' handles.
void freeBlockRecord(BlockItem* block);
// The sum of the seventeen counts.
int blockMemberCount(const BlockItem* block);
// Appends a deep copy of the record to the member list of its kind; for a
// block, its members (lists 1, 2, 4, 3, 5, 6, 8 to 14 in that order, by
// list number) are added instead.  Kinds a block does not keep are ignored.
// False when nothing (or, for a block, not every member) was added: a kind
// not kept, or a list that cannot grow.
bool addItemToBlock(BlockItem* block, const ItemHeader* record);
// Gives the member list of the kind room for `more` records beyond its count
// in one step, so a caller that knows how many it adds grows it once; false
// for a kind not kept or a list that would pass its size limit.
bool reserveBlockMembers(BlockItem* block, ItemKind kind, int more);
// Moves every member by (dx, dy) in plan; the base point, block references,
// roads and paths stay.
void moveBlockMembers(BlockItem* block, double dx, double dy);
// A heap copy of a block record with its own member lists; null for a
// record that is not a block.  Released with freeBlockRecord and delete.
BlockItem* newBlockRecordCopy(const BlockItem* block);

// The holding block of the program: kept while a tool works on the feedback
// block.  initHoldingBlock at start-up, freeHoldingBlock at shutdown.
BlockItem* holdingBlock();
void initHoldingBlock();
void freeHoldingBlock();

// Operations on the current document's feedback block.
void clearFeedbackBlock();
void copyBlockIntoFeedback(const BlockItem* block);
void copyFeedbackIntoBlock(BlockItem* block);
void saveFeedbackToHoldingBlock();
void restoreFeedbackFromHoldingBlock();
// When the feedback block holds exactly one circle or arc: its centre's x
// and y; otherwise both stay.
void getFeedbackArcCenter(double& x, double& y);
// When the feedback block holds exactly one circle or arc: its radius and
// true; otherwise false with the radius unchanged.
bool getFeedbackArcRadius(double& radius);

// Appends a copy of a line (2), text (6, 21) or vertex-list item (8 to 11)
// to the section drawing's list of that kind; other kinds are ignored.
void addToSectionDrawing(SectionDrawingItem* section, const ItemHeader* record);

// Deep copy of one record into storage that holds no live record of the
// kind (zero-filled): texts, vertex lists, point lists, pieces and feature
// buffers are duplicated.  False for kinds whose copy is not kept here.
bool copyItemInto(ItemHeader* target, const ItemHeader* source);
// A new Handle holding a copy of the bytes of h; null for a null Handle.
Handle duplicateHandle(Handle h);
