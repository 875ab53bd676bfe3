// Block model records (kind 24): buffers, nodes, edge angles and flags, slope
// faces, interior lines, the bulk change of the roof pitch and the
// copy-and-rotate step of the block-model tool.
//
// Table forms take an index N into the current document's block-model table
// and give the neutral result outside it.
#pragma once

#include <cstdint>

#include "database/document_record.h"
#include "records/feature_records.h"

int blockModelCount();
// Records with a state above 0.
int liveBlockModelCount();
int blockModelNodeCount(int N);
BlockModelItem* blockModelRecordAt(int N);

// Counts 0; new empty Handles for nodes, edge angles, edge flags, both face
// arrays and the interior lines.
void initBlockModelRecord(BlockModelItem* m);
// Interior lines emptied, lineCount 0.
void clearBlockModelParts(BlockModelItem* m);
// Frees every face's points and disposes every buffer; counts 0.
void freeBlockModelRecord(BlockModelItem* m);
// Makes `dst` (whose buffers are empty or null) a deep copy of `src`: every
// buffer, every face and its points are duplicated.
void copyBlockModelRecord(BlockModelItem* dst, const BlockModelItem& src);

// Stores node i, growing nodes, edge angles and edge flags together to i + 1
// zero-filled entries when needed.  Negative i: nothing.
void setBlockModelNode(BlockModelItem* m, const Point3D& node, int i);
void getBlockModelNode(const BlockModelItem* m, Point3D& out, int i);
void getBlockModelNodeAt(int N, Point3D& out, int j);

void setBlockModelEdgeAngle(BlockModelItem* m, double angle, int i);
void getBlockModelEdgeAngle(const BlockModelItem* m, double& out, int i);
double blockModelEdgeAngleAt(int N, int j);
void setBlockModelEdgeFlag(BlockModelItem* m, std::uint8_t flag, int i);
void getBlockModelEdgeFlag(const BlockModelItem* m, std::uint8_t& out, int i);
void blockModelEdgeFlagAt(int N, std::uint8_t& out, int j);

void setBlockModelSlopeFace(BlockModelItem* m, const SlopeFace& face, int i, int side);
bool getBlockModelSlopeFace(const BlockModelItem* m, SlopeFace& out, int i, int side);

// Interior line i: the setter grows the list to exactly i + 1 zero-filled
// lines when needed; the getter gives 48 zero bytes outside the list.
void setBlockModelPart(BlockModelItem* m, const BlockModelLine& line, int i);
void getBlockModelPart(const BlockModelItem* m, BlockModelLine& out, int i);
// Line j of the live block model whose item id is `key`; zeros when there is
// none or j is outside its lines.
void blockModelPartByKey(std::int32_t key, int j, BlockModelLine& out);

// pitchAngle := angle; every side-1 face becomes a fresh inactive face without
// points carrying the clamped angle.  Side-0 faces stay.
void setBlockModelSlopeAngle(BlockModelItem* m, double angle);

// Copies the first selected block model (state 2) into `work` (its buffers
// freed first); with mode 2 the copy is turned about its reference node so
// that the reference edge points in the direction `angle` (degrees).  1 when
// a selected model was found, 0 otherwise (work untouched).
int editSelectedBlockModel(BlockModelItem* work, double angle, int mode);
