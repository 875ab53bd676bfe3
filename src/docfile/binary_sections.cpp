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
#include <span>
#include <type_traits>
#include <vector>

#include "database/contour_drawing.h"
#include "records/contour_line.h"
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

// A vertex marked for a section's vertex block, and the mark of a normal.
// After numbering a vertex holds its number (> 0) and a normal -(number + 1).
constexpr int kVertexMark = -1;
constexpr int kNormalMark = -2;
int normalNumberOf(int number) { return number <= kNormalMark ? -number - 1 : 0; }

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

// A face of a section: its index in the model's list and what the later
// passes read of its record, the number of its references among them.
struct SectionFace {
    int index = 0;
    Site3DHandle normal = 0;
    std::int32_t referenceCount = 0;
    std::uint8_t status = 0;
    bool reversed = false;
};

// The faces of one material class in list order, and the edges of their
// references one face after the other, each with the sign of its reference
// (0 for a reference that names no edge): read from the model in one pass,
// so that the later passes never go back to the face records.
struct ClassFaces {
    std::vector<SectionFace> faces;
    std::vector<Site3DHandle> referenceEdges;

    void clear() {
        faces.clear();
        referenceEdges.clear();
    }
    void add(int index, Handle face) {
        const std::int32_t* refs = nullptr;
        const int n = get3DFaceReferenceItems(face, refs);
        faces.push_back({index, get3DFaceNormal(face), n, faceStatus(face), is3DFaceReversed(face) != 0});
        for (int k = 0; k < n; ++k) {
            const Site3DHandle e = edgeOfReference(refs[k]);
            referenceEdges.push_back(refs[k] < 0 ? -e : e);
        }
    }
};

// Fills the model's faces of each material class 1 to 6 (index 0 unused),
// in list order, from one pass over the model.
void facesByClass(std::array<ClassFaces, 7>& classes) {
    for (ClassFaces& c : classes) c.clear();
    if (emptyModel) return;
    // Each list gets room for every face up front: the room is only
    // address space until used, and a list of a million faces that grows
    // copies itself into fresh memory again and again.  Most faces are
    // triangles.
    const auto count = static_cast<std::size_t>(std::max(get3DFaceCount(), 0));
    for (std::size_t body = 1; body <= 6; ++body) {
        classes[body].faces.reserve(count);
        classes[body].referenceEdges.reserve(3 * count);
    }
    for (int i = 0; i < get3DFaceCount(); ++i) {
        Handle face = get3DFace(i);
        const int body = face ? get3DFaceBody(face) : 0;
        if (body >= 1 && body <= 6) classes[static_cast<std::size_t>(body)].add(i, face);
    }
}

ClassFaces facesOfClass(int materialClass) {
    ClassFaces c;
    if (emptyModel) return c;
    for (int i = 0; i < get3DFaceCount(); ++i) {
        Handle face = get3DFace(i);
        if (face && get3DFaceBody(face) == materialClass) c.add(i, face);
    }
    return c;
}

// The numbers of a face section, kept beside the model rather than in its
// tags: by vertex handle a corner's number (> 0) or a normal's -(number + 1),
// by edge handle and by face index (from 0) their numbers, 0 for what the
// section does not use; and the section's records in the order of the
// model's lists.  One numbering serves the sections of a write one after the
// other: each starts by putting back to 0 only what the one before numbered,
// so that no section pays for a pass over every record of the model.
class SectionNumbering {
public:
    // Puts back to 0 what the last numbering numbered, while the faces it
    // numbered are still where it read them.
    void forget();
    // The faces of the section, the list numbered last; its owner keeps it
    // until the next numbering.
    std::span<const SectionFace> faces;
    std::vector<Site3DHandle> edges;
    std::vector<Site3DHandle> vertices;
    std::vector<Site3DHandle> normals;
    // Numbers the faces (of one material class) and what they use; true
    // when one of them has a hidden edge.
    bool number(const ClassFaces& classFaces, BinaryCounts& c);

    std::int32_t vertexAt(Site3DHandle v) const {
        return hasVertex(v) ? vertex_[static_cast<std::size_t>(v)] : 0;
    }
    std::int32_t edgeAt(Site3DHandle e) const { return hasEdge(e) ? edge_[static_cast<std::size_t>(e)] : 0; }
    // The face's number in the section, from 0, or -1 when it is not in it.
    int sectionFaceOfLink(int link) const {
        if (link < 1 || static_cast<std::size_t>(link) > face_.size()) return -1;
        return face_[static_cast<std::size_t>(link - 1)] - 1;
    }

private:
    bool hasVertex(Site3DHandle v) const { return v > 0 && static_cast<std::size_t>(v) < vertex_.size(); }
    bool hasEdge(Site3DHandle e) const { return e > 0 && static_cast<std::size_t>(e) < edge_.size(); }
    bool hasFace(int index) const { return index >= 0 && static_cast<std::size_t>(index) < face_.size(); }
    // Numbers the marked entries of `numbers` in order, keeping them.
    static void numberMarked(std::vector<std::int32_t>& numbers, int mark, bool asNormals, std::int32_t& count,
                             std::vector<Site3DHandle>& kept);

    std::vector<std::int32_t> vertex_;
    std::vector<std::int32_t> edge_;
    std::vector<std::int32_t> face_;
};

void SectionNumbering::forget() {
    // An entry at a time while the last numbering used few of them; a
    // numbering that used a good part of an array has it cleared whole,
    // which streams instead of stepping through it.
    const auto clear = [](std::vector<std::int32_t>& numbers, std::size_t used, const auto& each) {
        if (used * 8 > numbers.size())
            std::fill(numbers.begin(), numbers.end(), 0);
        else
            each();
    };
    clear(vertex_, vertices.size() + normals.size(), [&] {
        for (auto* list : {&vertices, &normals})
            for (Site3DHandle v : *list) vertex_[static_cast<std::size_t>(v)] = 0;
    });
    clear(edge_, edges.size(), [&] {
        for (Site3DHandle e : edges) edge_[static_cast<std::size_t>(e)] = 0;
    });
    clear(face_, faces.size(), [&] {
        for (const SectionFace& f : faces)
            if (hasFace(f.index)) face_[static_cast<std::size_t>(f.index)] = 0;
    });
    vertices.clear();
    normals.clear();
    edges.clear();
    faces = {};
    // Every entry is 0 now; a grown model adds zeros.
    vertex_.resize(static_cast<std::size_t>(site3DVertexCount()) + 1, 0);
    edge_.resize(static_cast<std::size_t>(site3DEdgeCount()) + 1, 0);
    face_.resize(static_cast<std::size_t>(get3DFaceCount()), 0);
}

void SectionNumbering::numberMarked(std::vector<std::int32_t>& numbers, int mark, bool asNormals,
                                    std::int32_t& count, std::vector<Site3DHandle>& kept) {
    // The marked entries were kept as they were marked.  A small section
    // sorts them; a large one walks the whole array, which costs less.
    const auto numberOne = [&](Site3DHandle h) {
        ++count;
        numbers[static_cast<std::size_t>(h)] = asNormals ? -count - 1 : count;
        kept.push_back(h);
    };
    if (kept.size() * 16 < numbers.size()) {
        std::vector<Site3DHandle> order(kept.begin(), kept.end());
        std::sort(order.begin(), order.end());
        kept.clear();
        for (Site3DHandle h : order)
            if (numbers[static_cast<std::size_t>(h)] == mark) numberOne(h);
    } else {
        kept.clear();
        for (std::size_t k = 1; k < numbers.size(); ++k)
            if (numbers[k] == mark) numberOne(static_cast<Site3DHandle>(k));
    }
}

bool SectionNumbering::number(const ClassFaces& classFaces, BinaryCounts& c) {
    forget();
    c = BinaryCounts{};
    // Marks an entry once and keeps it in the list of its kind.
    const auto mark = [](std::vector<std::int32_t>& numbers, Site3DHandle h, int markValue,
                         std::vector<Site3DHandle>& kept) {
        std::int32_t& entry = numbers[static_cast<std::size_t>(h)];
        if (entry == markValue) return;
        kept.push_back(h);
        entry = markValue;
    };
    faces = classFaces.faces;
    normals.reserve(faces.size());
    edges.reserve(classFaces.referenceEdges.size());
    for (const SectionFace& f : faces) {
        const Site3DHandle normal = f.normal;
        if (hasVertex(normal) && vertex_[static_cast<std::size_t>(normal)] == 0)
            mark(vertex_, normal, kNormalMark, normals);
    }
    for (const Site3DHandle signedEdge : classFaces.referenceEdges) {
        const Site3DHandle e = signedEdge < 0 ? -signedEdge : signedEdge;
        if (hasEdge(e)) mark(edge_, e, kVertexMark, edges);
    }
    c.refs = static_cast<std::int32_t>(classFaces.referenceEdges.size());
    // In list order: the edges; then, reading the edge records in handle
    // order rather than in the faces' order, their corners; the corners,
    // the normals (a normal that is also a corner is numbered as a corner),
    // the faces.
    numberMarked(edge_, kVertexMark, false, c.edges, edges);
    vertices.reserve(std::min(2 * edges.size(), vertex_.size()));
    for (Site3DHandle e : edges) {
        const Edge3D* record = edgeRecord(e);
        if (!record) continue;
        for (Site3DHandle v : {record->start, record->end})
            if (hasVertex(v)) mark(vertex_, v, kVertexMark, vertices);
    }
    numberMarked(vertex_, kVertexMark, false, c.vertices, vertices);
    numberMarked(vertex_, kNormalMark, true, c.normals, normals);
    bool hidden = false;
    for (const SectionFace& f : faces) {
        ++c.faces;
        if (hasFace(f.index)) face_[static_cast<std::size_t>(f.index)] = c.faces;
        if (f.status & kHiddenBit) hidden = true;
    }
    return hidden;
}

Result writeFaceModel(std::int32_t file, const ClassFaces& classFaces, SectionNumbering& m, BinaryCounts& c) {
    const bool hidden = m.number(classFaces, c);
    Result r = tickAfter(writeModelHeader(file, hidden, c));
    const std::int32_t faceBlock = libraryPartState().writePosition;
    if (r == Result::Written) r = tickAfter(writeZeros(file, c.faces * kFaceRecordSize));
    if (r != Result::Written) return r;

    BlockWriter block(file);
    std::size_t next = 0;
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
        const auto n = static_cast<std::size_t>(m.faces[i].referenceCount);
        const Site3DHandle* edges = classFaces.referenceEdges.data() + next;
        next += n;
        // A reversed face runs its references backwards, each the other way.
        const bool reversed = m.faces[i].reversed;
        for (std::size_t k = 0; k < n; ++k) {
            const Site3DHandle e = reversed ? -edges[n - 1 - k] : edges[k];
            const std::int32_t number = m.edgeAt(e < 0 ? -e : e);
            block.reference(e < 0 ? -number : number);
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
    for (std::size_t i = 0; i < m.faces.size() && ok; ++i) {
        const SectionFace& face = m.faces[i];
        const std::int32_t n = face.referenceCount;
        const std::size_t at = records.size();
        records.resize(at + kFaceRecordSize, 0);
        std::uint8_t* record = records.data() + at;
        putLittle(record, signedStatus(face.status));
        putLittle(record + 2, std::int16_t{1});
        const std::int32_t normal = normalNumberOf(m.vertexAt(face.normal));
        putLittle(record + 8, face.reversed ? -normal : normal);
        putLittle(record + 12, first);
        putLittle(record + 16, static_cast<std::int32_t>(first + n - 1));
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

    // The edge records again, in handle order as when numbering.
    for (Site3DHandle h : m.edges) {
        static const Edge3D none{0, 0, 0, 0};
        const Edge3D* record = edgeRecord(h);
        const Edge3D& e = record ? *record : none;
        int faceA = m.sectionFaceOfLink(e.linkA);
        int faceB = m.sectionFaceOfLink(e.linkB);
        if (faceA < 0) std::swap(faceA, faceB);
        block.edge(e.status, 1, m.vertexAt(e.start) - 1, m.vertexAt(e.end) - 1, faceA, faceB);
    }
    r = tickAfter(block.flush());
    if (r != Result::Written) return r;

    for (Site3DHandle v : m.vertices) block.point(get3DVertexPoint(v));
    for (Site3DHandle v : m.normals) block.point(get3DVertexPoint(v));
    r = tickAfter(block.flush());
    if (r != Result::Written) return r;
    return tickAfter(writeZeros(file, kBinaryTailSize));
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
    const ClassFaces faces = facesOfClass(materialClass);
    SectionNumbering numbering;
    return writeFaceSection(file, materialClass, faces, numbering);
}

namespace {

// The work space of the face sections: the faces of each class and their
// numbering, sized by the model.  Like the numbers that once stood in the
// model's own tags it stays while the model is open, so that writing the
// sections again does not allocate and touch anew the hundred megabytes a
// large model needs; the model's close releases it.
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
    // the six sections; the last write's numbers go before its faces do.
    FaceSectionWork& work = openFaceSectionWork();
    SectionNumbering& numbering = work.numbering;
    numbering.forget();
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
