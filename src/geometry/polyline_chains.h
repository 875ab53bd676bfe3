#pragma once
// Polyline chains: an ordered list of line and arc segments that together
// form one connected path (lane outlines, crossing sides, rounded crossing
// corners). A segment may be stored against the path's direction; the joint
// rule decides: the joint between segments i-1 and i is the point they share,
// and the first segment runs forward when its end touches the second segment.
//
// The chain body in the record stream is a 32-byte header followed by the
// segments (112 bytes each):
//   0 tag (int16), 2 96 (int16), 4 body length (n*112 rounded up to 8, + 32),
//   8 capacity, 12 count n, 16 growth step, 20 element size 112,
//   24 header size 32, 28 n*112, 32 the segments.

#include <cstdint>
#include <vector>

#include "records/item_records.h"
#include "records/record_codec.h"
#include "geometry/curve_segments.h"
#include "geometry/item_snap_points.h"
#include "platform/value_records.h"
#include "platform/memory.h"

class CurveSegmentList {
public:
    static constexpr int kMaxCapacity = 9999;
    static constexpr int kMaxStep = 256;
    static constexpr int kBodyHeaderSize = 32;
    static constexpr int kElementSize = 112;
    static constexpr int16_t kBodyVersion = 96;

    // An empty chain; a capacity above 9998 becomes 9999, the step is clamped
    // to 0..256 (0: the chain cannot grow).
    explicit CurveSegmentList(int capacity = 0, int step = 0);
    ~CurveSegmentList();
    CurveSegmentList(const CurveSegmentList& other);
    CurveSegmentList& operator=(const CurveSegmentList& other);

    // Copy-assignment: capacity, all entries, count and step.
    bool assign(const CurveSegmentList& other);
    // Appends a copy, growing by the step; false without storage or room.
    bool append(const CurveSegment& segment);
    bool hasStorage() const;

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int step() const { return step_; }
    // Segment i; null outside 0..count-1.
    const CurveSegment* at(int i) const;
    CurveSegment* at(int i);

    // Box of all segments; false as soon as one segment has no box.
    bool getBox(Point2D& minimum, Point2D& maximum) const;
    // Distance to the nearest key point of any segment; the point moves there.
    double nearestKeyPoint(Point2D& point) const;
    // As nearestKeyPoint, with the owning segment and a later segment whose key
    // point lies at the same place (a shared joint), -1 when none.
    double nearestKeyPointIndex(Point2D& point, int& index, int& secondIndex) const;
    // Smallest distance to a segment accepted by the kind filter (0 any); the
    // hit of the nearest segment is copied out and the point moves.
    double nearestHit(Point2D& point, ItemHit& hit, int kindFilter) const;
    // Smallest distance to a segment, the point moved, with its index.
    double distanceWithIndex(Point2D& point, int& index) const;
    // The characteristic points of the chain, each place once.
    std::vector<Point3D> gripPoints(bool withCentres) const;
    // Shows the grip points as inverted grip squares.
    void markGrips(bool withCentres) const;

    // True with `forward` when the path runs from start to end of segment k;
    // false below 2 segments, for k out of range or a chain broken before k.
    bool segmentDirection(int k, bool& forward) const;

    // The fillet arc of the given radius between segments i and j.
    bool filletByRadius(double radius, int i, int j, CurveSegment& fillet) const;
    // The part of segment i that remains next to the fillet (kind 0 when it
    // vanishes).
    bool trimAtFillet(int i, const CurveSegment& fillet, CurveSegment& out) const;
    // Rebuilds the chain with the fillet between segments i and j.
    bool insertFillet(int i, int j, const CurveSegment& fillet);
    // Where the two ends of `segment` continue in this chain.
    bool locateSegmentEnds(const CurveSegment& segment, bool forward, int& first, int& last, bool& firstForward,
                           bool& lastForward) const;
    // Replaces segment k by the run of the replacement chain joining its
    // neighbours; first and last are the indices of the joined run's ends.
    bool spliceReplacement(int k, const CurveSegmentList& replacement, int& first, int& last);

    // Classifies the point against the segments in order (the segment
    // classification sets flag 4 and the key-point code at a key point, flag
    // 8 elsewhere on the segment) and stops at the first segment that marks
    // it. True when one did; the key-point code is kept.
    bool classifyPoint(ChainPointRecord& record) const;

    // Byte length of the chain body.
    int32_t bodyLength() const;
    // Writes the chain body (header and segments) into the writer at offset 0.
    bool writeBody(RecordWriter& writer, int16_t tag) const;
    // Reads a chain body; a body whose counts or sizes do not fit the bytes
    // present, or whose count exceeds its capacity, is refused and the chain
    // stays unchanged.
    bool readBody(RecordReader& reader);

private:
    bool allocate(int capacity);
    void release();

    Handle storage_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
    int step_ = 0;
};

// Appends the chain's points, from the path's start, to the polyline's
// vertex list (kind 9): a line adds its far end, an arc its samples;
// full circles are skipped. Returns the number of points appended.
int convertChain2Dinamic(const CurveSegmentList& chain, VertexListItem& polyline, double sampling);

// The chain body in a byte vector in the given byte order.
std::vector<uint8_t> encodeChainBody(const CurveSegmentList& chain, int16_t tag, ByteOrder order);
// Reads a chain body from the bytes; see CurveSegmentList::readBody.
bool decodeChainBody(const uint8_t* data, std::size_t size, ByteOrder order, CurveSegmentList& chain);
