// The kit's start-up, errors, tables, entity lists and data streams.
#include "desktop/cad_kit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "desktop/cad_kit_internal.h"

namespace desktop::cad {

namespace {

// Holds the kit's process-wide state and the operations on a drawing in memory: header variables,
// tables, entity lists, the stream of variable entity data and number text. A table keeps its
// records in a vector, with two hash maps from upper-case name and from handle to the index, and
// whatever moves records must bring both maps up to date. Handles come from the drawing, and a
// block's handle is also the key of its entity list, so a new block gets an empty list along with
// its record. Walks copy items out and report their end by returning false.
struct KitState {
    bool started = false;
    bool dwgChosen = false;
    KitError error = KitError::None;
    std::string errorText;
};

KitState& kit() {
    static KitState state;
    return state;
}

constexpr struct {
    std::string_view name;  // of a literal: ends with a zero
    int type;
} kEntityNames[] = {
    {"LINE", EntityType::Line},
    {"POINT", EntityType::Point},
    {"CIRCLE", EntityType::Circle},
    {"SHAPE", EntityType::Shape},
    {"ELLIPSE", EntityType::Ellipse},
    {"SPLINE", EntityType::Spline},
    {"TEXT", EntityType::Text},
    {"ARC", EntityType::Arc},
    {"TRACE", EntityType::Trace},
    {"REGION", EntityType::Region},
    {"SOLID", EntityType::Solid},
    {"BLOCK", EntityType::Block},
    {"ENDBLK", EntityType::EndBlock},
    {"INSERT", EntityType::Insert},
    {"ATTDEF", EntityType::AttDef},
    {"ATTRIB", EntityType::Attrib},
    {"SEQEND", EntityType::SeqEnd},
    {"POLYLINE", EntityType::Polyline},
    {"VERTEX", EntityType::Vertex},
    {"3DLINE", EntityType::Line3D},
    {"3DFACE", EntityType::Face3D},
    {"DIMENSION", EntityType::Dimension},
    {"VIEWPORT", EntityType::Viewport},
    {"3DSOLID", EntityType::Solid3D},
    {"RAY", EntityType::Ray},
    {"XLINE", EntityType::XLine},
    {"MTEXT", EntityType::MText},
    {"LEADER", EntityType::Leader},
    {"TOLERANCE", EntityType::Tolerance},
    {"MLINE", EntityType::MLine},
    {"BODY", EntityType::Body},
    {"LWPOLYLINE", EntityType::LwPolyline},
    {"HATCH", EntityType::Hatch},
};

// Tables whose last two records close them (block headers, line types) keep
// new records before those two.
template <class Record>
bool keepsClosingRecords() {
    return std::is_same_v<Record, BlockHeader> || std::is_same_v<Record, LineTypeRecord>;
}

template <class Record>
const Record* recordByHandle(const Table<Record>& table, KitHandle handle) {
    // Handle 0 stands for no record. The index from the map is checked against the vector and the
    // record's own handle, so an outdated entry gives null rather than a wrong record.
    if (handle == 0) return nullptr;
    auto it = table.handles_.find(handle);
    if (it == table.handles_.end() || it->second >= table.records_.size() ||
        table.records_[it->second].handle != handle)
        return nullptr;
    return &table.records_[it->second];
}

}  // namespace

std::string nameKey(const std::string& name) {
    std::string key = name;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 become where char is signed.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

void setKitError(KitError error, const std::string& text) {
    kit().error = error;
    kit().errorText = text;
}

// Returns null so that a failing function can record the error and leave in one statement.
Drawing* failLoad(KitError error, const std::string& text) {
    setKitError(error, text);
    return nullptr;
}

bool startKit() {
    kit().started = true;
    kit().dwgChosen = false;
    setKitError(KitError::None, "");
    return true;
}

// Only the flag drops: the last error stays readable, and drawings stay allocated until
// freeDrawing.
void shutdownKit() { kit().started = false; }

bool kitStarted() { return kit().started; }

KitError lastError() { return kit().error; }

const std::string& lastErrorText() { return kit().errorText; }

void chooseDxf() { kit().dwgChosen = false; }

void chooseDwg() { kit().dwgChosen = true; }

bool dwgReaderChosen() { return kit().dwgChosen; }

// The comparison is case-sensitive. LWPOLYLINE in a drawing that cannot hold it gives 0, the same
// number as an unknown name.
int entityTypeOfName(const std::string& name, bool canHoldLwpolyline) {
    for (const auto& e : kEntityNames)
        if (name == e.name) return e.type == EntityType::LwPolyline && !canHoldLwpolyline ? 0 : e.type;
    return EntityType::Unknown;
}

const char* entityNameOfType(int type) {
    for (const auto& e : kEntityNames)
        if (e.type == type) return e.name.data();
    return "";
}

// Adds only what is missing, so it also suits a drawing that already has records. The name maps
// must match the records on entry, as findByName decides what gets added.
void completeStandardRecords(Drawing& d) {
    KitHandle found = 0;
    if (!d.layers.findByName("0", found)) {
        LayerRecord zero;
        zero.name = "0";
        d.layers.add(&d, zero);
    }
    for (const char* name : {kContinuous, kByLayer, kByBlock}) {
        if (d.lineTypes.findByName(name, found)) continue;
        LineTypeRecord lt;
        lt.name = name;
        // Pushed directly, not through add, which would place the record before the last two. The
        // maps lag behind until the reindex below; the three names differ, so the lookups in this
        // loop are not misled.
        d.lineTypes.records_.push_back(lt);
        d.lineTypes.records_.back().handle = d.newHandle();
    }
    // BYLAYER and BYBLOCK close the line-type table, in this order.
    for (const char* name : {kByLayer, kByBlock}) {
        auto& recs = d.lineTypes.records_;
        auto it = std::find_if(recs.begin(), recs.end(),
                               [&](const LineTypeRecord& r) { return nameKey(r.name) == name; });
        // Moves one record to the end and keeps the order of the others. From BYLAYER, X, BYBLOCK
        // the first pass gives X, BYBLOCK, BYLAYER and the second X, BYLAYER, BYBLOCK. The record
        // is there to be found because the loop above added it if it was missing.
        std::rotate(it, it + 1, recs.end());
    }
    // The rotations changed indexes, so the maps must be rebuilt before the next lookup by name or
    // handle.
    reindex(d.lineTypes);
    if (!d.dimStyles.findByName("STANDARD", found)) {
        DimStyleRecord standard;
        standard.name = "STANDARD";
        d.dimStyles.add(&d, standard);
    }
    if (!d.viewports.findByName("*ACTIVE", found)) {
        ViewportRecord active;
        active.name = "*ACTIVE";
        d.viewports.add(&d, active);
    }
    for (const char* name : {kModelSpace, kPaperSpace}) {
        auto& recs = d.blocks.records_;
        auto it = std::find_if(recs.begin(), recs.end(),
                               [&](const BlockHeader& r) { return nameKey(r.name) == name; });
        if (it == recs.end()) {
            BlockHeader layout;
            layout.name = name;
            layout.handle = d.newHandle();
            recs.push_back(layout);
            // Indexing the map creates the empty entity list; without it entityList would refuse
            // the block.
            d.entities[layout.handle];
        } else {
            // An existing layout block moves to the end and a missing one is appended there, so
            // after both passes model space is next to last and paper space last.
            std::rotate(it, it + 1, recs.end());
        }
    }
    reindex(d.blocks);
}

Drawing* newDrawing() {
    if (!kit().started) return failLoad(KitError::NotStarted, "The drawing kit is not started.");
    auto* d = new Drawing;
    completeStandardRecords(*d);
    KitHandle continuous = 0;
    d->lineTypes.findByName(kContinuous, continuous);
    // Layer "0" was made before the line types had handles, so its line type is filled in here. In
    // a new drawing it is the only layer, hence index 0.
    d->layers.records_[0].lineType = continuous;
    return d;
}

void freeDrawing(Drawing* drawing) { delete drawing; }

const std::string& drawingVersion(const Drawing* drawing) { return drawing->version; }

int lwpolylineType(const Drawing* drawing) {
    // Text comparison orders versions correctly because they share the form AC and four digits:
    // "AC1015" exceeds "AC1009" at the fifth character, while "AC1009" itself gives 0.
    return drawing && drawing->version > "AC1009" ? EntityType::LwPolyline : 0;
}

std::string entityTypeName(const Drawing* drawing, int type) {
    if (type >= EntityType::FirstUnlisted) {
        // The number less FirstUnlisted is the index into the drawing's own names: 1002 gives
        // entry 2. A null drawing or an index past the end gives an empty text.
        const auto index = static_cast<std::size_t>(type - EntityType::FirstUnlisted);
        return drawing && index < drawing->unlistedTypes.size() ? drawing->unlistedTypes[index] : std::string();
    }
    return entityNameOfType(type);
}

// ------------------------------------------------------------------ header

namespace {

// The pointer leads into the vector and is invalid once a variable is added, so the setters take
// back() after their push_back.
HeaderVariable* findVariable(std::vector<HeaderVariable>& vars, const char* name) {
    for (HeaderVariable& v : vars)
        if (v.name == name) return &v;
    return nullptr;
}

}  // namespace

bool headerNumber(const Drawing* drawing, const char* name, double& out) {
    for (const HeaderVariable& v : drawing->header)
        if (v.name == name && v.code != 10 && v.code != 1) {
            out = v.number;
            return true;
        }
    return false;
}

bool headerPoint(const Drawing* drawing, const char* name, Vec3& out) {
    for (const HeaderVariable& v : drawing->header)
        if (v.name == name && v.code == 10) {
            out = v.point;
            return true;
        }
    return false;
}

void setHeaderNumber(Drawing* drawing, const char* name, double value) {
    HeaderVariable* v = findVariable(drawing->header, name);
    if (!v) {
        drawing->header.push_back({name, 40, 0.0, {}, {}});
        v = &drawing->header.back();
    }
    // A variable that already has a numeric code keeps it, so setting one of code 70 leaves it at
    // 70; only a point or text becomes a real number.
    if (v->code == 10 || v->code == 1) v->code = 40;
    v->number = value;
}

void setHeaderPoint(Drawing* drawing, const char* name, Vec3 value) {
    HeaderVariable* v = findVariable(drawing->header, name);
    if (!v) {
        drawing->header.push_back({name, 10, 0.0, {}, {}});
        v = &drawing->header.back();
    }
    v->code = 10;
    v->point = value;
}

void setHeaderInteger(Drawing* drawing, const char* name, int value) {
    HeaderVariable* v = findVariable(drawing->header, name);
    if (!v) {
        drawing->header.push_back({name, 70, 0.0, {}, {}});
        v = &drawing->header.back();
    }
    v->code = 70;
    v->number = value;
}

const std::vector<HeaderVariable>& headerVariables(const Drawing* drawing) { return drawing->header; }

// ------------------------------------------------------------------ tables

template <class Record>
bool Table<Record>::next(Record& out) {
    // The position belongs to the table, not to the caller, so two walks over the same table
    // disturb each other. Call rewind before a fresh walk.
    if (next_ >= records_.size()) return false;
    out = records_[next_++];
    return true;
}

template <class Record>
bool Table<Record>::byHandle(KitHandle handle, Record& out) const {
    const Record* r = recordByHandle(*this, handle);
    if (!r) return false;
    out = *r;
    return true;
}

template <class Record>
bool Table<Record>::findByName(const std::string& name, KitHandle& out) const {
    auto it = names_.find(nameKey(name));
    if (it == names_.end() || it->second >= records_.size()) return false;
    out = records_[it->second].handle;
    return true;
}

template <class Record>
bool Table<Record>::replace(const Record& record) {
    for (Record& r : records_)
        if (r.handle == record.handle && record.handle != 0) {
            r = record;
            // The new record may carry another name, so the name map cannot be kept as it was.
            reindex(*this);
            return true;
        }
    return false;
}

template <class Record>
KitHandle Table<Record>::add(Drawing* drawing, Record record) {
    if (!drawing) return 0;
    record.handle = drawing->newHandle();
    const bool beforeClosing = keepsClosingRecords<Record>() && records_.size() >= 2;
    // With five block headers the new one goes to index 3 and the closing two move from 3 and 4 to
    // 4 and 5. With fewer than two records there is nothing to stay ahead of, and it is appended.
    const std::size_t at = beforeClosing ? records_.size() - 2 : records_.size();
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), record);
    if constexpr (std::is_same_v<Record, BlockHeader>) drawing->entities[record.handle];
    // Only the new record and the closing ones after it change their index:
    // a drawing of many blocks is not indexed anew for each of them.
    for (std::size_t i = records_.size() - 1; i > at; --i) {
        handles_[records_[i].handle] = i;
        auto it = names_.find(nameKey(records_[i].name));
        // An entry that points elsewhere belongs to an earlier record of the same name and must
        // stay.
        if (it != names_.end() && it->second == i - 1) it->second = i;
    }
    handles_[record.handle] = at;
    auto [it, added] = names_.emplace(nameKey(record.name), at);
    // Among records of equal name the lowest index wins, so the new record takes over the entry
    // only from one that now stands after it.
    if (!added && it->second > at) it->second = at;
    return record.handle;
}

// The member functions are defined in this source file, so other sources can link only against the
// record types instantiated here. A new kind of table needs its own line.
template class Table<LayerRecord>;
template class Table<LineTypeRecord>;
template class Table<DimStyleRecord>;
template class Table<BlockHeader>;
template class Table<ViewportRecord>;

Table<LayerRecord>& layers(Drawing* drawing) { return drawing->layers; }
Table<LineTypeRecord>& lineTypes(Drawing* drawing) { return drawing->lineTypes; }
Table<DimStyleRecord>& dimStyles(Drawing* drawing) { return drawing->dimStyles; }
Table<BlockHeader>& blockHeaders(Drawing* drawing) { return drawing->blocks; }
Table<ViewportRecord>& viewports(Drawing* drawing) { return drawing->viewports; }

// ------------------------------------------------------------------ entities

bool entityList(Drawing* drawing, KitHandle block, EntityList& out) {
    if (!drawing || drawing->entities.find(block) == drawing->entities.end()) return false;
    // The list borrows the drawing and must not be used after freeDrawing.
    out.drawing_ = drawing;
    out.block_ = block;
    out.next_ = 0;
    return true;
}

int blockEntityCount(Drawing* drawing, KitHandle block) {
    if (!drawing) return 0;
    auto it = drawing->entities.find(block);
    return it == drawing->entities.end() ? 0 : static_cast<int>(it->second.size());
}

bool EntityList::next(EntityHeader& header, EntityData& data) {
    if (!drawing_) return false;
    // The block is looked up by handle on each call, so the list holds no pointer into the map
    // that a change to it could invalidate.
    auto it = drawing_->entities.find(block_);
    if (it == drawing_->entities.end() || next_ >= it->second.size()) return false;
    it->second.get(next_++, header, data);
    return true;
}

int EntityList::count() const { return drawing_ ? blockEntityCount(drawing_, block_) : 0; }

KitHandle EntityList::add(const EntityHeader& header, const EntityData& data) {
    if (!drawing_) return 0;
    auto it = drawing_->entities.find(block_);
    if (it == drawing_->entities.end()) return 0;
    Entity e{header, data};
    // The handle is set in the copy: one in the caller's header is ignored, and the caller learns
    // the new one from the return value.
    e.header.handle = drawing_->newHandle();
    it->second.push_back(e);
    return e.header.handle;
}

// ------------------------------------------------------------------ data stream

bool DataStream::readDouble(double& out) {
    if (next_ >= data_->numbers.size()) return false;
    out = data_->numbers[next_++];
    return true;
}

bool DataStream::readPoint2D(Vec3& out) {
    // A partial point is refused without moving on: with five numbers and the position at 4, 6 > 5
    // fails and the last number can still be read by readDouble.
    if (next_ + 2 > data_->numbers.size()) return false;
    out = {data_->numbers[next_], data_->numbers[next_ + 1], 0.0};
    next_ += 2;
    return true;
}

bool DataStream::readPoint3D(Vec3& out) {
    if (next_ + 3 > data_->numbers.size()) return false;
    out = {data_->numbers[next_], data_->numbers[next_ + 1], data_->numbers[next_ + 2]};
    next_ += 3;
    return true;
}

bool DataStream::readInt16(std::int16_t& out) {
    double v = 0.0;
    if (!readDouble(v)) return false;
    // Clamped first because converting a double outside the target's range is undefined. 40000
    // becomes 32767, and a fraction is cut towards zero, so -2.7 becomes -2.
    out = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    return true;
}

bool DataStream::readText(std::string& out) {
    // Texts have their own position, which neither position() nor the number reads move.
    if (nextText_ >= data_->texts.size()) return false;
    out = data_->texts[nextText_++];
    return true;
}

// ------------------------------------------------------------------ numbers

std::size_t formatNumberInto(char* out, std::size_t size, double value) {
    if (!std::isfinite(value)) value = 0.0;
    // Negative zero compares equal to zero, so it is written as "0.0" too, without a sign.
    if (value == 0.0) {
        std::memcpy(out, "0.0", 3);
        return 3;
    }
    // Two bytes are held back for the ".0" below. The shortest form of a double takes at most 24
    // characters, so kNumberTextBytes leaves ample room.
    auto res = std::to_chars(out, out + size - 2, value);
    std::size_t n = static_cast<std::size_t>(res.ptr - out);
    // A plain integer still reads as a real number.
    if (std::memchr(out, '.', n) == nullptr && std::memchr(out, 'e', n) == nullptr) {
        // 5 comes out as "5" and becomes "5.0"; "1e+20" has an exponent and stays as it is.
        out[n++] = '.';
        out[n++] = '0';
    }
    return n;
}

std::string formatNumber(double value) {
    char buf[kNumberTextBytes];
    // The buffer has no terminating zero, so the string is built from the returned length.
    return std::string(buf, formatNumberInto(buf, sizeof buf, value));
}

}  // namespace desktop::cad
