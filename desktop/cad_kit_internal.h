// The kit's drawing record and the helpers its reader and writer share.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/cad_kit.h"

namespace desktop::cad {

struct Entity {
    EntityHeader header;
    EntityData data;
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
    // By block header; a deque, so that a growing list never moves its entities.
    std::unordered_map<KitHandle, std::deque<Entity>> entities;
    KitHandle nextHandle = 1;

    KitHandle newHandle() { return nextHandle++; }
};


// Sets the kit's error and its text; returns null for the callers' use.
Drawing* failLoad(KitError error, const std::string& text);
void setKitError(KitError error, const std::string& text);

// Makes sure the standard records exist and close their tables: layer "0",
// line types CONTINUOUS and (last) BYLAYER, BYBLOCK, dimension style
// STANDARD, blocks (last) *MODEL_SPACE, *PAPER_SPACE.
void completeStandardRecords(Drawing& drawing);
// Rebuilds a table's name index after its records changed.
template <class Record>
void reindex(Table<Record>& table) {
    table.names_.clear();
    for (std::size_t i = 0; i < table.records_.size(); ++i)
        table.names_.emplace(nameKey(table.records_[i].name), i);
}
// True when the DWG reader set was chosen for the next load.
bool dwgReaderChosen();

// The entity type number of a DXF entity name; 0 for an unknown one.
int entityTypeOfName(const std::string& name, bool canHoldLwpolyline);
// The DXF name of an entity type; empty for a type the writer does not know.
const char* entityNameOfType(int type);

}  // namespace desktop::cad
