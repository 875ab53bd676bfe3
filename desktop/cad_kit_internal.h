// The kit's drawing record and the helpers its reader and writer share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/cad_kit.h"

namespace desktop::cad {

struct Entity {
    EntityHeader header;
    EntityData data;
};

// The entities of one block, in order, kept small: a drawing of a hundred
// thousand lines would otherwise hold a whole EntityData (half a kilobyte)
// for each of its six coordinates. Of the fixed data only the values that
// differ from a new EntityData are kept, with the variable data after them;
// names and texts are kept only for the entities that have them. Records and
// values live in chunks of a fixed size, so that a growing store neither
// moves nor copies what it holds. get() gives back exactly what push_back
// took.
class EntityStore {
public:
    void push_back(const Entity& e);
    std::size_t size() const { return count_; }
    void get(std::size_t i, EntityHeader& header, EntityData& data) const;
    const EntityHeader& header(std::size_t i) const { return record(i).header; }
    // The block name of entity i (group 2); empty when it has none.
    const std::string& name(std::size_t i) const;
    // Sets the block header an INSERT or DIMENSION names.
    void setBlock(std::size_t i, KitHandle block);
    // Calls visit with every entity in order.
    template <class Visit>
    void forEach(Visit&& visit) const {
        Entity e;
        for (std::size_t i = 0; i < size(); ++i) {
            get(i, e.header, e.data);
            visit(static_cast<const Entity&>(e));
        }
    }

private:
    // The records and numbers are kept in chunks of these sizes; the first
    // chunk of each starts at the smaller size and doubles as it fills, so
    // that a block of a few entities (a drawing may hold thousands of them)
    // takes a few hundred bytes, not whole chunks.
    static constexpr std::size_t kRecordChunk = 1024;  // records
    static constexpr std::size_t kValueChunk = 8192;   // numbers
    static constexpr std::size_t kFirstRecords = 4;
    static constexpr std::size_t kFirstValues = 32;
    // Names, texts and handles of the entities that carry them.
    struct Extra {
        std::string text, name;
        KitHandle block = 0, dimStyle = 0;
        std::vector<std::string> texts;
    };
    struct Record {
        EntityHeader header;
        std::uint64_t present = 0;       // the fixed values kept, by slot
        const double* values = nullptr;  // the kept values, then the variable data
        std::size_t numberCount = 0;     // variable data after the fixed values
        std::size_t extra = 0;           // index in extras_ + 1; 0 for none
        bool lwBulges = false, lwWidths = false;
    };
    const Record& record(std::size_t i) const { return recordChunks_[i / kRecordChunk][i % kRecordChunk]; }
    Record& record(std::size_t i) { return recordChunks_[i / kRecordChunk][i % kRecordChunk]; }
    // Room for n numbers in a chunk; one larger than a chunk gets its own.
    double* valueRoom(std::size_t n);

    // Room for record count_: a new chunk, or the first chunk moved to one
    // twice its size.
    void recordRoom();

    std::vector<std::unique_ptr<Record[]>> recordChunks_;
    std::size_t count_ = 0;
    std::size_t firstRoom_ = 0;  // records the first chunk holds
    std::vector<std::unique_ptr<double[]>> valueChunks_;
    double* valueNext_ = nullptr;
    std::size_t valueLeft_ = 0;
    std::size_t valueChunkSize_ = 0;  // numbers of the last chunk made
    std::vector<Extra> extras_;
};

// Names of the layout blocks and of the line types that close their tables.
inline constexpr const char* kModelSpace = "*MODEL_SPACE";
inline constexpr const char* kPaperSpace = "*PAPER_SPACE";
inline constexpr const char* kByLayer = "BYLAYER";
inline constexpr const char* kByBlock = "BYBLOCK";
inline constexpr const char* kContinuous = "CONTINUOUS";

struct Drawing {
    std::string version = "AC1009";
    std::vector<HeaderVariable> header;
    Table<LayerRecord> layers;
    Table<LineTypeRecord> lineTypes;
    Table<DimStyleRecord> dimStyles;
    Table<BlockHeader> blocks;
    Table<ViewportRecord> viewports;
    // By block header.
    std::unordered_map<KitHandle, EntityStore> entities;
    // The names of the entity types the kit does not list, by their number
    // less EntityType::FirstUnlisted.
    std::vector<std::string> unlistedTypes;
    KitHandle nextHandle = 1;

    KitHandle newHandle() { return nextHandle++; }
};


// Sets the kit's error and its text; returns null for the callers' use.
Drawing* failLoad(KitError error, const std::string& text);
void setKitError(KitError error, const std::string& text);

// Makes sure the standard records exist and close their tables: layer "0",
// line types CONTINUOUS and (last) BYLAYER, BYBLOCK, dimension style
// STANDARD, viewport *ACTIVE, blocks (last) *MODEL_SPACE, *PAPER_SPACE.
void completeStandardRecords(Drawing& drawing);
// Rebuilds a table's name and handle indexes after its records changed.
template <class Record>
void reindex(Table<Record>& table) {
    table.names_.clear();
    table.handles_.clear();
    for (std::size_t i = 0; i < table.records_.size(); ++i) {
        table.names_.emplace(nameKey(table.records_[i].name), i);
        table.handles_.emplace(table.records_[i].handle, i);
    }
}
// True when the DWG reader set was chosen for the next load.
bool dwgReaderChosen();

// The entity type number of a DXF entity name; 0 for an unknown one.
int entityTypeOfName(const std::string& name, bool canHoldLwpolyline);
// The DXF name of an entity type; empty for a type the writer does not know.
const char* entityNameOfType(int type);

}  // namespace desktop::cad
