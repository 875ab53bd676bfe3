/*
 * Stores calculated contours as levels of lines in exactly sized arrays and copies, moves, swaps
 * and shifts them. An append grows its array by one slot through resizePlainArray, fills the slot
 * under a lock and raises the count last, so a refused growth leaves the count as it was. Count
 * and capacity are separate: an empty set or level normally keeps one fresh slot with count 0,
 * while -1 marks one whose storage was given up. The remaining functions free the finder's buffers
 * and read label settings and the interval from document settings.
 */
#include "contours/contour_set.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "database/contour_line_ops.h"
#include "database/document_record.h"
#include "database/record_copies.h"

namespace {

// Resizes a plain array to exactly n elements keeping the leading ones.  The
// elements are trivially relocatable, so the block may move.
template <class T>
bool resizePlainArray(DArray<T>& a, std::int32_t n) {
    if (n < 0 || n > kMaxArrayElements || a._data.lockCount != 0) return false;
    const std::int32_t old = a._data.data ? a._limit : 0;
    if (n == old && (a._data.data || n == 0)) return true;
    if (n == 0) {
        a.release();
        return true;
    }
    // The product is formed in 64 bits: a million elements of more than 2147 bytes would pass the
    // 32-bit range.
    const std::int64_t bytes = static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(T));
    T* data = static_cast<T*>(a._data.data);
    if (n < old) {
        // The surplus elements are destroyed while the block still holds them; going from 5 to 3
        // ends elements 3 and 4.
        container_detail::destroyElements(data, n, old);
        // A failed shrink keeps the larger block; its tail is rebuilt.
        if (!a._data.resize(bytes)) {
            container_detail::constructRange(data, n, old);
            return false;
        }
    } else {
        if (!a._data.allocateOrResize(bytes)) return false;
        // The data pointer is read again because the block may have moved; only slots old to n - 1
        // are constructed.
        container_detail::constructRange(static_cast<T*>(a._data.data), old, n);
    }
    a._limit = n;
    return true;
}

}  // namespace

bool ContourLineArray::resizeKeeping(std::int32_t n) { return resizePlainArray(*this, n); }

bool ContourLevelArray::resizeKeeping(std::int32_t n) { return resizePlainArray(*this, n); }

void ContourLevelArray::destroyRange(std::int32_t from, std::int32_t to) {
    if (!_data.data || _limit < 1) return;
    if (from < 0) from = 0;
    if (to > _limit) to = _limit;
    for (std::int32_t i = from; i < to; ++i) elementAt(i)->clearLines();
}

// ------------------------------------------------------------------ ContourLevel

void ContourLevel::resetFields() {
    lineCount = 0;
    z = 0.0;
}

void ContourLevel::clearLines() { lines.release(); }

void ContourLevel::resetToOneLine() {
    lineCount = 0;
    lines.release();
    lines.setLimit(1, 0);
}

void ContourLevel::invalidate() {
    lines.release();
    lineCount = -1;
}

void ContourLevel::resetLinesToOne() {
    // The slot can be reused only when it is the single one and unlocked; otherwise the storage is
    // built again.
    if (lines._limit == 1 && lines._data.data && lines._data.lockCount == 0) {
        ContourLine* only = lines.elementAt(0);
        only->~ContourLine();
        new (only) ContourLine();
    } else {
        lines.release();
        lines.setLimit(1, 0);
    }
    lineCount = 0;
}

// Shared path of the three appends; copy fills the new slot. With lineCount 2 the storage becomes
// 3 slots, slot 2 is filled and lineCount turns 3. The line must not be an element of this level,
// since the resize may move the block before copy reads it.
template <class Copy>
bool ContourLevel::appendWith(const ContourLine& line, Copy copy) {
    const std::int32_t n = lineCount;
    if (n < 0 || n + 1 > kMaxArrayElements) return false;
    if (!lines.resizeKeeping(n + 1)) return false;
    lines.lock();
    copy(lines.elementAt(n), line);
    lines.unlock();
    lineCount = n + 1;
    return true;
}

bool ContourLevel::appendLine(const ContourLine& line) {
    return appendWith(line, [](ContourLine* dst, const ContourLine& src) { assignContourLine(dst, src); });
}

bool ContourLevel::appendLineMoved(ContourLine& line) {
    return appendWith(line, [&line](ContourLine* dst, const ContourLine&) {
        // Records are relocatable: the slot's fresh line gives way to a byte
        // move of the source, which is then made anew.
        dst->~ContourLine();
        std::memcpy(static_cast<void*>(dst), static_cast<const void*>(&line), sizeof(ContourLine));
        // The source gets no destructor call: its pieces now belong to the slot, and destroying it
        // would free them under the new owner.
        new (&line) ContourLine();
    });
}

bool ContourLevel::appendItemCopy(const ContourLine& line) {
    return appendWith(line, [](ContourLine* dst, const ContourLine& src) {
        copyItemRecord(&dst->header, &src.header);
    });
}

// ------------------------------------------------------------------ ContourSet

void ContourSet::init() {
    levels.release();
    levels.setLimit(1, 0);
    levelCount = 0;
}

void ContourSet::clear() {
    if (levels._limit == 1 && levels._data.data && levels._data.lockCount == 0) {
        ContourLevel* only = levels.elementAt(0);
        only->clearLines();
        only->resetFields();
        levelCount = 0;
        return;
    }
    init();
}

void ContourSet::release() {
    levels.release();
    levelCount = -1;
}

bool ContourSet::appendLevel(const ContourLevel& source) {
    // A released set counts as empty and can be filled again, whereas appendWith refuses an
    // invalidated level.
    const std::int32_t n = levelCount < 0 ? 0 : levelCount;
    if (n + 1 > kMaxArrayElements) return false;
    if (!levels.resizeKeeping(n + 1)) return false;
    // The lock holds the levels array in place so that slot stays valid; the slot's own lines
    // array is separate and can still grow. The source must not be a level of this set, as the
    // resize above may have moved it.
    levels.lock();
    ContourLevel* slot = levels.elementAt(n);
    slot->resetToOneLine();
    slot->setZ(source.z);
    for (std::int32_t i = 0; i < source.lineCount; ++i) {
        if (const ContourLine* line = source.line(i)) slot->appendItemCopy(*line);
    }
    levels.unlock();
    levelCount = n + 1;
    return true;
}

void ContourSet::getLevel(int index, ContourLevel& out) const {
    out.resetLinesToOne();
    const ContourLevel* source = level(index);
    if (!source) return;
    out.setZ(source->z);
    for (std::int32_t i = 0; i < source->lineCount; ++i) {
        if (const ContourLine* line = source->line(i)) out.appendLine(*line);
    }
}

void ContourSet::swapContents(ContourSet& other) {
    std::swap(levelCount, other.levelCount);
    // Block and limit change hands together, so each limit keeps describing its own block.
    std::swap(levels._data, other.levels._data);
    std::swap(levels._limit, other.levels._limit);
}

void ContourSet::shift(double dx, double dy) {
    if (!levels._data.data || levels._limit < 1) return;
    for (int k = 0; k < levelCount; ++k) {
        ContourLevel* lev = levels.elementAt(k);
        if (!lev) break;
        for (std::int32_t i = 0; i < lev->lineCount; ++i) {
            ContourLine* line = lev->lines.elementAt(i);
            if (!line) break;
            // Entries 0 and 2 of the box are x, 1 and 3 are y: {0, 0, 10, 5} moved by (2, 1)
            // becomes {2, 1, 12, 6}.
            line->box[0] += dx;
            line->box[1] += dy;
            line->box[2] += dx;
            line->box[3] += dy;
            for (std::int32_t p = 0; p < line->pieceCount; ++p) {
                ContourPiece* piece = line->pieces.elementAt(p);
                if (!piece) break;
                piece->start.x += dx;
                piece->start.y += dy;
                piece->end.x += dx;
                piece->end.y += dy;
            }
        }
    }
}

// ------------------------------------------------------------------ finder buffers

void ContourFinderBuffers::release() {
    disposeHandle(points);
    disposeHandle(ends);
    disposeHandle(levels);
    pointCount = 0;
    polylineCount = 0;
}

void takeContourLabelSettings(ContourLabelDefaults& labels, const DocumentSettings& settings) {
    if (settings.contourLabelColour >= 1 && settings.contourLabelColour <= 99)
        labels.colour = settings.contourLabelColour;
    // The finite test is needed beside the sign test, because infinity is also greater than zero.
    if (std::isfinite(settings.contourLabelHeight) && settings.contourLabelHeight > 0.0)
        labels.fontHeight = settings.contourLabelHeight;
    // One byte is kept back for the terminator: the 32-byte face takes at most 31 characters, and
    // the memset supplies the zero behind them.
    const std::size_t n = strnlen(settings.contourLabelFace, sizeof labels.face - 1);
    std::memset(labels.face, 0, sizeof labels.face);
    std::memcpy(labels.face, settings.contourLabelFace, n);
}

double contourInterval() { return currentDocument ? currentDocument->settings.contourStep : 0.0; }
