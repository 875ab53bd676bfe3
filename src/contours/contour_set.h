// The document's calculated contours: a ContourSet of ContourLevel records,
// one per elevation, each holding the smoothed ContourLine records found at
// that elevation.  The lines are not items of the drawing: the visible
// contour items are built from the set.  Also the finder's raw polyline
// buffers that the smoothing reads, and the contour interval.
//
// Ownership is deep throughout: a set owns its levels, a level its lines, a
// line its pieces.  Storage is sized exactly (capacity max(1, count) after
// any append) and is never resized while locked.
#pragma once

#include <cstdint>

#include "records/contour_line.h"
#include "platform/containers.h"
#include "platform/memory.h"

// Plain storage of contour lines: its capacity is its size, it has no
// growth step.
class ContourLineArray : public DArray<ContourLine> {
public:
    // Changes the capacity to n keeping the first min(n, capacity) lines;
    // surplus lines are destroyed, new slots hold fresh lines.  False (and
    // nothing changes) while locked, for n outside 0 .. 1,000,000 or when
    // memory is lacking.
    bool resizeKeeping(std::int32_t n);
};

struct ContourLevel {
    std::int32_t lineCount = 0;  // lines in use; -1 marks an invalidated level
    ContourLineArray lines;
    double z = 0.0;

    ContourLevel() = default;
    ~ContourLevel() { clearLines(); }
    ContourLevel(const ContourLevel&) = delete;
    ContourLevel& operator=(const ContourLevel&) = delete;

    // lineCount 0 and z 0; the storage stays.
    void resetFields();
    // Destroys every line and frees the storage; lineCount and z stay.
    void clearLines();
    // lineCount 0 and storage for exactly one fresh line.
    void resetToOneLine();
    // Destroys every line, frees the storage, lineCount -1.
    void invalidate();
    // Every line destroyed, storage for exactly one fresh line (a single
    // stored line is emptied in place), lineCount 0; z stays.
    void resetLinesToOne();
    std::int32_t getLineCount() const { return lineCount; }
    // Appends a deep copy by the contour-record assignment; false (nothing
    // written) when the storage cannot grow or the level is invalidated.
    bool appendLine(const ContourLine& line);
    // The same with the general item-record copy.
    bool appendItemCopy(const ContourLine& line);
    // Appends the line without copying it: its storage moves into the level
    // and `line` is left a fresh, empty line.  False (nothing moved) when the
    // storage cannot grow or the level is invalidated.
    bool appendLineMoved(ContourLine& line);
    void setZ(double value) { z = value; }

    // Line i in use, or null.
    const ContourLine* line(std::int32_t i) const {
        return i >= 0 && i < lineCount ? lines.elementAt(i) : nullptr;
    }

private:
    template <class Copy>
    bool appendWith(const ContourLine& line, Copy copy);
};

// Plain storage of contour levels; destroying a range empties each level.
class ContourLevelArray : public DArray<ContourLevel> {
public:
    void destroyRange(std::int32_t from, std::int32_t to) override;
    // As ContourLineArray::resizeKeeping, for levels.
    bool resizeKeeping(std::int32_t n);
};

struct ContourSet {
    std::int32_t levelCount = 0;  // levels in use; -1 after release()
    ContourLevelArray levels;

    ContourSet() { init(); }
    ~ContourSet() { release(); }
    ContourSet(const ContourSet&) = delete;
    ContourSet& operator=(const ContourSet&) = delete;

    // An empty set with storage for one empty level.
    void init();
    // The same state from any state.
    void clear();
    // Destroys every level and frees the storage; levelCount -1.
    void release();
    // Appends a deep copy of the level; false (nothing written) when the
    // storage cannot grow.
    bool appendLevel(const ContourLevel& level);
    // Resets `out` to one empty line, then copies z and every line of level
    // `index` into it; an index out of range leaves it empty with its old z.
    void getLevel(int index, ContourLevel& out) const;
    // Exchanges the levels of the two sets; nothing is copied.
    void swapContents(ContourSet& other);
    // Moves every line of every level by (dx, dy): boxes and piece ends; the
    // tangents are relative and stay.
    void shift(double dx, double dy);

    const ContourLevel* level(int i) const { return i >= 0 && i < levelCount ? levels.elementAt(i) : nullptr; }
};

// The contour finder's output: all traced polylines one after the other.
// Polyline k covers the points from |ends[k-1]| + 1 (0 for k = 0) to
// |ends[k]|; a negative end marks a closed line traced from the grid's
// interior.  levels[k] is its elevation, ascending.
struct ContourFinderBuffers {
    std::int32_t pointCount = 0;
    Handle points = nullptr;  // Point2D
    std::int32_t polylineCount = 0;
    Handle ends = nullptr;    // int32
    Handle levels = nullptr;  // double

    ContourFinderBuffers() = default;
    ~ContourFinderBuffers() { release(); }
    ContourFinderBuffers(const ContourFinderBuffers&) = delete;
    ContourFinderBuffers& operator=(const ContourFinderBuffers&) = delete;

    // Both counts 0, the Handles disposed.
    void release();
};

// The pen, font height and face of contour labels placed without a text
// template.  An empty face keeps the face of the text defaults.
struct ContourLabelDefaults {
    std::int32_t colour = 1;
    double fontHeight = 1.0;
    char face[32] = {};
};

struct DocumentSettings;

// The labels placed from now on take the contour label settings a document
// keeps (from its file or, for a new one, from the preferences): the text
// height when it is a positive number, the face as far as the labels hold
// it, and the colour number when it names a pen (1 to 99); a value outside
// those leaves the labels' own.
void takeContourLabelSettings(ContourLabelDefaults& labels, const DocumentSettings& settings);

// The current document's contour interval (world units); 0 without a
// document.
double contourInterval();
