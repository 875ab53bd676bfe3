// The contour line record (kind 28), its pieces and their break vertices, and
// the helpers that reset, fill, read and measure them.
//
// A ContourLine owns a growable array of ContourPiece spans; each piece owns a
// growable array of 32-byte break vertices that mark where the drawn line is
// interrupted (by labels and site features).  Every access to an array's data
// is bracketed by a lock, and storage is resized only while it is unlocked.
#pragma once

#include <cstdint>

#include "records/item_records.h"
#include "platform/containers.h"

// 32 bytes, stored unchanged in the document file.
struct ContourVertex {
    double t = 0.0;               // position on the piece: 0 start, 1 end
    std::uint8_t flags = 0;       // bits 2, 4, 8, 16 set one by one; bit 1 = all four
    std::uint8_t bytes9[7] = {};  // owned by the contour code
    std::int32_t kind = 0;        // kind of the item that caused the break
    std::uint8_t bytes20[12] = {};
};
static_assert(sizeof(ContourVertex) == 32);

// Flag bits of a break vertex.
namespace ContourVertexFlag {
constexpr std::uint8_t AllSet = 1;  // kept equal to "2, 4, 8 and 16 all set"
constexpr std::uint8_t Bit2 = 2;
constexpr std::uint8_t Bit4 = 4;
constexpr std::uint8_t Bit8 = 8;
constexpr std::uint8_t Bit16 = 16;

// The flags with bit 1 made equal to "2, 4, 8 and 16 all set".
constexpr std::uint8_t withAllSetBit(std::uint8_t flags) {
    constexpr std::uint8_t four = Bit2 | Bit4 | Bit8 | Bit16;
    return static_cast<std::uint8_t>((flags & four) == four ? flags | AllSet : flags & ~AllSet);
}
}  // namespace ContourVertexFlag

// One span of a contour line (112 bytes in the file): a straight segment
// start-end, or a cubic Hermite span with the two derivative vectors.
struct ContourPiece {
    Point2D start{};
    Point2D startTangent{};
    Point2D end{};
    Point2D endTangent{};
    std::uint8_t reserved[16] = {};  // owned by the contour code
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
    std::int32_t vertexCount = 0;
    DDynArray<ContourVertex> vertices;  // growth step = vertices.delta()
    std::uint32_t tail = 0;             // owned by the contour code
};

// Kind 28 (136 bytes in the file).
struct ContourLine {
    ItemHeader header;
    PropertyBlock props;
    std::uint8_t smooth = 0;  // 1: pieces are cubic Hermite spans
    double level = 0.0;
    double box[4] = {1e101, 1e101, -1e101, -1e101};  // min x, min y, max x, max y
    std::int32_t pieceCount = 0;
    DDynArray<ContourPiece> pieces;

    ContourLine() { header.kind = Kind::ContourLine; }
};

// ------------------------------------------------------------------ break vertices

// Zeroes the geometry, vertexCount 0, vertex storage for exactly one vertex;
// the growth step is kept (at most 100,000).
void resetContourPiece(ContourPiece* piece);
// vertexCount 0 and the storage shrunk to one vertex.
void clearContourPieceVertices(ContourPiece* piece);
// vertexCount 0, storage released, capacity 0.
void freeContourPieceVertices(ContourPiece* piece);
void contourPieceVertexCount(const ContourPiece* piece, std::int32_t& out);
// Writes vertex i, growing the list to i + 1 vertices (storage rounded up to
// the growth step, at most 1,000,000) when i is at or beyond the count.
// Returns false (nothing written) for a negative index, an index past the
// limit, or storage that is locked or cannot grow.
bool setContourPieceVertex(ContourPiece* piece, int i, const ContourVertex& vertex);
// Inserts the vertex at position i (appends when i is at or beyond the count).
bool insertContourPieceVertex(ContourPiece* piece, const ContourVertex& vertex, int i);
// Removes vertex i; false when i is outside 0 to vertexCount - 1.
bool removeContourPieceVertex(ContourPiece* piece, int i);
// Reads vertex i; false (output untouched) outside 0 to vertexCount - 1.
bool getContourPieceVertex(const ContourPiece* piece, int i, ContourVertex& out);
// Sets (on non-zero) or clears bit 2, 4, 8 or 16 of vertex i, then makes bit 1
// equal to "all four set"; other bit values only recompute bit 1.  Ignored
// outside 0 to vertexCount - 1.
void setContourVertexFlag(ContourPiece* piece, int i, int on, int bit);

// ------------------------------------------------------------------ pieces of a record

// smooth 0, empty box, pieceCount 0 and storage for one fresh piece.
void initContourLine(ContourLine* line);
// Constructs pieces from..to-1 of raw (uninitialised) storage as fresh pieces.
void constructContourPieces(ContourPiece* array, int from, int to);
// pieceCount 0; every piece destroyed; storage resized to zero pieces.
void clearContourPieces(ContourLine* line);
// pieceCount 0, every piece destroyed, storage released, lock count and
// capacity 0.
void freeContourLine(ContourLine* line);
void setContourBox(ContourLine* line, double minX, double minY, double maxX, double maxY);
void setContourSmoothFlag(ContourLine* line, std::uint8_t smooth);
void setContourLevel(ContourLine* line, double level);
void contourPieceCount(const ContourLine* line, std::int32_t& out);
// Stores a copy of `piece` (scalars and break vertices) as piece i, growing
// the piece list to i + 1 when needed.  False for a negative index or
// storage that is locked or cannot grow.
bool setContourPiece(ContourLine* line, int i, const ContourPiece& piece);
// Makes room for pieces 0..count-1 at once, as a writer that knows the count
// beforehand may: storage that must grow is sized to `count` pieces (rounded
// up to the growth step), storage already large enough is kept.  False for a
// negative count or storage that is locked or cannot grow.
bool reserveContourPieces(ContourLine* line, int count);
// Makes room for pieces 0..count-1, counts them as setContourPiece would and
// locks the storage for writing them; null (nothing changed) for a count
// outside 1 to 1,000,000 or when storage that must grow is locked or cannot
// grow.  The caller unlocks.
ContourPiece* lockContourPieces(ContourLine* line, int count);
// Copies the scalars and break vertices of `src` into `dst`; false (dst
// untouched) when dst's vertex storage is locked or cannot grow.
bool copyPieceWithVertices(ContourPiece* dst, const ContourPiece& src);
// Stores pieces count-1 down to 0 with the storage locked once: piece i
// becomes a copy of `model`, into which place(i, piece) then writes.  A piece
// whose vertices cannot be copied is left as it was.  False when the storage
// cannot take the pieces (nothing is stored) or a piece was left.
template <class Place>
bool setContourPieces(ContourLine* line, int count, const ContourPiece& model, Place place) {
    ContourPiece* pieces = lockContourPieces(line, count);
    if (!pieces) return false;
    bool ok = true;
    for (int i = count - 1; i >= 0; --i) {
        if (copyPieceWithVertices(pieces + i, model))
            place(i, pieces[i]);
        else
            ok = false;
    }
    line->pieces.unlock();
    return ok;
}
// Copies piece i (scalars and break vertices) into `out`; past the end `out`
// gets zero geometry and no vertices.
void getContourPiece(const ContourLine* line, int i, ContourPiece& out);
// Recomputes and stores the box of all pieces (smooth records bound every
// Hermite span by sampling at a step of 0.05, straight records use the piece
// ends); true when the box is wider or taller than 1e-8.
bool contourBoundingBox(ContourLine* line);
// Point at parameter t of a piece (straight or smooth); nothing is written
// when t lies outside 0 to 1.
void contourPiecePointAt(std::uint8_t smooth, const ContourPiece& piece, double t, Point2D& out);

// Copies the scalar fields of a piece (geometry, reserved bytes, the two
// words, the tail and the vertex count), not its vertices.
void copyContourPieceFields(ContourPiece* dst, const ContourPiece& src);
