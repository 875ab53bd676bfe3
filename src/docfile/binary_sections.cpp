// The eight binary 3D sections (3DBN) of a terrain-model file: six polygon
// models, one per material class of the site model's faces, and the 3D
// contour and mesh lines as line models.  Each section numbers the faces,
// edges, vertices and normals it uses from 1 in the order of the model's
// lists and writes its blocks through a buffer of about 100 KB so that a
// model of any size needs bounded memory.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "database/contour_drawing.h"
#include "records/contour_line.h"
#include "database/document_record.h"
#include "records/record_codec.h"
#include "docfile/library_part.h"
#include "terrain/site_model.h"
#include "terrain/site_model_open.h"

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

// The parameter step of the chords of curved contours in the model.
constexpr double kContourFlatness = 0.1;
// The spans of the model's contour segments: visible ones, and those whose
// bits 2, 8 and 16 are all set.
constexpr int kShownOrAllBreakBits = 2;

// Set when the earth balance built no model: every 3D section is empty.
bool emptyModel = false;

struct BinaryCounts {
    std::int32_t faces = 0;
    std::int32_t refs = 0;
    std::int32_t edges = 0;
    std::int32_t vertices = 0;
    std::int32_t normals = 0;
};

// The tag of a vertex marked for the mesh-line section's vertex block.
constexpr int kVertexMark = -1;

Result resultOf3D(bool ok) { return ok ? Result::Written : Result::Failed; }

// The status bytes as the file stores them: signed.
std::int16_t signedStatus(std::uint8_t status) {
    return static_cast<std::int16_t>(static_cast<std::int8_t>(status));
}
std::uint8_t faceStatus(Handle face) { return face ? handleData<Face3D>(face)->status : 0; }

// Puts a field of a block record in little-endian order.  The blocks of a
// large model hold millions of fields: these stores stay inline.
template <class T>
void putLittle(std::uint8_t* at, T value) {
    using Bits = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    static_assert(sizeof(T) == sizeof(Bits));
    const Bits bits = std::bit_cast<Bits>(value);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &bits, sizeof bits);
    } else {
        for (std::size_t k = 0; k < sizeof bits; ++k) at[k] = static_cast<std::uint8_t>(bits >> (8 * k));
    }
}

// Gathers records of a block in a buffer of fixed size and writes them
// through writeSectionBytes when the buffer is full and at the end of the
// block.
class BlockWriter {
public:
    explicit BlockWriter(std::int32_t file) : file_(file), bytes_(kBlockBufferSize) {}
    // Room for a record of n bytes (at most the buffer's size) at the end of
    // the buffer; the caller fills every byte of it.
    std::uint8_t* add(std::size_t n) {
        if (used_ + n > bytes_.size()) flush();
        std::uint8_t* at = bytes_.data() + used_;
        used_ += n;
        return at;
    }
    bool flush() {
        if (ok_ && used_ > 0) ok_ = writeSectionBytes(file_, static_cast<std::int32_t>(used_), bytes_.data());
        used_ = 0;
        return ok_;
    }
    void zeros(std::size_t n) {
        while (n > 0) {
            const std::size_t part = std::min(n, bytes_.size());
            std::memset(add(part), 0, part);
            n -= part;
        }
    }
    void reference(std::int32_t ref) { putLittle(add(kEdgeRefSize), ref); }
    void point(const Point3D& p) {
        std::uint8_t* at = add(kPointSize);
        putLittle(at, p.x);
        putLittle(at + 8, p.y);
        putLittle(at + 16, p.z);
    }
    void edge(std::uint8_t status, int pen, int start, int end, int faceA, int faceB) {
        std::uint8_t* at = add(kEdgeRecordSize);
        putLittle(at, signedStatus(status));
        putLittle(at + 2, static_cast<std::int16_t>(pen));
        putLittle(at + 4, static_cast<std::int32_t>(start));
        putLittle(at + 8, static_cast<std::int32_t>(end));
        putLittle(at + 12, static_cast<std::int32_t>(faceA));
        putLittle(at + 16, static_cast<std::int32_t>(faceB));
    }

private:
    std::int32_t file_;
    std::vector<std::uint8_t> bytes_;
    std::size_t used_ = 0;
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
    block.zeros(static_cast<std::size_t>(std::max(n, 0)));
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

// The passes that look numbers up in numbered sets are built twice: for
// processors with a bit-count instruction, where std::popcount is that
// instruction, and for the rest, where it is a library call.
#define NUMBERED_SET_PASS __attribute__((target_clones("popcnt", "default")))
// What such a pass calls to look numbers up is built into each of its
// versions: a function of its own would be built once, for the rest, and
// count bits by the library call on every processor.
#define NUMBERED_SET_LOOKUP __attribute__((always_inline))

// A set of handles, or of face indices, that numbers its members from 0 in
// ascending order: a bit per handle and, once numbered, the count of members
// before each word of 64 bits.  A section's numbers are ranks in such sets,
// so that what a large model's section looks up takes a bit per record
// rather than a number: the sets of a million records stay in the
// processor's cache where arrays of numbers would not.
class NumberedSet {
public:
    // Empties the set; 0 .. size - 1 may be added.
    void clear(std::size_t size) {
        words_.assign((size + 63) / 64, 0);
        before_.clear();
        size_ = size;
        count_ = 0;
    }
    NUMBERED_SET_LOOKUP bool holds(std::int64_t i) const {
        return i >= 0 && static_cast<std::uint64_t>(i) < size_ &&
               (words_[static_cast<std::size_t>(i) >> 6] & bitOf(i)) != 0;
    }
    // Adds i, which must be below the size, before the set is numbered.
    void add(std::int64_t i) { words_[static_cast<std::size_t>(i) >> 6] |= bitOf(i); }
    // Takes every member of `other` (a set of the same size) out of this one.
    void removeAll(const NumberedSet& other) {
        for (std::size_t k = 0; k < words_.size(); ++k) words_[k] &= ~other.words_[k];
    }
    // Numbers the members; the set is not changed after this.
    void number() {
        before_.resize(words_.size());
        std::int32_t n = 0;
        for (std::size_t k = 0; k < words_.size(); ++k) {
            before_[k] = n;
            n += std::popcount(words_[k]);
        }
        count_ = n;
    }
    std::int32_t count() const { return count_; }
    // The member's number from 0, or -1 for what is not a member.
    NUMBERED_SET_LOOKUP std::int32_t numberOf(std::int64_t i) const {
        if (!holds(i)) return -1;
        const auto k = static_cast<std::size_t>(i) >> 6;
        return before_[k] + std::popcount(words_[k] & (bitOf(i) - 1));
    }
    // Calls each(i) for the members in ascending order.
    template <typename Each>
    NUMBERED_SET_LOOKUP void forEach(Each each) const {
        for (std::size_t k = 0; k < words_.size(); ++k)
            for (std::uint64_t w = words_[k]; w != 0; w &= w - 1)
                each(static_cast<std::int32_t>(64 * k + static_cast<std::size_t>(std::countr_zero(w))));
    }

private:
    static std::uint64_t bitOf(std::int64_t i) { return std::uint64_t{1} << (i & 63); }

    std::vector<std::uint64_t> words_;
    std::vector<std::int32_t> before_;
    std::uint64_t size_ = 0;
    std::int32_t count_ = 0;
};

// A face of a section as the passes read it from the model's record: its
// references in place, each naming an edge through the model's reference
// table.
struct SectionFace {
    const std::int32_t* references = nullptr;
    std::int32_t referenceCount = 0;
    Site3DHandle normal = 0;
    std::uint8_t status = 0;
    bool reversed = false;

    // The edge of reference k, negative where the face runs it backwards
    // (0 for a reference that names no edge).
    Site3DHandle signedEdge(std::size_t k) const {
        const Site3DHandle e = edgeOfReference(references[k]);
        return references[k] < 0 ? -e : e;
    }
};

SectionFace sectionFace(Handle face) {
    SectionFace f;
    f.referenceCount = get3DFaceReferenceItems(face, f.references);
    f.normal = get3DFaceNormal(face);
    f.status = faceStatus(face);
    f.reversed = is3DFaceReversed(face) != 0;
    return f;
}

// The faces of one material class: their indices in the model's list as a
// numbered set (a face's number in the section is its rank), and the count
// of their references.  The passes read the faces' records from the model in
// list order rather than from copies: a copy of a large model's faces is
// tens of megabytes of fresh memory that the first write after the model is
// built, the one the terrain-model writer makes, would have to fault in.
struct ClassFaces {
    NumberedSet indices;
    std::int32_t referenceCount = 0;

    void clear(int faceCount) {
        indices.clear(static_cast<std::size_t>(std::max(faceCount, 0)));
        referenceCount = 0;
    }
    void add(int index, Handle face) {
        const std::int32_t* refs = nullptr;
        referenceCount += get3DFaceReferenceItems(face, refs);
        indices.add(index);
    }
    std::int32_t faceCount() const { return indices.count(); }
    // Calls each(const SectionFace&) for the faces in list order.
    template <typename Each>
    NUMBERED_SET_LOOKUP void forEachFace(Each each) const {
        indices.forEach([&](std::int32_t i) NUMBERED_SET_LOOKUP { each(sectionFace(get3DFace(i))); });
    }
};

// Fills the model's faces of each material class 1 to 6 (index 0 unused),
// in list order, from one pass over the model.
void facesByClass(std::array<ClassFaces, 7>& classes) {
    const int faceCount = emptyModel ? 0 : get3DFaceCount();
    for (ClassFaces& c : classes) c.clear(faceCount);
    for (int i = 0; i < faceCount; ++i) {
        Handle face = get3DFace(i);
        const int body = face ? get3DFaceBody(face) : 0;
        if (body >= 1 && body <= 6) classes[static_cast<std::size_t>(body)].add(i, face);
    }
    for (ClassFaces& c : classes) c.indices.number();
}

void fillFacesOfClass(ClassFaces& c, int materialClass) {
    const int faceCount = emptyModel ? 0 : get3DFaceCount();
    c.clear(faceCount);
    for (int i = 0; i < faceCount; ++i) {
        Handle face = get3DFace(i);
        if (face && get3DFaceBody(face) == materialClass) c.add(i, face);
    }
    c.indices.number();
}

// The numbers of a face section, kept beside the model rather than in its
// tags: the section's edges and corners by handle, its normals (vertices
// that are no corner of it) by handle and its faces by index, each numbered
// from 0 in that order.
class SectionNumbering {
public:
    // Numbers the faces (of one material class, kept by the caller until the
    // next numbering) and what they use; true when one of them has a hidden
    // edge.
    bool number(const ClassFaces& classFaces, BinaryCounts& c);

    // The number of a corner from 0, -1 for what is not one.
    NUMBERED_SET_LOOKUP std::int32_t cornerOf(Site3DHandle v) const { return corners_.numberOf(v); }
    // The numbers from 1 of an edge and of a normal, 0 for what the section
    // does not use.
    NUMBERED_SET_LOOKUP std::int32_t edgeNumber(Site3DHandle e) const { return edges_.numberOf(e) + 1; }
    NUMBERED_SET_LOOKUP std::int32_t normalNumber(Site3DHandle v) const { return normals_.numberOf(v) + 1; }
    // The face's number in the section, from 0, or -1 when it is not in it.
    NUMBERED_SET_LOOKUP int sectionFaceOfLink(int link) const {
        return faceIndices_ ? faceIndices_->numberOf(std::int64_t{link} - 1) : -1;
    }
    // Calls each(handle) for the edges, and for the corners and then the
    // normals, in the order of their numbers.
    template <typename Each>
    NUMBERED_SET_LOOKUP void forEachEdge(Each each) const {
        edges_.forEach(each);
    }
    template <typename Each>
    void forEachPoint(Each each) const {
        corners_.forEach(each);
        normals_.forEach(each);
    }

private:
    NumberedSet edges_;
    NumberedSet corners_;
    NumberedSet normals_;
    const NumberedSet* faceIndices_ = nullptr;
};

bool SectionNumbering::number(const ClassFaces& classFaces, BinaryCounts& c) {
    const auto vertexCount = static_cast<std::size_t>(std::max(site3DVertexCount(), 0));
    const auto edgeCount = static_cast<std::size_t>(std::max(site3DEdgeCount(), 0));
    // Handles from 1: entry 0 stays empty.
    edges_.clear(edgeCount + 1);
    corners_.clear(vertexCount + 1);
    normals_.clear(vertexCount + 1);
    faceIndices_ = &classFaces.indices;
    bool hidden = false;
    classFaces.forEachFace([&](const SectionFace& f) {
        if (f.normal > 0 && static_cast<std::size_t>(f.normal) <= vertexCount) normals_.add(f.normal);
        if (f.status & kHiddenBit) hidden = true;
        for (std::size_t k = 0; k < static_cast<std::size_t>(f.referenceCount); ++k) {
            const Site3DHandle signedEdge = f.signedEdge(k);
            const std::int64_t e = signedEdge < 0 ? -std::int64_t{signedEdge} : signedEdge;
            if (e > 0 && static_cast<std::uint64_t>(e) <= edgeCount) edges_.add(e);
        }
    });
    edges_.number();
    // The corners from the edge records, read in handle order rather than
    // in the faces' order; a normal that is also a corner is numbered as a
    // corner.
    edges_.forEach([&](Site3DHandle e) {
        const Edge3D* record = edgeRecord(e);
        if (!record) return;
        for (Site3DHandle v : {record->start, record->end})
            if (v > 0 && static_cast<std::size_t>(v) <= vertexCount) corners_.add(v);
    });
    corners_.number();
    normals_.removeAll(corners_);
    normals_.number();
    c = BinaryCounts{classFaces.faceCount(), classFaces.referenceCount, edges_.count(), corners_.count(),
                     normals_.count()};
    return hidden;
}

// The references of the section's faces, one face after the other: each the
// number of its edge from 1, negative where the face runs the edge backwards,
// 0 where it names no edge.
NUMBERED_SET_PASS bool writeReferenceBlock(BlockWriter& block, const ClassFaces& classFaces,
                                           const SectionNumbering& m) {
    classFaces.forEachFace([&](const SectionFace& face) NUMBERED_SET_LOOKUP {
        const auto n = static_cast<std::size_t>(face.referenceCount);
        // A reversed face runs its references backwards, each the other way.
        for (std::size_t k = 0; k < n; ++k) {
            const Site3DHandle e = face.reversed ? -face.signedEdge(n - 1 - k) : face.signedEdge(k);
            const std::int32_t number = m.edgeNumber(e < 0 ? -e : e);
            block.reference(e < 0 ? -number : number);
        }
    });
    return block.flush();
}

// The face records over their place-holders at faceBlock, then back to the
// end of the file.
NUMBERED_SET_PASS bool writeFaceRecords(std::int32_t file, std::int32_t faceBlock, const ClassFaces& classFaces,
                                        const SectionNumbering& m) {
    const std::int32_t end = libraryPartState().writePosition;
    if (!seekExact(file, faceBlock)) return false;
    std::vector<std::uint8_t> records;
    std::int32_t first = 0;
    bool ok = true;
    classFaces.forEachFace([&](const SectionFace& face) NUMBERED_SET_LOOKUP {
        if (!ok) return;
        const std::int32_t n = face.referenceCount;
        const std::size_t at = records.size();
        records.resize(at + kFaceRecordSize, 0);
        std::uint8_t* record = records.data() + at;
        putLittle(record, signedStatus(face.status));
        putLittle(record + 2, std::int16_t{1});
        const std::int32_t normal = m.normalNumber(face.normal);
        putLittle(record + 8, face.reversed ? -normal : normal);
        putLittle(record + 12, first);
        putLittle(record + 16, static_cast<std::int32_t>(first + n - 1));
        first += n;
        if (records.size() + kFaceRecordSize > kBlockBufferSize) {
            ok = writeExact(file, static_cast<std::int32_t>(records.size()), records.data());
            records.clear();
        }
    });
    if (!ok) return false;
    return writeExact(file, static_cast<std::int32_t>(records.size()), records.data()) && seekExact(file, end);
}

// The edge records, in handle order as when numbering.
NUMBERED_SET_PASS bool writeEdgeBlock(BlockWriter& block, const SectionNumbering& m) {
    m.forEachEdge([&](Site3DHandle h) NUMBERED_SET_LOOKUP {
        static const Edge3D none{0, 0, 0, 0};
        const Edge3D* record = edgeRecord(h);
        const Edge3D& e = record ? *record : none;
        int faceA = m.sectionFaceOfLink(e.linkA);
        int faceB = m.sectionFaceOfLink(e.linkB);
        if (faceA < 0) std::swap(faceA, faceB);
        block.edge(e.status, 1, m.cornerOf(e.start), m.cornerOf(e.end), faceA, faceB);
    });
    return block.flush();
}

// The corners, then the normals.
bool writePointBlock(BlockWriter& block, const SectionNumbering& m) {
    m.forEachPoint([&](Site3DHandle v) { block.point(get3DVertexPoint(v)); });
    return block.flush();
}

Result writeFaceModel(std::int32_t file, const ClassFaces& classFaces, SectionNumbering& m, BinaryCounts& c) {
    const bool hidden = m.number(classFaces, c);
    Result r = tickAfter(writeModelHeader(file, hidden, c));
    const std::int32_t faceBlock = libraryPartState().writePosition;
    if (r == Result::Written) r = tickAfter(writeZeros(file, c.faces * kFaceRecordSize));
    BlockWriter block(file);
    if (r == Result::Written) r = tickAfter(writeReferenceBlock(block, classFaces, m));
    if (r == Result::Written) r = tickAfter(writeFaceRecords(file, faceBlock, classFaces, m));
    if (r == Result::Written) r = tickAfter(writeEdgeBlock(block, m));
    if (r == Result::Written) r = tickAfter(writePointBlock(block, m));
    if (r == Result::Written) r = tickAfter(writeZeros(file, kBinaryTailSize));
    return r;
}

int listCount(IntList list) { return emptyModel ? 0 : intListCount(list); }

}  // namespace

void setBinaryModelEmpty(bool empty) { emptyModel = empty; }

PartWriteResult collect3DContourLines() {
    IntList segments = hiddenLineList();
    intListClear(segments);
    const DocumentRecord* doc = currentDocument;
    if (!doc || !segments) return Result::Written;
    for (int i = 0; i < doc->contours.count; ++i) {
        const ContourLine* line = doc->contours.storage.elementAt(i);
        if (line && line->header.state > 0) {
            const int pieces = std::min(line->pieceCount, line->pieces._limit);
            for (int k = 0; k < pieces; ++k) {
                const ContourPiece* piece = line->pieces.elementAt(k);
                if (piece && !flattenContourPiece(*piece, line->smooth != 0, kContourFlatness,
                                                  kShownOrAllBreakBits, kContourTo3DModel, line->level))
                    return Result::Cancelled;
            }
        }
        if (!modelProgressStep()) return Result::Cancelled;
    }
    return Result::Written;
}

namespace {

// The binary index of each material class 1 to 6.
constexpr int kBinaryIndexOfClass[7] = {0, 1, 6, 3, 4, 2, 5};
// The material classes in the order of their binary index.
constexpr int kClassesInFileOrder[6] = {1, 5, 3, 4, 6, 2};

Result writeFaceSection(std::int32_t file, int materialClass, const ClassFaces& faces, SectionNumbering& m) {
    return writeBinaryFrame(file, kBinaryIndexOfClass[materialClass],
                            [&](BinaryCounts& c) { return writeFaceModel(file, faces, m, c); });
}

}  // namespace

PartWriteResult writeFaceBinarySection(std::int32_t file, int materialClass) {
    if (materialClass < 1 || materialClass > 6) return Result::Failed;
    ClassFaces faces;
    fillFacesOfClass(faces, materialClass);
    SectionNumbering numbering;
    return writeFaceSection(file, materialClass, faces, numbering);
}

namespace {

// The work space of the face sections: the sets of the faces of each class
// and the numbering, a bit per face, edge or vertex of the model.  It stays
// while the model is open, so that writing the sections again does not
// allocate it anew; the model's close releases it.
struct FaceSectionWork {
    std::array<ClassFaces, 7> classes;
    SectionNumbering numbering;
};
std::unique_ptr<FaceSectionWork> faceSectionWork;

void releaseFaceSectionWork() { faceSectionWork.reset(); }

FaceSectionWork& openFaceSectionWork() {
    if (!faceSectionWork) {
        faceSectionWork = std::make_unique<FaceSectionWork>();
        releaseWithModel(releaseFaceSectionWork);
    }
    return *faceSectionWork;
}

}  // namespace

PartWriteResult writeFaceBinarySections(std::int32_t file) {
    // One pass sorts the faces into their classes, and one numbering serves
    // the six sections one after the other.
    FaceSectionWork& work = openFaceSectionWork();
    SectionNumbering& numbering = work.numbering;
    std::array<ClassFaces, 7>& classes = work.classes;
    facesByClass(classes);
    Result r = Result::Written;
    for (int materialClass : kClassesInFileOrder)
        if (r == Result::Written)
            r = tickAfterSection(writeFaceSection(file, materialClass,
                                                  classes[static_cast<std::size_t>(materialClass)], numbering));
    return r;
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
    Result r = writeFaceBinarySections(file);
    if (r == Result::Written) r = tickAfterSection(writeContourBinarySection(file));
    if (r == Result::Written) r = tickAfterSection(writeMeshLineBinarySection(file));
    return r;
}

void getDatabasePolygon(int faceIndex, int& count, Point3D points[4]) {
    count = 0;
    if (faceIndex < 0 || faceIndex >= get3DFaceCount()) return;
    Handle face = get3DFace(faceIndex);
    const std::int32_t* refs = nullptr;
    const int n = get3DFaceReferenceItems(face, refs);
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
