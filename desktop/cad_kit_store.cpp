// The kit's compact entity store.
#include <algorithm>
#include <bit>

#include "desktop/cad_kit_internal.h"

namespace desktop::cad {

namespace {

// The fixed values of EntityData by slot: 0-20 the points (x, y, z each),
// 21-30 real, 31-32 angle, 33 elevation, 34 thickness, 35-37 the extrusion,
// then 38-47 flag and 48 count, which are kept as numbers too (every int is
// exact in a double).
constexpr int kDoubleSlots = 38;
constexpr int kSlots = kDoubleSlots + 11;
// Each slot gets one bit in a record's 64-bit present mask, so the slots may not outnumber its
// bits; 38 + 11 = 49 leaves 15 spare.
static_assert(kSlots <= 64);

// Takes k below kDoubleSlots. Slot 7, for example, is point 7 / 3 = 2 with remainder 1, so
// point[2].y.
double* doubleSlot(EntityData& d, int k) {
    if (k < 21) {
        Vec3& p = d.point[k / 3];
        return k % 3 == 0 ? &p.x : k % 3 == 1 ? &p.y : &p.z;
    }
    if (k < 31) return &d.real[k - 21];
    if (k < 33) return &d.angle[k - 31];
    if (k == 33) return &d.elevation;
    if (k == 34) return &d.thickness;
    return k == 35 ? &d.extrusion.x : k == 36 ? &d.extrusion.y : &d.extrusion.z;
}

// Takes k from kDoubleSlots up: 38 gives flag[0], 47 gives flag[9] and 48 gives count.
int* intSlot(EntityData& d, int k) { return k < kDoubleSlots + 10 ? &d.flag[k - kDoubleSlots] : &d.count; }

// The slots as byte offsets in an EntityData, and their values in a new one,
// worked out once.
struct SlotTable {
    std::ptrdiff_t offset[kSlots];
    double none[kSlots];
    // Measures a default-built EntityData, so the defaults follow the type's own initialisers and
    // needn't be repeated here.
    SlotTable() {
        EntityData d;
        auto* base = reinterpret_cast<char*>(&d);
        for (int k = 0; k < kSlots; ++k) {
            char* at = k < kDoubleSlots ? reinterpret_cast<char*>(doubleSlot(d, k))
                                        : reinterpret_cast<char*>(intSlot(d, k));
            offset[k] = at - base;
            none[k] = k < kDoubleSlots ? *doubleSlot(d, k) : static_cast<double>(*intSlot(d, k));
        }
    }
};

const SlotTable& slots() {
    static const SlotTable kSlotTable;
    return kSlotTable;
}

// The value of slot k of the data, as kept.
double slotValue(const EntityData& d, const SlotTable& t, int k) {
    const char* at = reinterpret_cast<const char*>(&d) + t.offset[k];
    return k < kDoubleSlots ? *reinterpret_cast<const double*>(at)
                            : static_cast<double>(*reinterpret_cast<const int*>(at));
}

// The cast back to int is exact, since an int slot's value was itself widened from an int.
void setSlot(EntityData& d, const SlotTable& t, int k, double v) {
    char* at = reinterpret_cast<char*>(&d) + t.offset[k];
    if (k < kDoubleSlots)
        *reinterpret_cast<double*>(at) = v;
    else
        *reinterpret_cast<int*>(at) = static_cast<int>(v);
}

// Slots compare by their bits, so that -0 and a NaN are kept as they are.
bool sameValue(double a, double b) {
    // With ==, a -0 would match a default of 0 and be dropped, and a NaN would never match even
    // itself.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

// Hands out n doubles in one unbroken run, uninitialised, so the caller must fill them.
double* EntityStore::valueRoom(std::size_t n) {
    if (n == 0) return valueNext_;
    if (n > kValueChunk) {
        // The chunk being filled stays where it is and goes on being filled.
        valueChunks_.push_back(std::make_unique_for_overwrite<double[]>(n));
        return valueChunks_.back().get();
    }
    // A run can't span two chunks, so what is left of the old one is given up. The new size
    // doubles up to kValueChunk and still holds n, which is no larger than that here.
    if (valueLeft_ < n) {
        // Chunks never move: the records point into them.
        valueChunkSize_ = std::min(kValueChunk, std::max({n, kFirstValues, 2 * valueChunkSize_}));
        valueChunks_.push_back(std::make_unique_for_overwrite<double[]>(valueChunkSize_));
        valueNext_ = valueChunks_.back().get();
        valueLeft_ = valueChunkSize_;
    }
    double* at = valueNext_;
    valueNext_ += n;
    valueLeft_ -= n;
    return at;
}

// Makes sure the last chunk has a place for record count_. The first chunk starts small and is
// regrown by copying; later ones are full size from the start, so a record's place follows from
// dividing its index by kRecordChunk.
void EntityStore::recordRoom() {
    if (count_ >= kRecordChunk) {
        if (count_ % kRecordChunk == 0) recordChunks_.push_back(std::make_unique<Record[]>(kRecordChunk));
        return;
    }
    if (count_ < firstRoom_) return;
    const std::size_t room = std::min(kRecordChunk, std::max(kFirstRecords, 2 * firstRoom_));
    auto first = std::make_unique<Record[]>(room);
    if (!recordChunks_.empty()) {
        // The copied records' value pointers stay good because the value chunks don't move, but a
        // reference to a record in the old array does not.
        std::copy(recordChunks_[0].get(), recordChunks_[0].get() + count_, first.get());
        recordChunks_[0] = std::move(first);
    } else {
        recordChunks_.push_back(std::move(first));
    }
    firstRoom_ = room;
}

void EntityStore::push_back(const Entity& e) {
    recordRoom();
    // Must come after recordRoom(), which may add or replace the last chunk.
    Record& r = recordChunks_.back()[count_ % kRecordChunk];
    r.header = e.header;
    const SlotTable& t = slots();
    double kept[kSlots];
    std::size_t n = 0;
    for (int k = 0; k < kSlots; ++k) {
        const double v = slotValue(e.data, t, k);
        // A slot at its default costs no storage: its bit stays clear and get() refills it from
        // the table.
        if (sameValue(v, t.none[k])) continue;
        r.present |= std::uint64_t{1} << k;
        kept[n++] = v;
    }
    const std::vector<double>& numbers = e.data.numbers;
    double* values = valueRoom(n + numbers.size());
    std::copy(kept, kept + n, values);
    std::copy(numbers.begin(), numbers.end(), values + n);
    r.values = values;
    r.numberCount = numbers.size();
    r.lwBulges = e.data.lwBulges;
    r.lwWidths = e.data.lwWidths;
    const EntityData& d = e.data;
    // Any field that Extra holds has to be tested here, or an entity with only that field set
    // would lose it.
    if (!d.text.empty() || !d.name.empty() || d.block != 0 || d.dimStyle != 0 || !d.texts.empty()) {
        extras_.push_back({d.text, d.name, d.block, d.dimStyle, d.texts});
        // Taken after the push, so this is the index plus one, and 0 is left to mean no extra.
        r.extra = extras_.size();
    }
    ++count_;
}

// Rebuilds entity i over whatever the caller's objects held, so one EntityData can be reused from
// call to call.
void EntityStore::get(std::size_t i, EntityHeader& header, EntityData& data) const {
    const Record& r = record(i);
    header = r.header;
    const SlotTable& t = slots();
    for (int k = 0; k < kSlots; ++k) setSlot(data, t, k, t.none[k]);
    const double* v = r.values;
    // Visits the set bits from lowest to highest, the order push_back() stored them in. With slots
    // 3 and 33 present, v[0] goes to slot 3 and v[1] to slot 33, leaving v at the first of the
    // numbers.
    for (std::uint64_t bits = r.present; bits != 0; bits &= bits - 1)
        setSlot(data, t, std::countr_zero(bits), *v++);
    data.numbers.assign(v, v + r.numberCount);
    data.lwBulges = r.lwBulges;
    data.lwWidths = r.lwWidths;
    if (r.extra == 0) {
        data.text.clear();
        data.name.clear();
        data.block = data.dimStyle = 0;
        data.texts.clear();
        return;
    }
    const Extra& x = extras_[r.extra - 1];
    data.text = x.text;
    data.name = x.name;
    data.block = x.block;
    data.dimStyle = x.dimStyle;
    data.texts = x.texts;
}

const std::string& EntityStore::name(std::size_t i) const {
    // Returning a reference needs a string that outlives the call, even for a record with no
    // extra.
    static const std::string kNone;
    const Record& r = record(i);
    return r.extra == 0 ? kNone : extras_[r.extra - 1].name;
}

void EntityStore::setBlock(std::size_t i, KitHandle block) {
    Record& r = record(i);
    if (r.extra == 0) {
        // Without an extra the block already reads as 0, so none is made just to hold that.
        if (block == 0) return;
        extras_.emplace_back();
        r.extra = extras_.size();
    }
    extras_[r.extra - 1].block = block;
}

}  // namespace desktop::cad
