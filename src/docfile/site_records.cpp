// The second record group of the stream, in its fixed order: the blocks, the
// site features with their defaults, the contour lines, the view record, the
// lane parts, and behind the owner record the closing records.
#include "docfile/closing_records.h"
#include "docfile/feature_records.h"
#include "docfile/site_records.h"
#include "docfile/template_record.h"
#include "docfile/terrain_record.h"

namespace {

// One row holds both halves of a record, so a record added, moved or removed in a table changes in
// both passes at once. Only the first half takes a total; pass 2 counts its bytes as they are
// written.
struct RecordPair {
    bool (*serialize)(DocumentRecord&, StreamPass1&, std::int32_t&);
    bool (*write)(DocumentRecord&, StreamPass2&);
};

// Table entries must have exactly the pointer type of RecordPair, whereas a plain call allows
// argument conversions; this forwarder bridges the two.
bool serializeLabels(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeLabelSettingsRecord(doc, p, total);
}
// This and the next two drop the document, because the writers they call take the pass 2 cursor
// alone.
bool writeLabels(DocumentRecord&, StreamPass2& p) { return writeLabelSettingsRecord(p); }
bool writeView(DocumentRecord&, StreamPass2& p) { return writeViewRecord(p); }
bool writeGrid(DocumentRecord&, StreamPass2& p) { return writeGridRecord(p); }
bool serializeNotes(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeNotesRecord(doc, p, total);
}
bool writeNotes(DocumentRecord&, StreamPass2& p) { return writeNotesRecord(p); }

// Records 26 to 52 of the order.
constexpr RecordPair kMiddle[] = {
    {serializeBlockTable, writeBlockTable},
    {serializePlateauTable, writePlateauTable},
    {serializeRoadTable, writeRoadTable},
    {serializeBlockModelTable, writeBlockModelTable},
    {serializePathTable, writePathTable},
    {serializeHousePlotTable, writeHousePlotTable},
    {serializeFeatureDefaults, writeFeatureDefaults},
    {serializeContourTable, writeContourTable},
    {serializeContourDefault, writeContourDefault},
    {serializeBoundaryTable, writeBoundaryTable},
    {serializeBoundaryDefault, writeBoundaryDefault},
    {serializeViewRecord, writeView},
    {serializeTemplateRecord, writeTemplateRecord},
    {serializeLaneDefaults, writeLaneDefaults},
    {serializeLaneTable, writeLaneTable},
    {serializeCrossingTable, writeCrossingTable},
    {serializeHotspotDefault, writeHotspotDefault},
    {serializeContourLevels, writeContourLevels},
    {serializeGridRecord, writeGrid},
    {serializeNotes, writeNotes},
};

// Records 54 to 57.
constexpr RecordPair kClosing[] = {
    {serializeTerrainModelRecord, writeTerrainModelRecord},
    {serializeChangeLists, writeChangeLists},
    {serializeLabels, writeLabels},
};

// The row count is deduced from the array, so a new row needs no other change. Stopping at the
// first failure may leave the total partly advanced; serializeSiteModel then discards its sum.
template <std::size_t N>
bool serializeAll(const RecordPair (&pairs)[N], DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    for (const RecordPair& r : pairs)
        if (!r.serialize(doc, p, total)) return false;
    return true;
}

// Goes through the rows in the same order as serializeAll. Each writer has to leave the cursor at
// the end of its own heads, even for an empty table, or the next row would read the wrong bytes as
// its head.
template <std::size_t N>
bool writeAll(const RecordPair (&pairs)[N], DocumentRecord& doc, StreamPass2& p) {
    for (const RecordPair& r : pairs)
        if (!r.write(doc, p)) return false;
    return true;
}

}  // namespace

// Runs after the drafting tables and before the owner record; writeSiteRecords has to keep the
// same place in pass 2.
bool serializeSiteRecords(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeAll(kMiddle, doc, p, total);
}
bool writeSiteRecords(DocumentRecord& doc, StreamPass2& p) { return writeAll(kMiddle, doc, p); }
// A table of its own, since the owner record is written between the two groups by separate calls
// in both passes.
bool serializeClosingRecords(DocumentRecord& doc, StreamPass1& p, std::int32_t& total) {
    return serializeAll(kClosing, doc, p, total);
}
bool writeClosingRecords(DocumentRecord& doc, StreamPass2& p) { return writeAll(kClosing, doc, p); }
