#include "planview/template_reduction.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Picture pixels [first, end) under one device pixel.
struct Span {
    std::int64_t first = 0;
    std::int64_t end = 0;
    bool operator==(const Span&) const = default;
};

// The pixels under device pixel i of n when the picture has pictureCount
// along the axis: the block i of n when the device is smaller, else the
// pixel under the device pixel's centre (the nearest pixel of a stretch).
Span pictureSpan(std::int64_t i, std::int64_t n, std::int64_t pictureCount) {
    if (pictureCount > n) {
        const std::int64_t first = i * pictureCount / n;
        return {first, std::max(first + 1, (i + 1) * pictureCount / n)};
    }
    const std::int64_t nearest = (2 * i + 1) * pictureCount / (2 * n);
    return {nearest, nearest + 1};
}

// Whether any bit of [s.first, s.end) is set in the row.
bool anyInk(const std::uint8_t* row, Span s) {
    const std::int64_t firstByte = s.first >> 3, lastByte = (s.end - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFF >> (s.first & 7));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((s.end - 1) & 7)));
    if (firstByte == lastByte) return (row[firstByte] & head & tail) != 0;
    if (row[firstByte] & head) return true;
    for (std::int64_t b = firstByte + 1; b < lastByte; ++b)
        if (row[b]) return true;
    return (row[lastByte] & tail) != 0;
}

// The columns of the wanted part and the bytes of a picture row they read.
struct ColumnPlan {
    std::vector<Span> spans;
    std::int64_t firstByte = 0;
    std::int64_t endByte = 0;
};

ColumnPlan planColumns(const BilevelPicture& picture, const DevicePart& part) {
    ColumnPlan plan;
    plan.spans.reserve(static_cast<std::size_t>(part.right - part.left));
    for (int x = part.left; x < part.right; ++x)
        plan.spans.push_back(pictureSpan(x, part.width, picture.width));
    plan.firstByte = plan.spans.front().first >> 3;
    plan.endByte = ((plan.spans.back().end - 1) >> 3) + 1;
    return plan;
}

const std::uint8_t* pictureRow(const BilevelPicture& picture, std::int64_t y) {
    return picture.bits + (picture.storedRows - 1 - y) * picture.rowBytes;
}

// The picture rows of the span merged into one: a pixel has ink when it has
// ink in any of them. A single row is used where it lies.
const std::uint8_t* mergedRows(const BilevelPicture& picture, Span rows, const ColumnPlan& columns,
                               std::vector<std::uint8_t>& merged) {
    if (rows.end - rows.first == 1) return pictureRow(picture, rows.first);
    std::uint8_t* m = merged.data();
    std::fill(m + columns.firstByte, m + columns.endByte, std::uint8_t{0});
    for (std::int64_t y = rows.first; y < rows.end; ++y) {
        const std::uint8_t* row = pictureRow(picture, y);
        // Eight bytes at a time: a huge scan's reduction is this loop.
        std::int64_t b = columns.firstByte;
        for (; b + 8 <= columns.endByte; b += 8) {
            std::uint64_t into = 0, from = 0;
            std::memcpy(&into, m + b, 8);
            std::memcpy(&from, row + b, 8);
            into |= from;
            std::memcpy(m + b, &into, 8);
        }
        for (; b < columns.endByte; ++b) m[b] |= row[b];
    }
    return m;
}

}  // namespace

void reduceBilevelPicture(const BilevelPicture& picture, const DevicePart& part, std::uint8_t* out,
                          std::int64_t outRowBytes) {
    if (!picture.bits || picture.width <= 0 || picture.height <= 0 || part.width <= 0 || part.height <= 0 ||
        part.left >= part.right || part.top >= part.bottom)
        return;
    const ColumnPlan columns = planColumns(picture, part);
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(picture.rowBytes));
    const std::int64_t outHeight = part.bottom - part.top;
    Span previous{-1, -1};
    const std::uint8_t* previousOut = nullptr;
    for (std::int64_t y = part.top; y < part.bottom; ++y) {
        std::uint8_t* outRow = out + (outHeight - 1 - (y - part.top)) * outRowBytes;
        const Span rows = pictureSpan(y, part.height, picture.height);
        // An enlarged picture repeats its rows: the row is made once.
        if (rows == previous) {
            std::memcpy(outRow, previousOut, static_cast<std::size_t>(outRowBytes));
            continue;
        }
        const std::uint8_t* line = mergedRows(picture, rows, columns, merged);
        std::memset(outRow, 0, static_cast<std::size_t>(outRowBytes));
        for (std::size_t x = 0; x < columns.spans.size(); ++x)
            if (anyInk(line, columns.spans[x])) outRow[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        previous = rows;
        previousOut = outRow;
    }
}
