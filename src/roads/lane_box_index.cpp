#include "roads/lane_box_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "database/document_record.h"
#include "roads/crossing_records.h"
#include "roads/lane_records.h"

namespace {

// Lanes run for tens of metres: a cell of 32 m holds a few of them, and a
// lane's box covers a few cells.
constexpr double kCellSize = 32.0;
// A box over more cells than this (a very long lane, or coordinates far
// out) is kept in a list of its own that every query reads.
constexpr std::int64_t kMaxCellsPerBox = 256;
// A query over more cells than this reads the slots one by one instead.
constexpr std::int64_t kMaxCellsPerQuery = 4096;
constexpr double kCellLimit = 1e12;

using Box = std::array<double, 4>;

bool boxesMeet(const Box& a, const double b[4]) {
    return a[0] <= b[2] + kTolerance && b[0] <= a[2] + kTolerance && a[1] <= b[3] + kTolerance &&
           b[1] <= a[3] + kTolerance;
}

// The cells a box covers, widened by the tolerance; false when the box is
// not a box or lies too far out for cells.
struct CellRange {
    std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    std::int64_t size() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};

bool cellRange(const double b[4], CellRange& r) {
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(b[k]) || std::fabs(b[k]) > kCellLimit) return false;
    if (b[0] > b[2] || b[1] > b[3]) return false;
    r.x0 = static_cast<std::int64_t>(std::floor((b[0] - 2 * kTolerance) / kCellSize));
    r.y0 = static_cast<std::int64_t>(std::floor((b[1] - 2 * kTolerance) / kCellSize));
    r.x1 = static_cast<std::int64_t>(std::floor((b[2] + 2 * kTolerance) / kCellSize));
    r.y1 = static_cast<std::int64_t>(std::floor((b[3] + 2 * kTolerance) / kCellSize));
    return true;
}

std::uint64_t cellKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(y));
}

// The index of one table of lanes or crossings (Record: DBLane or
// DBCrossing, both with their header and plan bounds).
template <class Record>
class BoxGrid {
public:
    // True when the grid was built for this table and its slots are still
    // the table's slots.
    bool followsTable(const KeyedRecordTable& table) const {
        return built_ && storage_ == table.storage && static_cast<std::int32_t>(boxes_.size()) <= table.count;
    }

    void build(const KeyedRecordTable& table) {
        cells_.clear();
        wide_.clear();
        boxes_.clear();
        storage_ = table.storage;
        built_ = true;
        catchUp(table);
    }

    // Indexes the slots the table gained without a word.
    void catchUp(const KeyedRecordTable& table) {
        for (std::int32_t s = static_cast<std::int32_t>(boxes_.size()); s < table.count; ++s) store(table, s);
    }

    void store(const KeyedRecordTable& table, std::int32_t slot) {
        if (slot < 0 || slot >= table.count) return;
        // Slots before it that were never told of come first.
        while (static_cast<std::int32_t>(boxes_.size()) < slot)
            store(table, static_cast<std::int32_t>(boxes_.size()));
        if (slot < static_cast<std::int32_t>(boxes_.size()))
            unplace(slot);
        else
            boxes_.push_back(Box{1.0, 1.0, -1.0, -1.0});
        const Record* record = keyedTableRecord<Record>(table, slot);
        if (!record) return;
        Box& box = boxes_[static_cast<std::size_t>(slot)];
        std::copy(record->bounds, record->bounds + 4, box.begin());
        place(slot);
    }

    void query(const KeyedRecordTable& table, const double b[4], std::vector<std::int32_t>& out) {
        out.clear();
        CellRange r;
        const bool cells = cellRange(b, r) && r.size() <= kMaxCellsPerQuery;
        if (!cells) {
            for (std::int32_t s = 0; s < static_cast<std::int32_t>(boxes_.size()); ++s) offer(table, s, b, out);
        } else {
            for (std::int64_t x = r.x0; x <= r.x1; ++x)
                for (std::int64_t y = r.y0; y <= r.y1; ++y) {
                    const auto it = cells_.find(cellKey(x, y));
                    if (it == cells_.end()) continue;
                    for (const std::int32_t s : it->second) offer(table, s, b, out);
                }
            for (const std::int32_t s : wide_) offer(table, s, b, out);
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
        }
    }

private:
    void offer(const KeyedRecordTable& table, std::int32_t s, const double b[4],
               std::vector<std::int32_t>& out) {
        if (!boxesMeet(boxes_[static_cast<std::size_t>(s)], b)) return;
        const Record* record = keyedTableRecord<Record>(table, s);
        if (record && record->header.state > 0) out.push_back(s);
    }

    // The cells of a slot's box, or the wide list.
    template <class F>
    void forCells(std::int32_t slot, F&& f) {
        CellRange r;
        if (!cellRange(boxes_[static_cast<std::size_t>(slot)].data(), r)) return;
        if (r.size() > kMaxCellsPerBox) {
            f(wide_);
            return;
        }
        for (std::int64_t x = r.x0; x <= r.x1; ++x)
            for (std::int64_t y = r.y0; y <= r.y1; ++y) f(cells_[cellKey(x, y)]);
    }

    void place(std::int32_t slot) {
        forCells(slot, [slot](std::vector<std::int32_t>& list) { list.push_back(slot); });
    }
    void unplace(std::int32_t slot) {
        forCells(slot, [slot](std::vector<std::int32_t>& list) {
            const auto it = std::find(list.begin(), list.end(), slot);
            if (it != list.end()) list.erase(it);
        });
    }

    bool built_ = false;
    Handle storage_ = nullptr;
    std::vector<Box> boxes_;
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> cells_;
    std::vector<std::int32_t> wide_;
};

template <class Record>
std::unordered_map<const KeyedRecordTable*, BoxGrid<Record>>& grids() {
    static std::unordered_map<const KeyedRecordTable*, BoxGrid<Record>> all;
    return all;
}

template <class Record>
void noteStored(const KeyedRecordTable* table, std::int32_t slot) {
    if (!table) return;
    auto& all = grids<Record>();
    const auto it = all.find(table);
    if (it == all.end()) return;
    // A grid that no longer follows the table is built again when asked.
    if (!it->second.followsTable(*table)) {
        all.erase(it);
        return;
    }
    it->second.store(*table, slot);
}

template <class Record>
void recordsNear(const KeyedRecordTable& table, const double box[4], std::vector<std::int32_t>& slots) {
    slots.clear();
    if (!table.storage) return;
    BoxGrid<Record>& grid = grids<Record>()[&table];
    if (!grid.followsTable(table))
        grid.build(table);
    else
        grid.catchUp(table);
    grid.query(table, box, slots);
}

}  // namespace

void noteLaneStored(const KeyedRecordTable* table, std::int32_t slot) { noteStored<DBLane>(table, slot); }

void forgetLaneBoxes(const KeyedRecordTable* table) { grids<DBLane>().erase(table); }

void lanesNear(const double box[4], std::vector<std::int32_t>& slots) {
    slots.clear();
    if (currentDocument) recordsNear<DBLane>(currentDocument->lanes, box, slots);
}

void noteCrossingStored(const KeyedRecordTable* table, std::int32_t slot) {
    noteStored<DBCrossing>(table, slot);
}

void forgetCrossingBoxes(const KeyedRecordTable* table) { grids<DBCrossing>().erase(table); }

void crossingsNear(const double box[4], std::vector<std::int32_t>& slots) {
    slots.clear();
    if (currentDocument) recordsNear<DBCrossing>(currentDocument->crossings, box, slots);
}
