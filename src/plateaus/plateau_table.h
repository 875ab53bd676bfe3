#pragma once
// The document's plateau table: every live plateau and house-plot outline cut
// into pieces that never overlap, the pieces that touch or cross grouped into
// records, and every record with the rings of the union of its pieces, the
// source piece edge of every ring edge, the links between pieces (inner edges
// shared by two pieces with the step between their levels) and the piece of
// another record that encloses it.
//
// The table is derived: rebuildPlateauTable (plateau_rebuild.h) makes it from
// the item tables after every change of plateaus or house plots, and between
// rebuilds it is read only, except for the edge flag bytes and the link
// entries that the 3D views write. Readers get flat copies of the outlines
// that share the table's Handles and never release them.
//
// The accessors take a record index i of the current document's table and
// check it: an index outside 0 .. plateauRecordCount() - 1 (or a piece, ring
// or link index outside its list) reads nothing.

#include <cstdint>

#include "plateaus/level_polyline.h"
#include "platform/containers.h"

// One inner edge shared by two pieces: edge k of piece a (point k to k + 1)
// runs the other way over the same points as edge m of piece b.
struct PlateauLink {
    int32_t a = 0;
    int32_t k = 0;
    int32_t b = 0;
    int32_t m = 0;
    double angle = 0.0;  // left-normal direction of edge k of piece a, degrees
    int32_t flag = 0;    // written and read by the 3D views
    int32_t spare = 0;   // carried along unchanged
};

struct PlateauRecord {
    int32_t parentRecord = -1;   // record one of whose pieces encloses this one; -1 none
    int32_t parentOutline = -1;  // that piece's index in the parent; -1 none
    LevelPolylineList pieces;
    LevelPolylineList rings;  // 0 the outer boundary, 1.. the further union rings
    LevelPolylineList spare;
    int32_t linkCount = 0;
    Handle links = nullptr;  // PlateauLink

    // Parent words -1, the three lists reset, no links.
    void reset();
    // Link count 0, the link Handle disposed.
    void releaseLinks();
    // Link count 0, an empty link Handle.
    void resetLinks();
    void appendLink(const PlateauLink& link);
    // Parent words -1 and the three lists released (their entries too).
    void release();
};

// count -1: not built; 0: built and empty.
struct PlateauTable {
    int32_t count = -1;
    DDynArray<PlateauRecord> records;

    PlateauTable() = default;
    // Frees whatever the table still owns (a document closing without a
    // release first).
    ~PlateauTable();
    PlateauTable(const PlateauTable&) = delete;
    PlateauTable& operator=(const PlateauTable&) = delete;

    // Frees every record's lists, rings' edge arrays and links and the
    // storage; count -1. No drawing, no index updates.
    void freeAll();
};

// ---------------------------------------------------------------------------
// Accessors of the current document's table.

// The table count (-1 when not built, also without a document).
int plateauRecordCount();
// Copies record i's parent words; true unless it has no parent.
bool getPlateauRecordItem(int i, int32_t& parentRecord, int32_t& parentOutline);
// Records whose parent words equal (record, outline).
int countPlateauRecords(int record, int outline);
// Index of the n-th (from 0) record whose parent words equal (record,
// outline); 0 when there is none (callers check countPlateauRecords first).
int findPlateauRecord(int record, int outline, int n);
int plateauOutlineCount(int i);
// Flat copy of piece j of record i.
bool getPlateauOutline(int i, int j, LevelPolyline& out);
// Flat copy of ring 0 of record i.
bool getPlateauBaseOutline(int i, LevelPolyline& out);
// Rings of record i minus 1.
int plateauSectionCount(int i);
// Flat copy of ring j + 1 of record i.
bool getPlateauSection(int i, int j, LevelPolyline& out);
int plateauLinkCount(int i);
// Link j of record i; p1 and p2 the ends of edge k of piece a, both at the
// lower of the two pieces' levels; upperLevel the higher one.
bool getPlateauLinkSegment(int i, int j, PlateauLink& link, Point3D& p1, Point3D& p2, double& upperLevel);
// Overwrites link j of record i.
bool setPlateauLinkEntry(int i, int j, const PlateauLink& link);

// ---------------------------------------------------------------------------
// Life cycle.

// A new document: count -1, featuresChanged 0.
void invalidatePlateauTable();
// Removes the records from the feature cell indexes, frees everything;
// count -1, featuresChanged 1.
void releasePlateauTable();

// Draws the pieces of every record: mode % 3 is the draw mode (0 erase,
// 1 draw, 2 XOR). 0 erase, 1 draw with the node markers of selected sources,
// 2 XOR-draw the pieces of selected sources, 3 erase before a rebuild, 4 draw
// after a rebuild (no markers).
void refreshPlateauRecords(int mode);
void refreshPlateauRecord(int i, int mode);
// The modes of a pass over the tables: draw, and XOR the pieces of selected
// sources.
inline constexpr int kPlateauDraw = 1;
inline constexpr int kPlateauSelected = 2;
