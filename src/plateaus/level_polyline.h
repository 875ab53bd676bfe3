#pragma once
// The closed outline at one level that carries every outline of the plateau
// table, and the list that holds such outlines.
//
// A LevelPolyline is a plain record of Handles: a copy is flat and shares the
// Handles of the original. Nothing is freed by a destructor; the owner (the
// plateau table, or the rebuild's working lists) releases what it owns, and a
// reader that got a flat copy from the table never releases it.
//
// Edge i runs from point i to point i + 1. Only the rings of a table record
// carry the per-edge arrays (the piece and point the edge lies on, its
// left-normal direction and a flag byte the 3D views write).

#include <cstdint>

#include "geometry/kernel/point_lists.h"
#include "platform/value_records.h"
#include "platform/containers.h"
#include "platform/memory.h"

// Item kinds of the outlines' sources.
inline constexpr int32_t kLevelPolylinePlateau = 25;
inline constexpr int32_t kLevelPolylineHousePlot = 26;
// The kind of a cleared or released outline, and of the rings of a record.
inline constexpr int32_t kLevelPolylineNoKind = -100;

struct LevelPolyline {
    int32_t count = 0;  // points, the closing point (equal to the first) included
    int32_t kind = 0;   // source kind; negated while the source is being processed
    int32_t tag = 0;    // item id of the source
    double level = kHugeValue;
    Handle points = nullptr;  // Point3D; allocated by the first point stored
    int32_t edgeCount = 0;
    Handle edgeOutline = nullptr;  // int32 per edge: piece index in the record, -1 none
    Handle edgePoint = nullptr;    // int32 per edge: start point of that piece edge
    Handle edgeAngle = nullptr;    // double per edge: left-normal direction, [0, 360)
    Handle edgeFlag = nullptr;     // byte per edge, written by the 3D views

    // Count -1, no kind, no level; the point Handle is disposed (the edge
    // arrays are not: releaseEdgeArrays does that).
    void release();
    // Count 0, no kind, no level, no points (storage kept), no edges.
    void clear();

    // Grows the points by one and stores p at the end.
    void appendPoint(const Point3D& p);
    // Negative i: ignored. i at or beyond the count grows the points to i + 1
    // (zero points in between). Then stores p at i.
    void setPoint(const Point3D& p, int32_t i);
    // Copies point i when 0 <= i < count; false otherwise.
    bool getPoint(Point3D& p, int32_t i) const;
    const Point3D* pointData() const { return handleData<Point3D>(points); }
    // 0 outside, 1 on the boundary, 2 inside (plan position of p).
    int containsPoint(const Point3D& p) const;

    // Piece and point of edge i; false (outputs unchanged) outside the edges.
    bool getEdgeLinks(int32_t& outline, int32_t& point, int32_t i) const;
    // Left-normal angle of edge i; false outside the edges.
    bool getEdgePair(int32_t i, double& angle) const;
    // Flags are written in ascending edge order: the flag array becomes
    // exactly i + 1 bytes long and byte i is b. Negative i: ignored.
    void setEdgeFlag(int32_t i, uint8_t b);
    // Flag byte i; false outside the edges or past the flags written so far.
    bool getEdgeFlag(int32_t i, uint8_t& b) const;
    // edgeCount 0 and four new empty arrays.
    void initEdgeArrays();
    // Appends one edge source (piece, point, angle).
    void appendEdgeSource(int32_t outline, int32_t point, double angle);
    // edgeCount 0, the four arrays disposed.
    void releaseEdgeArrays();
};

// A flat outline over `count` points owned elsewhere (a reader's view: it is
// never released through this copy).
inline LevelPolyline outlineOver(Handle points, int32_t count, double level = 0.0) {
    LevelPolyline out;
    out.count = count;
    out.points = points;
    out.level = level;
    return out;
}

// A list of outlines: count (-1 after release) and a capacity that every
// append sets to exactly the new count. Entries' Handles belong to the list
// only through clear, release and replaceEntry.
class LevelPolylineList {
public:
    LevelPolylineList() = default;
    ~LevelPolylineList() = default;  // frees the storage, not the entries' Handles
    LevelPolylineList(const LevelPolylineList&) = delete;
    LevelPolylineList& operator=(const LevelPolylineList&) = delete;

    int32_t count() const { return count_; }
    int32_t capacity() const { return storage_._limit; }

    // Count 0, storage for one entry.
    void initInPlace();
    // Count 0; the storage stays when it has room for exactly one entry,
    // otherwise it is freed and storage for one entry is taken.
    void reset();
    // Releases every entry, then reset().
    void clear();
    // Releases every entry and frees the storage; count -1.
    void release();
    // Appends a copy of the entry with its own copy of the points and no
    // edge arrays. False when the list cannot grow.
    bool append(const LevelPolyline& entry);
    // Stores the entry as it is (taking over its Handles) when 0 <= i < count.
    void setEntry(const LevelPolyline& entry, int32_t i);
    // Releases entry i, then stores a copy made as append makes it.
    void replaceEntry(const LevelPolyline& entry, int32_t i);
    // A flat copy of entry i; false (out unchanged) when i is out of range.
    bool getEntry(LevelPolyline& out, int32_t i) const;
    // Direct access for the table's own code; 0 <= i < count.
    LevelPolyline& at(int32_t i) { return *storage_.elementAt(i); }
    const LevelPolyline& at(int32_t i) const { return *storage_.elementAt(i); }

    // Raise and lower the storage's lock count.
    void lock() { storage_.lock(); }
    void unlock() { storage_.unlock(); }
    int32_t lockCount() const { return storage_._data.lockCount; }

private:
    // Releases the Handles of every entry (points and edge arrays).
    void releaseEntries();

    DDynArray<LevelPolyline> storage_;
    int32_t count_ = 0;
};

// A copy of the points (Handle of count Point3D) of a LevelPolyline.
Handle copyPointHandle(const LevelPolyline& source);

// The outline as an open ring (closing point dropped) in the buffer.
void levelPolylineRing(const LevelPolyline& poly, PointBuffer& ring);

// The relation code of two closed point lists (closing points dropped):
// 1 coincide, 2 disjoint, 3 A inside B, 4 B inside A, 5 boundaries cross,
// 6 touching outside, 7 A inside B touching, 8 B inside A touching.
int classifyPointRings(const Point3D* pointsA, int32_t countA, const Point3D* pointsB, int32_t countB);
int classifyLevelPolylines(const LevelPolyline& a, const LevelPolyline& b);
// True when A lies inside B without touching or coincides with it.
bool isInsideOrCoincident(const LevelPolyline& a, const LevelPolyline& b);
