/*
 * Looks after the storage of a block model, whose nodes, edge angles, edge flags, faces and
 * interior lines sit in separate Handles. The three node arrays run in parallel under nodeCount
 * and grow together in setBlockModelNode, so a node has to exist before its angle or flag can be
 * stored. The table forms find the record by index and pass it to the record forms.
 * editSelectedBlockModel joins the pieces: it frees the work record, copies the selected model
 * into it and may turn the copy.
 */
#include "database/block_model_records.h"

#include <cmath>
#include <cstring>

#include "records/handle_arrays.h"
#include "database/record_access.h"
#include "records/vertex_lists.h"
#include "geometry/kernel/geometry_utilities.h"

int blockModelCount() { return currentDocument ? currentDocument->blockModels.count : 0; }

BlockModelItem* blockModelRecordAt(int N) {
    return currentDocument ? tableRecord<BlockModelItem>(currentDocument->blockModels, N) : nullptr;
}

int liveBlockModelCount() {
    int n = 0;
    for (int i = 0; i < blockModelCount(); ++i) {
        const BlockModelItem* m = blockModelRecordAt(i);
        if (m && m->header.state > 0) ++n;
    }
    return n;
}

int blockModelNodeCount(int N) {
    const BlockModelItem* m = blockModelRecordAt(N);
    return m ? m->nodeCount : 0;
}

// Overwrites the Handles without disposing them, so it is meant for a record that has no buffers
// yet or whose buffers are already freed. The header, properties and pitch angle are not set here.
void initBlockModelRecord(BlockModelItem* m) {
    if (!m) return;
    m->nodeCount = 0;
    m->facesPerSide = 0;
    m->lineCount = 0;
    m->nodes = newHandle(0);
    m->edgeAngles = newHandle(0);
    m->edgeFlags = newHandle(0);
    m->faces0 = newHandle(0);
    m->faces1 = newHandle(0);
    m->lines = newHandle(0);
}

void clearBlockModelParts(BlockModelItem* m) {
    if (!m) return;
    setHandleSize(m->lines, 0);
    m->lineCount = 0;
}

void freeBlockModelRecord(BlockModelItem* m) {
    if (!m) return;
    // The faces hold the Handles of their points, so the points go first, while the arrays and the
    // face count can still be read.
    freeSlopeFaceArrayPoints(m->faces0, m->facesPerSide);
    freeSlopeFaceArrayPoints(m->faces1, m->facesPerSide);
    disposeHandle(m->faces0);
    disposeHandle(m->faces1);
    disposeHandle(m->nodes);
    disposeHandle(m->edgeAngles);
    disposeHandle(m->edgeFlags);
    disposeHandle(m->lines);
    m->nodeCount = 0;
    m->facesPerSide = 0;
    m->lineCount = 0;
}

namespace {

// A new Handle holding a copy of `bytes` bytes of `src` (zeros beyond it).
Handle duplicateBytes(Handle src, std::int64_t bytes) {
    // A size of zero or less still gives a new Handle of its own, so the copied record does not
    // share the source's Handle.
    Handle h = newHandle(0);
    if (bytes <= 0 || bytes > INT32_MAX) return h;
    setHandleSize(h, static_cast<std::int32_t>(bytes));
    const std::int64_t available = getHandleSize(src);
    const std::int64_t n = available < bytes ? available : bytes;
    if (n > 0 && src)
        std::memcpy(handleData<unsigned char>(h), handleData<unsigned char>(src), static_cast<std::size_t>(n));
    return h;
}

}  // namespace

void copyBlockModelRecord(BlockModelItem* dst, const BlockModelItem& src) {
    if (!dst || dst == &src) return;
    *dst = src;
    // The assignment above left dst with the Handles of src. Each one is replaced below, otherwise
    // freeing one record would take the buffers from the other. The strides are 24 bytes a node, 8
    // an angle and 1 a flag, so 4 nodes need 96, 32 and 4 bytes.
    const std::int64_t nodes = src.nodeCount > 0 ? src.nodeCount : 0;
    dst->nodes = duplicateBytes(src.nodes, nodes * 24);
    dst->edgeAngles = duplicateBytes(src.edgeAngles, nodes * 8);
    dst->edgeFlags = duplicateBytes(src.edgeFlags, nodes);
    dst->lines = duplicateBytes(src.lines,
                                static_cast<std::int64_t>(src.lineCount > 0 ? src.lineCount : 0) * 48);
    dst->faces0 = newHandle(0);
    dst->faces1 = newHandle(0);
    // Starts again at 0 to match the two empty arrays; the loop takes its limit from the source's
    // own count.
    dst->facesPerSide = 0;
    for (int side = 0; side < 2; ++side) {
        const Handle from = side == 0 ? src.faces0 : src.faces1;
        for (int k = 0; k < src.facesPerSide; ++k)
            if (const SlopeFace* f = slopeFaceAt(from, src.facesPerSide, k))
                storeSideSlopeFace(dst->faces0, dst->faces1, dst->facesPerSide, *f, k, side);
    }
}

void setBlockModelNode(BlockModelItem* m, const Point3D& node, int i) {
    if (!m || i < 0) return;
    // Setting node 6 of a model with 4 nodes makes 7 entries, with 4 and 5 left as zeros. The
    // count rises only after all three arrays have been resized, so it does not promise entries
    // that one of them lacks.
    if (i >= m->nodeCount) {
        if (!sizeHandleArray<Point3D>(m->nodes, i + 1) || !sizeHandleArray<double>(m->edgeAngles, i + 1) ||
            !sizeHandleArray<std::uint8_t>(m->edgeFlags, i + 1))
            return;
        m->nodeCount = i + 1;
    }
    if (Point3D* p = handleElement<Point3D>(m->nodes, i, m->nodeCount)) *p = node;
}

void getBlockModelNode(const BlockModelItem* m, Point3D& out, int i) {
    out = Point3D{};
    if (!m) return;
    if (const Point3D* p = handleElement<Point3D>(m->nodes, i, m->nodeCount)) out = *p;
}

void getBlockModelNodeAt(int N, Point3D& out, int j) { getBlockModelNode(blockModelRecordAt(N), out, j); }

// Unlike the node setter this does not grow anything: nodeCount is the bound, and an angle for a
// node not yet stored is dropped.
void setBlockModelEdgeAngle(BlockModelItem* m, double angle, int i) {
    if (!m) return;
    if (double* a = handleElement<double>(m->edgeAngles, i, m->nodeCount)) *a = angle;
}

void getBlockModelEdgeAngle(const BlockModelItem* m, double& out, int i) {
    out = 0.0;
    if (!m) return;
    if (const double* a = handleElement<double>(m->edgeAngles, i, m->nodeCount)) out = *a;
}

double blockModelEdgeAngleAt(int N, int j) {
    double a = 0.0;
    getBlockModelEdgeAngle(blockModelRecordAt(N), a, j);
    return a;
}

void setBlockModelEdgeFlag(BlockModelItem* m, std::uint8_t flag, int i) {
    if (!m) return;
    if (std::uint8_t* f = handleElement<std::uint8_t>(m->edgeFlags, i, m->nodeCount)) *f = flag;
}

void getBlockModelEdgeFlag(const BlockModelItem* m, std::uint8_t& out, int i) {
    out = 0;
    if (!m) return;
    if (const std::uint8_t* f = handleElement<std::uint8_t>(m->edgeFlags, i, m->nodeCount)) out = *f;
}

void blockModelEdgeFlagAt(int N, std::uint8_t& out, int j) {
    if (const BlockModelItem* m = blockModelRecordAt(N)) getBlockModelEdgeFlag(m, out, j);
}

void setBlockModelSlopeFace(BlockModelItem* m, const SlopeFace& face, int i, int side) {
    if (!m) return;
    storeSideSlopeFace(m->faces0, m->faces1, m->facesPerSide, face, i, side);
}

bool getBlockModelSlopeFace(const BlockModelItem* m, SlopeFace& out, int i, int side) {
    if (!m) return false;
    return loadSideSlopeFace(m->faces0, m->faces1, m->facesPerSide, out, i, side);
}

// Each line is 48 bytes, and lineCount follows the resize, so a failed resize leaves the old list
// and count in force.
void setBlockModelPart(BlockModelItem* m, const BlockModelLine& line, int i) {
    if (!m || i < 0) return;
    if (i >= m->lineCount) {
        if (!sizeHandleArray<BlockModelLine>(m->lines, i + 1)) return;
        m->lineCount = i + 1;
    }
    if (BlockModelLine* l = handleElement<BlockModelLine>(m->lines, i, m->lineCount)) *l = line;
}

void getBlockModelPart(const BlockModelItem* m, BlockModelLine& out, int i) {
    out = BlockModelLine{};
    if (!m) return;
    if (const BlockModelLine* l = handleElement<BlockModelLine>(m->lines, i, m->lineCount)) out = *l;
}

void blockModelPartByKey(std::int32_t key, int j, BlockModelLine& out) {
    out = BlockModelLine{};
    const int index = findItemByKey(Kind::BlockModel, key, false);
    if (index < 0) return;
    getBlockModelPart(blockModelRecordAt(index), out, j);
}

void setBlockModelSlopeAngle(BlockModelItem* m, double angle) {
    if (!m) return;
    m->pitchAngle = angle;
    SlopeFace fresh;
    initSlopeFace(&fresh);
    setSlopeFaceAngle(&fresh, angle, 1);
    // One template face serves all side-1 indices and is freed once, after the last store.
    for (int k = 0; k < m->facesPerSide; ++k) setBlockModelSlopeFace(m, fresh, k, 1);
    freeSlopeFace(&fresh);
}

namespace {

// Turns (x, y) about p by delta degrees, as the block-model tool does: the
// point's distance and its direction plus delta, brought into 0 to 360.
void turnAbout(const Point3D& p, double delta, Point3D& q) {
    // Goes through distance and direction rather than a rotation matrix; z is left alone. With p
    // at (0,0), q at (1,0) and delta 90, the distance is 1, the direction 90 and q becomes (0,1).
    const double s = std::hypot(q.x - p.x, q.y - p.y);
    double a = vectorAngleDeg(p, q) + delta;
    if (a < 0.0) a += 360.0;
    if (a > 360.0) a -= 360.0;
    const double r = a * 0.017453292519944444;
    q.x = p.x + s * std::cos(r);
    q.y = p.y + s * std::sin(r);
}

}  // namespace

int editSelectedBlockModel(BlockModelItem* work, double angle, int mode) {
    if (!work) return 0;
    const BlockModelItem* selected = nullptr;
    for (int i = 0; i < blockModelCount(); ++i) {
        const BlockModelItem* m = blockModelRecordAt(i);
        if (m && m->header.state == StateSelected) {
            selected = m;
            break;
        }
    }
    if (!selected) return 0;
    // The old buffers are freed first because the copy overwrites their Handles. For the same
    // reason work must not be the selected record itself: its data would be gone before the copy
    // reads it.
    freeBlockModelRecord(work);
    copyBlockModelRecord(work, *selected);
    if (mode != 2 || work->nodeCount <= 0) return 1;
    // A reference node outside the list leaves the copy unturned, but the result is still 1, since
    // a model was found and copied.
    const int r = work->referenceNode;
    if (r < 0 || r >= work->nodeCount) return 1;
    Point3D p, far;
    getBlockModelNode(work, p, r);
    // The reference edge runs to the next node and wraps at the end: with 4 nodes and reference 3
    // it is the edge from 3 to 0.
    getBlockModelNode(work, far, r + 1 < work->nodeCount ? r + 1 : 0);
    // An edge at 30 degrees that should point to 90 gives a delta of 60, which is applied to the
    // whole model.
    const double delta = angle - vectorAngleDeg(p, far);
    for (int j = 0; j < work->nodeCount; ++j) {
        // The pivot stays as it is; it has no direction from itself that could be turned.
        if (j == r) continue;
        Point3D q;
        getBlockModelNode(work, q, j);
        turnAbout(p, delta, q);
        setBlockModelNode(work, q, j);
    }
    for (int k = 0; k < work->lineCount; ++k) {
        BlockModelLine l;
        getBlockModelPart(work, l, k);
        // Line ends that lie on the pivot, within 1e-8, are kept for the same reason, so they stay
        // joined to it exactly.
        if (std::hypot(l.start.x - p.x, l.start.y - p.y) > 1e-8) turnAbout(p, delta, l.start);
        if (std::hypot(l.end.x - p.x, l.end.y - p.y) > 1e-8) turnAbout(p, delta, l.end);
        setBlockModelPart(work, l, k);
    }
    return 1;
}
