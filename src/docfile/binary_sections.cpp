// The eight binary 3D sections (3DBN) of a terrain-model file: six polygon
// models, one per material class of the site model's faces, and the 3D
// contour and mesh lines as line models.  Each section numbers the faces,
// edges, vertices and normals it uses from 1 in the order of the model's
// lists, through the records' tags, and writes its blocks through a buffer
// of about 100 KB so that a model of any size needs bounded memory.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "database/document_record.h"
#include "records/record_codec.h"
#include "docfile/library_part.h"
#include "view3d/site_model.h"
#include "view3d/site_model_open.h"

namespace {

using Result = PartWriteResult;

constexpr std::int32_t kBinarySectionHeaderSize = 60;
constexpr std::int32_t kBinaryModelHeaderSize = 76;
constexpr std::int32_t kFaceRecordSize = 28;
constexpr std::int32_t kEdgeRefSize = 4;
constexpr std::int32_t kEdgeRecordSize = 20;
constexpr std::int32_t kPointSize = 24;
constexpr std::int32_t kBinaryTailSize = 100;
constexpr std::size_t kBlockBufferSize = 100000;

// Set when the earth balance built no model: every 3D section is empty.
bool emptyModel = false;

struct BinaryCounts {
    std::int32_t faces = 0;
    std::int32_t refs = 0;
    std::int32_t edges = 0;
    std::int32_t vertices = 0;
    std::int32_t normals = 0;
};

// A vertex marked for a section's vertex block, and the mark of a normal.
// After numbering a vertex holds its number (> 0) and a normal -(number + 1).
constexpr int kVertexMark = -1;
constexpr int kNormalMark = -2;
int normalNumberOfTag(int tag) { return tag <= kNormalMark ? -tag - 1 : 0; }

Result resultOf3D(bool ok) { return ok ? Result::Written : Result::Failed; }

// The status bytes as the file stores them: signed.
std::int16_t signedStatus(std::uint8_t status) {
    return static_cast<std::int16_t>(static_cast<std::int8_t>(status));
}
std::uint8_t faceStatus(Handle face) { return face ? handleData<Face3D>(face)->status : 0; }
std::uint8_t edgeStatus(Site3DHandle e) {
    const Edge3D* record = edgeRecord(e);
    return record ? record->status : 0;
}

// Gathers records of a block and writes them through writeSectionBytes when
// the buffer is full and at the end of the block.
class BlockWriter {
public:
    explicit BlockWriter(std::int32_t file) : file_(file) { bytes_.reserve(kBlockBufferSize); }
    // A zeroed record of n bytes at the end of the buffer.
    RecordWriter add(std::size_t n) {
        if (bytes_.size() + n > kBlockBufferSize) flush();
        const std::size_t at = bytes_.size();
        bytes_.resize(at + n, 0);
        return RecordWriter(bytes_.data() + at, n, ByteOrder::Little);
    }
    bool flush() {
        if (ok_ && !bytes_.empty())
            ok_ = writeSectionBytes(file_, static_cast<std::int32_t>(bytes_.size()), bytes_.data());
        bytes_.clear();
        return ok_;
    }
    void point(const Point3D& p) {
        RecordWriter w = add(kPointSize);
        w.putF64(0, p.x);
        w.putF64(8, p.y);
        w.putF64(16, p.z);
    }
    void edge(std::uint8_t status, int pen, int start, int end, int faceA, int faceB) {
        RecordWriter w = add(kEdgeRecordSize);
        w.putI16(0, signedStatus(status));
        w.putI16(2, static_cast<std::int16_t>(pen));
        w.putI32(4, start);
        w.putI32(8, end);
        w.putI32(12, faceA);
        w.putI32(16, faceB);
    }

private:
    std::int32_t file_;
    std::vector<std::uint8_t> bytes_;
    bool ok_ = true;
};

// A step that fails with 0 and is followed by a progress tick that may
// cancel.
Result tickAfter(bool ok) {
    if (!ok) return Result::Failed;
    return modelProgressStep() ? Result::Written : Result::Cancelled;
}

Result tickAfterSection(Result r) { return r == Result::Written ? tickAfter(true) : r; }

bool writeZeros(std::int32_t file, std::int32_t n) {
    BlockWriter block(file);
    block.add(static_cast<std::size_t>(n));
    return block.flush();
}

bool writeModelHeader(std::int32_t file, bool hiddenEdge, const BinaryCounts& c) {
    std::uint8_t head[kBinaryModelHeaderSize] = {};
    RecordWriter w(head, sizeof head, ByteOrder::Little);
    w.putI16(0, hiddenEdge ? 2 : 0);
    w.putI16(2, 30900);
    w.putI16(8, 1);
    w.putI16(10, 1);
    const double* extent = libraryPartState().libraryPartExtent;
    for (int k = 0; k < 6; ++k)
        w.putU32(12 + 4 * k, std::bit_cast<std::uint32_t>(static_cast<float>(extent[k])));
    const std::int32_t counts[5] = {c.faces, c.refs, c.edges, c.vertices, c.normals};
    for (int k = 0; k < 5; ++k) {
        w.putI32(36 + 8 * k, 1);
        w.putI32(40 + 8 * k, counts[k]);
    }
    return writeSectionBytes(file, kBinaryModelHeaderSize, head);
}

// The section frame: place-holders of the section header and of the binary
// section header, the model, then both headers filled in.
template <typename WriteModel>
Result writeBinaryFrame(std::int32_t file, int binaryIndex, WriteModel writeModel) {
    static const std::uint8_t zeros[kBinarySectionHeaderSize] = {};
    std::int32_t start = 0;
    if (!beginDeferredSection(file, start) || !writeSectionBytes(file, kBinarySectionHeaderSize, zeros))
        return Result::Failed;
    BinaryCounts counts;
    const Result r = writeModel(counts);
    if (r != Result::Written) return r;
    if (!finishDeferredSection(file, kSlotFirstBinary + binaryIndex - 1, kCodeBinary3D,
                               static_cast<std::uint8_t>(binaryIndex), start))
        return Result::Failed;
    std::uint8_t head[kBinarySectionHeaderSize] = {};
    RecordWriter w(head, sizeof head, ByteOrder::Little);
    w.putI32(0, 4012);
    w.putI32(8, 1);
    const std::int32_t values[5] = {counts.faces, counts.refs, counts.edges, counts.vertices, counts.normals};
    for (int k = 0; k < 5; ++k) w.putI32(12 + 4 * k, values[k]);
    w.putI32(48, 1);
    const std::int32_t end = libraryPartState().writePosition;
    return resultOf3D(seekExact(file, start + kSectionHeaderSize) &&
                      writeExact(file, kBinarySectionHeaderSize, head) && seekExact(file, end));
}

// The edge of a face's reference: the reference's number names it through
// the model's reference table.
Site3DHandle edgeOfReference(std::int32_t ref) { return get3DEdgeOfRef(std::abs(ref)); }

// The face's references (as many as its edge list and its array hold).
int faceReferences(Handle face, const std::int32_t*& refs) {
    const Handle h = get3DFaceEdgeRefs(face);
    refs = h ? static_cast<const std::int32_t*>(h->data) : nullptr;
    if (!refs) return 0;
    return std::min<int>(get3DFaceEdgeCount(face), getHandleSize(h) / static_cast<int>(sizeof(std::int32_t)));
}

void clearTags() {
    for (int v = 1; v <= site3DVertexCount(); ++v) set3DVertexTag(v, 0);
    for (int e = 1; e <= site3DEdgeCount(); ++e) set3DEdgeTag(e, 0);
    for (int i = 0; i < get3DFaceCount(); ++i) set3DFaceTag(get3DFace(i), 0);
}

bool faceOfClass(Handle face, int materialClass) {
    return !emptyModel && face && get3DFaceBody(face) == materialClass;
}

// Numbers the faces of the material class and what they use; true when one
// of them has a hidden edge.
bool numberFacesOfKind(int materialClass, BinaryCounts& c) {
    c = BinaryCounts{};
    clearTags();
    for (int i = 0; i < get3DFaceCount(); ++i) {
        Handle face = get3DFace(i);
        if (!faceOfClass(face, materialClass)) continue;
        set3DFaceTag(face, -1);
        set3DVertexTag(get3DFaceNormal(face), kNormalMark);
        const std::int32_t* refs = nullptr;
        const int n = faceReferences(face, refs);
        for (int k = 0; k < n; ++k) {
            const Site3DHandle e = edgeOfReference(refs[k]);
            set3DEdgeTag(e, -1);
            set3DVertexTag(get3DEdgeStart(e), kVertexMark);
            set3DVertexTag(get3DEdgeEnd(e), kVertexMark);
        }
        c.refs += n;
    }
    for (int v = 1; v <= site3DVertexCount(); ++v) {
        const int tag = get3DVertexTag(v);
        if (tag == kVertexMark) set3DVertexTag(v, ++c.vertices);
        if (tag == kNormalMark) set3DVertexTag(v, -(++c.normals) - 1);
    }
    for (int e = 1; e <= site3DEdgeCount(); ++e)
        if (get3DEdgeTag(e) == -1) set3DEdgeTag(e, ++c.edges);
    bool hidden = false;
    for (int i = 0; i < get3DFaceCount(); ++i) {
        Handle face = get3DFace(i);
        if (get3DFaceTag(face) != -1) continue;
        set3DFaceTag(face, ++c.faces);
        if (faceStatus(face) & kHiddenBit) hidden = true;
    }
    return hidden;
}

// The face's number in the section, from 0, or -1 when it is not in it.
int sectionFaceOfLink(int link) {
    if (link < 1) return -1;
    const int tag = get3DFaceTag(get3DFace(link - 1));
    return tag > 0 ? tag - 1 : -1;
}

Result writeFaceModel(std::int32_t file, int materialClass, BinaryCounts& c) {
    const bool hidden = numberFacesOfKind(materialClass, c);
    Result r = tickAfter(writeModelHeader(file, hidden, c));
    const std::int32_t faceBlock = libraryPartState().writePosition;
    if (r == Result::Written) r = tickAfter(writeZeros(file, c.faces * kFaceRecordSize));
    if (r != Result::Written) return r;

    BlockWriter block(file);
    for (int i = 0; i < get3DFaceCount(); ++i) {
        Handle face = get3DFace(i);
        if (get3DFaceTag(face) <= 0) continue;
        const std::int32_t* refs = nullptr;
        const int n = faceReferences(face, refs);
        const bool reversed = is3DFaceReversed(face) != 0;
        for (int k = 0; k < n; ++k) {
            const std::int32_t ref = reversed ? -refs[n - 1 - k] : refs[k];
            const int number = get3DEdgeTag(edgeOfReference(ref));
            block.add(kEdgeRefSize).putI32(0, ref < 0 ? -number : number);
        }
    }
    r = tickAfter(block.flush());
    if (r != Result::Written) return r;

    // The face records over their place-holders, then back to the end.
    const std::int32_t end = libraryPartState().writePosition;
    if (!seekExact(file, faceBlock)) return Result::Failed;
    std::vector<std::uint8_t> records;
    std::int32_t first = 0;
    bool ok = true;
    for (int i = 0; i < get3DFaceCount() && ok; ++i) {
        Handle face = get3DFace(i);
        if (get3DFaceTag(face) <= 0) continue;
        const std::int32_t* refs = nullptr;
        const int n = faceReferences(face, refs);
        const std::size_t at = records.size();
        records.resize(at + kFaceRecordSize, 0);
        RecordWriter w(records.data() + at, kFaceRecordSize, ByteOrder::Little);
        w.putI16(0, signedStatus(faceStatus(face)));
        w.putI16(2, 1);
        const int normal = normalNumberOfTag(get3DVertexTag(get3DFaceNormal(face)));
        w.putI32(8, is3DFaceReversed(face) ? -normal : normal);
        w.putI32(12, first);
        w.putI32(16, first + n - 1);
        first += n;
        if (records.size() + kFaceRecordSize > kBlockBufferSize) {
            ok = writeExact(file, static_cast<std::int32_t>(records.size()), records.data());
            records.clear();
        }
    }
    ok = ok && writeExact(file, static_cast<std::int32_t>(records.size()), records.data()) &&
         seekExact(file, end);
    r = tickAfter(ok);
    if (r != Result::Written) return r;

    for (int e = 1; e <= site3DEdgeCount(); ++e) {
        if (get3DEdgeTag(e) <= 0) continue;
        int faceA = sectionFaceOfLink(get3DEdgeLinkA(e));
        int faceB = sectionFaceOfLink(get3DEdgeLinkB(e));
        if (faceA < 0) std::swap(faceA, faceB);
        block.edge(edgeStatus(e), 1, get3DVertexTag(get3DEdgeStart(e)) - 1, get3DVertexTag(get3DEdgeEnd(e)) - 1,
                   faceA, faceB);
    }
    r = tickAfter(block.flush());
    if (r != Result::Written) return r;

    for (int v = 1; v <= site3DVertexCount(); ++v)
        if (get3DVertexTag(v) > 0) block.point(get3DVertexPoint(v));
    for (int v = 1; v <= site3DVertexCount(); ++v)
        if (normalNumberOfTag(get3DVertexTag(v)) > 0) block.point(get3DVertexPoint(v));
    r = tickAfter(block.flush());
    if (r != Result::Written) return r;
    return tickAfter(writeZeros(file, kBinaryTailSize));
}

int listCount(IntList list) { return emptyModel ? 0 : intListCount(list); }

}  // namespace

void setBinaryModelEmpty(bool empty) { emptyModel = empty; }

PartWriteResult writeFaceBinarySection(std::int32_t file, int materialClass) {
    // The binary index of each material class 1 to 6.
    static const int indexOfClass[7] = {0, 1, 6, 3, 4, 2, 5};
    if (materialClass < 1 || materialClass > 6) return Result::Failed;
    return writeBinaryFrame(file, indexOfClass[materialClass],
                            [&](BinaryCounts& c) { return writeFaceModel(file, materialClass, c); });
}

PartWriteResult writeContourBinarySection(std::int32_t file) {
    return writeBinaryFrame(file, 7, [&](BinaryCounts& c) {
        IntList segments = hiddenLineList();
        const int n = listCount(segments);
        c = BinaryCounts{0, 0, n, 2 * n, 0};
        if (!writeModelHeader(file, false, c)) return Result::Failed;
        const int pen = currentDocument ? currentDocument->defaultContour.props.colour : 1;
        BlockWriter block(file);
        for (int i = 0; i < n; ++i) block.edge(0, pen, 2 * i, 2 * i + 1, -1, -1);
        for (int i = 0; i < n; ++i) {
            const Site3DHandle e = intListItem(segments, i + 1);
            block.point(get3DVertexPoint(get3DEdgeStart(e)));
            block.point(get3DVertexPoint(get3DEdgeEnd(e)));
        }
        return resultOf3D(block.flush() && writeZeros(file, kBinaryTailSize));
    });
}

PartWriteResult writeMeshLineBinarySection(std::int32_t file) {
    return writeBinaryFrame(file, 8, [&](BinaryCounts& c) {
        IntList lines = lineList();
        const int n = listCount(lines);
        for (int v = 1; v <= site3DVertexCount(); ++v) set3DVertexTag(v, 0);
        for (int i = 1; i <= n; ++i) {
            const Site3DHandle e = intListItem(lines, i);
            set3DVertexTag(get3DEdgeStart(e), kVertexMark);
            set3DVertexTag(get3DEdgeEnd(e), kVertexMark);
        }
        int m = 0;
        for (int v = 1; v <= site3DVertexCount(); ++v)
            if (get3DVertexTag(v) == kVertexMark) set3DVertexTag(v, ++m);
        c = BinaryCounts{0, 0, n, m, 0};
        if (!writeModelHeader(file, false, c)) return Result::Failed;
        BlockWriter block(file);
        for (int i = 1; i <= n; ++i) {
            const Site3DHandle e = intListItem(lines, i);
            block.edge(0, 5, get3DVertexTag(get3DEdgeStart(e)) - 1, get3DVertexTag(get3DEdgeEnd(e)) - 1, -1,
                       -1);
        }
        for (int v = 1; v <= site3DVertexCount(); ++v)
            if (get3DVertexTag(v) > 0) block.point(get3DVertexPoint(v));
        return resultOf3D(block.flush() && writeZeros(file, kBinaryTailSize));
    });
}

PartWriteResult writeBinarySections(std::int32_t file) {
    // The face sections in the order of their binary index, then the lines;
    // each followed by a progress tick.
    static const int classes[6] = {1, 5, 3, 4, 6, 2};
    Result r = Result::Written;
    for (int materialClass : classes)
        if (r == Result::Written) r = tickAfterSection(writeFaceBinarySection(file, materialClass));
    if (r == Result::Written) r = tickAfterSection(writeContourBinarySection(file));
    if (r == Result::Written) r = tickAfterSection(writeMeshLineBinarySection(file));
    return r;
}

void getDatabasePolygon(int faceIndex, int& count, Point3D points[4]) {
    count = 0;
    if (faceIndex < 0 || faceIndex >= get3DFaceCount()) return;
    Handle face = get3DFace(faceIndex);
    const std::int32_t* refs = nullptr;
    const int n = faceReferences(face, refs);
    if (n < 3) return;
    const double tol = modelTolerance();
    const bool inSpace = get3DFaceKind(face) == static_cast<int>(FaceKind::FirstWall);
    auto differs = [&](const Point3D& a, const Point3D& b, bool withZ) {
        return std::fabs(a.x - b.x) >= tol || std::fabs(a.y - b.y) >= tol ||
               (withZ && std::fabs(a.z - b.z) >= tol);
    };
    const Site3DHandle first = edgeOfReference(refs[0]);
    points[0] = get3DVertexPoint(get3DEdgeStart(first));
    points[1] = get3DVertexPoint(get3DEdgeEnd(first));
    const Site3DHandle second = edgeOfReference(refs[1]);
    const Point3D start2 = get3DVertexPoint(get3DEdgeStart(second));
    points[2] = differs(start2, points[0], inSpace) && differs(start2, points[1], inSpace)
                    ? start2
                    : get3DVertexPoint(get3DEdgeEnd(second));
    if (n == 3) {
        count = 3;
        return;
    }
    const Site3DHandle third = edgeOfReference(refs[2]);
    const Point3D start3 = get3DVertexPoint(get3DEdgeStart(third));
    const bool apart = differs(start3, points[0], true) && differs(start3, points[1], true) &&
                       differs(start3, points[2], true);
    points[3] = apart ? start3 : get3DVertexPoint(get3DEdgeEnd(third));
    count = 4;
}
