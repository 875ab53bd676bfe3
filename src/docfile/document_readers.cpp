// Readers of the records that describe the document rather than its items:
// the settings, the view record, the line styles and the layers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/document_record.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "docfile/document_file_services.h"
#include "docfile/earth_balance_flags.h"
#include "docfile/reader_support.h"
#include "docfile/stream_reader.h"
#include "docfile/view_record.h"

namespace {

constexpr std::int32_t kSettingsRecordSize = 1920;
constexpr std::int32_t kViewRecordSize = 344;
constexpr std::int32_t kTableHeadSize = 24;
constexpr std::int32_t kLineStyleHeadSize = 296;
constexpr std::int32_t kLayerEntrySize = 280;
constexpr std::int32_t kOldLayerEntrySize = 272;
// The first version whose files always hold the view record.
constexpr std::int32_t kViewRecordVersion = 50040;
// The next layer id after a read is at least the first id past the default
// layers.
constexpr std::int32_t kFirstFreeLayerId = 125;

// A text field of n bytes, cut at its terminator (a field without one is
// cut at its last byte).
void takeName(RecordReader& r, std::size_t off, char* out, std::size_t n) {
    r.getBytes(off, out, n);
    out[n - 1] = 0;
}

// The drawing's origin as a file holds it; one that is no number or lies
// where whole thousands are no longer exact (no shift of a drawing gives
// it) reads as none.
double drawingOriginOrZero(double v) { return std::isfinite(v) && std::fabs(v) < 9007199254740992.0 ? v : 0.0; }

}  // namespace

// ---- settings (1) --------------------------------------------------------------------------

bool readSettingsRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {1};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 1, types, found)) return false;
    RecordReader r = readRecordInto(file, buffer, kSettingsRecordSize);
    if (!r.ok()) return false;
    DocumentRecord& doc = *currentDocument;
    DocumentSettings& s = doc.settings;
    const std::int32_t version = readerState().fileVersion;
    for (int k = 0; k < 6; ++k) s.extentSteps[k] = r.getF64(264 + 8 * k);
    s.roadSlantUp = r.getF64(344);
    s.roadSlantDown = r.getF64(352);
    s.roadMinBendRadius = r.getF64(360);
    s.earthVolumes[0] = r.getF64(392);
    s.earthVolumes[1] = r.getF64(400);
    takeEarthBalanceFlags(s, r.getU8(kEarthBalanceFlagsOffset));
    s.surfaceSetting = r.getF64(408);
    s.surfaceActionSetting = r.getF64(416);
    s.modificationRange = r.getF64(424);
    s.tiltStep = r.getF64(432);
    s.azimuthStep = r.getF64(440);
    s.blockModelWallHeight = r.getF64(448);
    s.blockModelPitch = r.getF64(456);
    s.contourStep = r.getF64(464);
    doc.shift[0] = r.getF64(472);
    doc.shift[1] = r.getF64(480);
    readerState().elevationOffset = r.getF64(488);
    // Files written before the drawing's origin was kept hold zeros here.
    doc.originX = drawingOriginOrZero(r.getF64(496));
    doc.originY = drawingOriginOrZero(r.getF64(504));
    // Fields that older versions do not carry keep the new document's values.
    if (version >= 50080) doc.boundaryIndex = r.getI32(1296);
    if (version > 55000) doc.layers.nextId = r.getI32(1300);
    if (version > 55001) doc.paper.plan = r.getI32(1304);
    if (version > 55006) doc.paper.view3D = r.getI32(1308);
    // The dimension units: the length unit and its decimals, then the
    // angle unit and its decimals.
    if (version >= 55013) {
        doc.dimensionLengthUnit = r.getI32(1312);
        doc.dimensionLengthDecimals = r.getI32(1316);
    }
    if (version >= 56007) {
        doc.dimensionAngleUnit = r.getI32(1324);
        doc.dimensionAngleDecimals = r.getI32(1328);
    }
    DocumentSettings::LibraryPartParameters& lp = s.libraryPart;
    std::int16_t* words16[] = {&lp.mterr, &lp.mplat, &lp.mroad,   &lp.mpath,
                               &lp.mhole, &lp.mside, &lp.DDDcont, &lp.DDDmesh};
    for (int k = 0; k < 8; ++k) *words16[k] = r.getI16(1696 + 2 * k);
    s.contourLabelStep = r.getI32(1712);
    for (int k = 0; k < 4; ++k) s.meshWords[k] = r.getI32(1716 + 4 * k);
    s.blockModelRoofColour = r.getI32(1740);
    for (int k = 0; k < 4; ++k) s.siteWords[k] = r.getI32(1744 + 4 * k);
    s.changedPointColour = r.getI32(1760);
    s.pointImportWord = r.getI32(1764);
    doc.siteModelMode = r.getI32(1768);
    doc.currentSerial = r.getI32(1772);
    // The serial of the file's last operation: none has begun in this
    // document, so the contours found while it opens are kept for no Undo.
    doc.contourLevels.armedSerial = -1;
    doc.nextLinkId = r.getI32(1776);
    s.autoBuildSurface = r.getI32(1780);
    s.blockModelWallColour = r.getI32(1784);
    for (int k = 0; k < 6; ++k) s.unitWords[k] = r.getI32(1792 + 4 * k);
    s.sectionCounter = r.getI32(1836);
    s.documentWord = r.getI32(1840);
    std::uint8_t* bytes[] = {&s.legacyStyleBytes[0], &s.showContourLabels,     &s.legacyStyleBytes[1],
                             &s.viewOption,          &s.modificationByPolygon, &s.surfaceByte,
                             &s.metricFlag,          &s.view3DHousePlots,      &doc.roadsIn3DModel,
                             &s.view3DPaths,         &doc.plateausIn3DModel,   &s.documentFlag};
    for (int k = 0; k < 12; ++k) *bytes[k] = r.getU8(1844 + k);
    lp.threeD = r.getI8(1856);
    lp.scal = r.getI8(1857);
    lp.DDDbox = r.getI16(1858);
    std::int16_t* tail[] = {&lp.bound, &lp.contr, &lp.labels, &lp.work, &lp.hot};
    for (int k = 0; k < 5; ++k) *tail[k] = r.getI8(1861 + k);
    std::uint8_t quality = r.getU8(1866);
    if (version <= 55000 && quality != 1 && quality != 2) quality = 1;
    s.contourQuality = quality;
    // The ponds-shown value goes back into the view state when the views are
    // refitted after the read.
    readerState().pondsShown = r.getU8(1867);
    s.viewStateByte = readerState().pondsShown;
    return r.ok();
}

// ---- window, view and print settings (63) --------------------------------------------------

bool readViewSettingsRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {63};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 1, types, found)) {
        // Older files may lack the record; a failed seek never counts as that.
        return readerState().peekStatus != PeekSeekFailed && readerState().fileVersion < kViewRecordVersion;
    }
    RecordReader r = readRecordInto(file, buffer, kViewRecordSize);
    if (!r.ok()) return false;
    restoreViewSlots(r);
    // The window goes back to where it stood.
    placeViewWindowFromFile(r.getI32(328), r.getI32(332), r.getI32(336), r.getI32(340));
    return r.ok();
}

// ---- line styles (92 with one 91 per style) ------------------------------------------------

bool readLineStyleRecord(std::int32_t file, Handle buffer, int index) {
    static const std::int16_t types[] = {91};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 1, types, found)) return false;
    RecordReader r = readRecordInto(file, buffer, kLineStyleHeadSize);
    if (!r.ok()) return false;
    LineStyleRecord* style = lineStylePtr(index);
    if (!style) return false;
    takeName(r, 8, style->name, LineStyleNameBytes);
    style->reserved = r.getI32(264);
    style->code = r.getI32(268);
    style->patternLength = r.getF64(272);
    const std::int32_t dashes = r.getI32(288);
    if (!r.ok() || dashes < 0 || dashes > streamBytesLeft() / 8) return false;
    style->dashCount = 0;
    if (!ensureHandle(style->dashes, dashes * 8)) return false;
    if (dashes == 0) return true;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(dashes) * 8);
    if (!readIntoBlock(file, dashes * 8, block.data())) return false;
    RecordReader d(block.data(), block.size(), streamByteOrder());
    auto* out = handleData<double>(style->dashes);
    for (std::int32_t k = 0; k < dashes; ++k) out[k] = d.getF64(static_cast<std::size_t>(k) * 8);
    style->dashCount = dashes;
    return true;
}

bool readLineStyleTableRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {92};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 1, types, found)) return false;
    RecordReader r = readRecordInto(file, buffer, kTableHeadSize);
    const std::int32_t count = r.getI32(8);
    // Every style takes at least its 296-byte record.
    if (!r.ok() || count < 0 || count > streamBytesLeft() / kLineStyleHeadSize) return false;
    DocumentRecord& doc = *currentDocument;
    freeLineStyles();
    doc.lineStyles.table = newHandle((count + 1) * static_cast<std::int32_t>(sizeof(LineStyleRecord)));
    // The spare record behind the last stays zero: it owns no dash list.
    for (std::int32_t i = 0; i < count; ++i)
        initLineStyleRecord(handleData<LineStyleRecord>(doc.lineStyles.table) + i);
    doc.lineStyles.count = count;
    for (std::int32_t i = 0; i < count; ++i)
        if (!readLineStyleRecord(file, buffer, i)) return false;
    return true;
}

// ---- layers (11, 111) ----------------------------------------------------------------------

bool readLayerTableRecord(std::int32_t file, Handle buffer) {
    static const std::int16_t types[] = {11, 111};
    std::int16_t found = 0;
    if (!peekRecordHeader(file, buffer, 2, types, found)) return false;
    RecordReader r = readRecordInto(file, buffer, kTableHeadSize);
    const std::int32_t count = r.getI32(8);
    const std::int32_t entry = found == 111 ? kLayerEntrySize : kOldLayerEntrySize;
    if (!r.ok() || count < 0 || count > streamBytesLeft() / entry) return false;
    ReaderState& st = readerState();
    disposeHandle(st.loadedLayers);
    st.loadedLayerCount = 0;
    st.loadedLayers = newHandle((count + 1) * kLayerEntrySize);
    if (count == 0) return true;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(count) * entry);
    if (!readIntoBlock(file, count * entry, block.data())) return false;
    RecordReader d(block.data(), block.size(), streamByteOrder());
    auto* layers = handleData<LayerRecord>(st.loadedLayers);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * entry;
        LayerRecord& layer = layers[i];
        initLayerRecord(&layer);
        takeName(d, at, layer.name, LayerNameBytes);
        layer.id = d.getI32(at + 256);
        layer.state = d.getI32(at + 260);
        layer.reserved[0] = d.getI32(at + 264);
        layer.reserved[1] = d.getI32(at + 268);
        if (found == 111) {
            layer.visible = d.getU8(at + 272);
            layer.locked = d.getU8(at + 273);
        }
    }
    st.loadedLayerCount = count;
    return d.ok();
}

void mergeLoadedLayers() {
    ReaderState& st = readerState();
    DocumentRecord* doc = currentDocument;
    if (doc && st.loadedLayers && st.loadedLayerCount > 0) {
        const auto* layers = handleData<LayerRecord>(st.loadedLayers);
        std::int32_t next = std::max(doc->layers.nextId, kFirstFreeLayerId);
        for (std::int32_t i = 0; i < st.loadedLayerCount; ++i) next = std::max(next, layers[i].id + 1);
        mergeLayers(st.loadedLayerCount, layers);
        doc->layers.nextId = next;
    }
    disposeHandle(st.loadedLayers);
    st.loadedLayerCount = 0;
}
