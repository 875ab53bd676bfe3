#pragma once
// Internals of metafiles shared by the recording and playback code and the
// standard byte form's writer and reader: the drawing state a record draws
// with, the records and the metafile object. Not for use outside desktop/.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/gdi_internal.h"

namespace desktop {

struct PenDesc {
    int style = PS_SOLID;
    int width = 0;
    Color color = 0;  // plain RGB
    bool operator==(const PenDesc&) const = default;
};

struct BrushDesc {
    int style = BS_SOLID;
    Color color = 0;  // plain RGB
    int hatch = 0;
    int patternWidth = 0;
    int patternHeight = 0;
    bool monoPattern = false;
    std::vector<std::uint32_t> pattern;
    bool operator==(const BrushDesc&) const = default;
};

// The drawing state a record draws with.
struct MetaState {
    PenDesc pen;
    BrushDesc brush;
    LOGFONT font;
    int rop2 = R2_COPYPEN;
    int bkMode = OPAQUE;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    Color bkColor = 0;    // plain RGB
    Color textColor = 0;  // plain RGB
    unsigned textAlign = 0;
    std::optional<RegionData> clip;
    bool operator==(const MetaState& o) const {
        return pen == o.pen && brush == o.brush && std::memcmp(&font, &o.font, sizeof(LOGFONT)) == 0 &&
               rop2 == o.rop2 && bkMode == o.bkMode && polyFillMode == o.polyFillMode &&
               stretchMode == o.stretchMode && bkColor == o.bkColor && textColor == o.textColor &&
               textAlign == o.textAlign && clip == o.clip;
    }
};

struct MetaRecord {
    MetaOp op = MetaOp::MoveTo;
    std::vector<int> args;
    std::string text;
    std::optional<BrushDesc> argBrush;
    std::size_t state = 0;
    Point position;
    // The dash progress of thin pens at the call. A record read from bytes
    // carries none: its line continues the dash of the line played before it,
    // as the calls did when they were made one after the other.
    bool keepDash = false;
    int dashIndex = 0;
    int dashCount = 0;
};

std::unordered_set<const MetaFile*>& liveMetaFiles();

class MetaFile {
public:
    MetaFile() { liveMetaFiles().insert(this); }
    ~MetaFile() { liveMetaFiles().erase(this); }
    MetaFile(const MetaFile&) = delete;
    MetaFile& operator=(const MetaFile&) = delete;

    std::vector<MetaState> states;
    std::vector<MetaRecord> records;

    // Appends a record drawn with the state (kept once while it repeats).
    void add(MetaRecord record, const MetaState& state) {
        if (states.empty() || !(states.back() == state)) states.push_back(state);
        record.state = states.size() - 1;
        records.push_back(std::move(record));
    }
};

// The metafile behind a handle; nullptr for one that is not live.
MetaFile* liveMetaFile(HMETAFILE h);

}  // namespace desktop
