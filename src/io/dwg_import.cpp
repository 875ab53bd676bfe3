// The drawing import's start, its tables and its walks over the block
// definitions and model space.
#include "io/dwg_import.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "database/blocks.h"
#include "database/item_defaults.h"
#include "database/item_insertion.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "io/dwg_import_internal.h"
#include "io/import_messages.h"
#include "io/transfer_units.h"
#include "platform/alerts.h"
#include "database/engine_services.h"
#include "tools/input_wcontrol.h"

DwgImportContext dwgImport;

namespace {

// "\"%s\" was not read: it is not a DXF drawing this version can read."
constexpr int kTextDrawingNotRead = 8120;
// "\"%s\" was read in part: %s could not be used and were skipped.", the
// second "%s" the counts by type.
constexpr int kTextEntitiesSkipped = 8121;
// "\"%s\" was read in part: %d items were read, then the document refused an
// item (...), and the import stopped there."
constexpr int kTextImportStopped = 8122;
// "\"%s\" was read in part: %d polylines had more than 9,999 segments and keep their first 9,999."
constexpr int kTextPolylinesCut = 8119;
// "\"%s\" is drawn in %s: its lengths were converted to %s, the unit of the document."
constexpr int kTextDrawingUnits = 8177;

constexpr int kButtonsOk = 2;

// The block-header and line-type tables end with two records the walks skip.
constexpr int kClosingRecords = 2;
int lastSkipped = 0;

bool importedBlockNameUsed(const std::string& name) {
    for (const ImportedBlock& b : dwgImport.blockMap)
        if (b.name == name) return true;
    return false;
}

void countImportEntities() {
    cad::Drawing* d = dwgImport.drawing;
    dwgImport.progressTotal = 0;
    cad::Table<cad::BlockHeader>& headers = cad::blockHeaders(d);
    headers.rewind();
    cad::BlockHeader header;
    for (int i = 0; i < headers.count() - kClosingRecords; ++i) {
        if (!headers.next(header)) {
            dwgImport.failed = true;
            continue;
        }
        if (!header.deleted) dwgImport.progressTotal += cad::blockEntityCount(d, header.handle);
    }
    cad::KitHandle model = 0;
    if (headers.findByName("*MODEL_SPACE", model)) dwgImport.progressTotal += cad::blockEntityCount(d, model);
    dwgImport.progressCount = 0;
    dwgImport.progressStep = dwgImport.progressTotal > 50 ? 0.02 * dwgImport.progressTotal : 1.0;
}

void readKitHeader() {
    double v = 0.0;
    dwgImport.ltScale = cad::headerNumber(dwgImport.drawing, "$LTSCALE", v) ? v : 1.0;
    dwgImport.dimGap = cad::headerNumber(dwgImport.drawing, "$DIMGAP", v) ? v : 0.09;
}

void importLayers() {
    cad::Table<cad::LayerRecord>& table = cad::layers(dwgImport.drawing);
    table.rewind();
    cad::LayerRecord layer;
    for (int i = 0; i < table.count(); ++i) {
        if (!table.next(layer)) {
            dwgImport.failed = true;
            continue;
        }
        const std::string& name = documentLayerName(layer.name);
        if (layerIdByName(name.c_str()) != -1) continue;  // entities use the document's layer
        LayerRecord record;
        initLayerRecord(&record);
        std::strncpy(record.name, name.c_str(), LayerNameBytes - 1);
        record.state = static_cast<std::int8_t>(layer.flags);
        record.reserved[0] = 0;
        record.reserved[1] = std::abs(layer.colour);
        record.visible = layer.colour >= 0 && !(layer.flags & cad::kLayerFrozen);
        record.locked = (layer.flags & cad::kLayerLocked) != 0;
        appendLayer(&record);
    }
}

bool lineStyleNameExists(const char* name) { return lineStyleIndexByName(name) >= 0; }

void importLineTypes() {
    cad::Table<cad::LineTypeRecord>& table = cad::lineTypes(dwgImport.drawing);
    table.rewind();
    cad::LineTypeRecord lineType;
    for (int i = 0; i < table.count() - kClosingRecords; ++i) {
        if (!table.next(lineType)) {
            dwgImport.failed = true;
            continue;
        }
        if (lineType.dashes.empty()) continue;  // continuous lines draw solid
        LineStyleRecord record;
        initLineStyleRecord(&record);
        std::string name = lineType.name.substr(0, sizeof record.name - 12);
        // A clash appends the counter's digits one after the other: DASHED0, DASHED01 ...
        for (int n = 0; lineStyleNameExists(name.c_str()); ++n) name += std::to_string(n);
        if (name != lineType.name) {
            lineType.name = name;
            table.replace(lineType);
        }
        std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
        for (double dash : lineType.dashes)
            addDashLength(&record, std::fabs(dash) * dwgImport.ltScale * metresPerUnit);
        appendLineStyle(&record);
        freeLineStyleRecord(&record);
    }
}

// Calls visit with each live block header of the drawing, the closing
// *MODEL_SPACE and *PAPER_SPACE records left out; a header that cannot be
// read marks the import failed.
template <class Visit>
void forEachBlockHeader(Visit&& visit) {
    cad::Table<cad::BlockHeader>& headers = cad::blockHeaders(dwgImport.drawing);
    headers.rewind();
    cad::BlockHeader header;
    for (int i = 0; i < headers.count() - kClosingRecords; ++i) {
        if (!headers.next(header)) {
            dwgImport.failed = true;
            continue;
        }
        if (!header.deleted) visit(headers, header);
    }
}

void nameBlocks() {
    forEachBlockHeader([](cad::Table<cad::BlockHeader>& headers, cad::BlockHeader& header) {
        // Names are compared as they are kept: two long names that differ
        // only past the cut clash.
        if (importedBlockNameUsed(suffixedBlockName(header.name, ""))) {
            header.name = suffixedBlockName(header.name, std::to_string(dwgImport.blockRenameCounter++));
            headers.replace(header);
        }
        dwgImport.blockMap.push_back({header.handle, suffixedBlockName(header.name, "")});
    });
}

void readBlockContents(BlockItem& record, const cad::BlockHeader& header) {
    const std::string* name = importedBlockNameByHandle(header.handle);
    std::memset(record.name, 0, sizeof record.name);
    if (name) std::strncpy(record.name, name->c_str(), sizeof record.name - 1);
    record.word1 = static_cast<std::int8_t>(header.flags);
    if (header.flags & cad::kBlockAnonymous) dwgImport.readingNamedBlock = false;
    cad::EntityList list;
    if (!cad::entityList(dwgImport.drawing, header.handle, list)) {
        dwgImport.failed = true;
        return;
    }
    list.rewind();
    cad::EntityHeader entityHeader;
    cad::EntityData data;
    for (int j = 0; j < list.count(); ++j) {
        if (list.next(entityHeader, data))
            importEntity(data, entityHeader, &record);
        else
            dwgImport.failed = true;
    }
    dwgImport.readingNamedBlock = true;
}

void importBlocks() {
    BlockItem record;
    // The defaults give the record its member lists.
    initItemFromDefaults(Kind::Block, &record.header, false);
    nameBlocks();
    forEachBlockHeader([&record](cad::Table<cad::BlockHeader>&, const cad::BlockHeader& header) {
        readBlockContents(record, header);
        if (BlockItem* copy = newBlockRecordCopy(&record)) {
            dwgImport.blocks.push_back(copy);
            dwgImport.referenceExtrusions[copy] = std::move(dwgImport.readingExtrusions);
        }
        dwgImport.readingExtrusions.clear();
        clearBlockMembers(&record);
    });
    freeBlockRecord(&record);
}

void importModelSpace() {
    cad::KitHandle model = 0;
    cad::EntityList list;
    if (!cad::blockHeaders(dwgImport.drawing).findByName("*MODEL_SPACE", model) ||
        !cad::entityList(dwgImport.drawing, model, list)) {
        dwgImport.failed = true;
        return;
    }
    list.rewind();
    cad::EntityHeader header;
    cad::EntityData data;
    for (int i = 0; i < list.count() && !importStopped(); ++i) {
        if (list.next(header, data))
            importEntity(data, header, nullptr);
        else
            dwgImport.failed = true;
    }
}

void releaseBlocks() {
    for (BlockItem* b : dwgImport.blocks) {
        freeBlockRecord(b);
        delete b;
    }
    dwgImport.blocks.clear();
    dwgImport.referenceExtrusions.clear();
    dwgImport.readingExtrusions.clear();
    dwgImport.blockMap.clear();
}

// The counts of the entities that made no item, by type: "2 HATCH, 1 INSERT
// of an undefined block".
std::string skippedEntityList() {
    std::string list;
    for (const auto& [name, count] : dwgImport.skippedByName)
        list += (list.empty() ? "" : ", ") + std::to_string(count) + " " + name;
    return list;
}

int skippedEntityCount() {
    int total = 0;
    for (const auto& entry : dwgImport.skippedByName) total += entry.second;
    return total;
}

void importKitDrawing() {
    // Each 3D point first deletes a marked point at its place: found through
    // an index of the points by place, not a walk over all points read.
    const PointPlaceIndexScope places;
    countImportEntities();
    if (inputControl) inputControl->beginProgress();
    readKitHeader();
    importLayers();
    importLineTypes();
    forgetResolvedProperties();
    importBlocks();
    importModelSpace();
    releaseBlocks();
    forgetResolvedProperties();
    checkCancel(dwgImport.progressTotal, dwgImport.progressTotal);
    if (inputControl) inputControl->endProgress();
}

// The unit the drawing names ($INSUNITS); unitless when it names none or one
// that is not known.
int drawingUnitOf(const cad::Drawing* drawing) {
    double code = 0.0;
    if (!cad::headerNumber(drawing, "$INSUNITS", code) || !(code >= 0.0 && code <= kDrawingUnitLast) ||
        code != std::trunc(code))
        return kDrawingUnitless;
    return static_cast<int>(code);
}

cad::Drawing* openKitDrawing(const char* path, int type) {
    if (type == 5)
        cad::chooseDwg();
    else
        cad::chooseDxf();
    return cad::loadDrawing(path);
}

}  // namespace

const std::string* importedBlockNameByHandle(cad::KitHandle handle) {
    for (const ImportedBlock& b : dwgImport.blockMap)
        if (b.handle == handle) return &b.name;
    return nullptr;
}

std::string suffixedBlockName(const std::string& name, const std::string& suffix) {
    const std::size_t room = kImportedBlockNameBytes - 1 - std::min(suffix.size(), kImportedBlockNameBytes - 1);
    return name.substr(0, room) + suffix.substr(0, kImportedBlockNameBytes - 1 - room);
}

double toMetres(double length) { return length * metresPerUnit; }

Point3D toMetres(const cad::Vec3& p) { return {p.x * metresPerUnit, p.y * metresPerUnit, p.z * metresPerUnit}; }

namespace {

Point3D cross(const Point3D& a, const Point3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point3D unit(const Point3D& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

ObjectFrame::ObjectFrame(const cad::Vec3& extrusion) {
    const double length = std::sqrt(extrusion.x * extrusion.x + extrusion.y * extrusion.y +
                                    extrusion.z * extrusion.z);
    // Straight up is the world; a zero or unreadable extrusion is taken as up.
    if ((extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z > 0.0) || !(length > 0.0) ||
        !std::isfinite(length))
        return;
    world = false;
    az = unit({extrusion.x, extrusion.y, extrusion.z});
    // Near the world's z axis the plane's x axis is square to the world's y
    // axis, elsewhere to its z axis.
    constexpr double kNearAxis = 1.0 / 64.0;
    const bool nearZ = std::fabs(az.x) < kNearAxis && std::fabs(az.y) < kNearAxis;
    ax = unit(cross(nearZ ? Point3D{0, 1, 0} : Point3D{0, 0, 1}, az));
    ay = unit(cross(az, ax));
}

Point3D ObjectFrame::toWorld(const Point3D& p) const {
    if (world) return p;
    return {ax.x * p.x + ay.x * p.y + az.x * p.z, ax.y * p.x + ay.y * p.y + az.y * p.z,
            ax.z * p.x + ay.z * p.y + az.z * p.z};
}

double ObjectFrame::planDegrees(double radians) const {
    const Point3D d = toWorld({std::cos(radians), std::sin(radians), 0.0});
    return std::atan2(d.y, d.x) * kRadiansToDegrees;
}

void ObjectFrame::planArc(double& startDegrees, double& endDegrees) const {
    if (world) return;
    constexpr double kDegreesToRadians = 1.0 / kRadiansToDegrees;
    const double sweep = endDegrees - startDegrees;
    // Seen from below the arc runs the other way: its end becomes the start.
    const double first = mirrorsPlan() ? endDegrees : startDegrees;
    const double second = mirrorsPlan() ? startDegrees : endDegrees;
    double start = planDegrees(first * kDegreesToRadians);
    if (start < 0.0) start += 360.0;
    double end = start + sweep;
    // A plane tilted against the plan shows the arc with another sweep.
    if (ax.z != 0.0 || ay.z != 0.0) {
        end = planDegrees(second * kDegreesToRadians);
        while (end < start) end += 360.0;
    }
    startDegrees = start;
    endDegrees = end;
}

bool emitItem(ItemHeader* record, TargetBlock block) {
    if (block) {
        addItemToBlock(block, record);
        return true;
    }
    if (importStopped()) return false;
    assignItemId(record);
    if (insertItem(record) >= 0) {
        ++dwgImport.insertedItems;
        return true;
    }
    // The document is full or refused the item: reading on would only be
    // refused again, so the import stops here and says so.
    dwgImport.refusedStop = true;
    return false;
}

bool startDwgKit() { return cad::startKit(); }

void skipEntityAs(const std::string& name) {
    for (auto& [known, count] : dwgImport.skippedByName)
        if (known == name) {
            ++count;
            return;
        }
    dwgImport.skippedByName.emplace_back(name, 1);
}

void skipEntity(int type) {
    const std::string name = cad::entityTypeName(dwgImport.drawing, type);
    skipEntityAs(name.empty() ? "?" : name);
}

int lastImportSkippedCount() { return lastSkipped; }

const std::string& documentLayerName(const std::string& drawingName) {
    if (auto it = dwgImport.layerNames.find(drawingName); it != dwgImport.layerNames.end()) return it->second;
    constexpr std::size_t kLongest = LayerNameBytes - 1;
    std::string name = drawingName.substr(0, kLongest);
    for (int n = 2; drawingName.size() > kLongest && dwgImport.takenLayerNames.count(name) != 0; ++n) {
        const std::string number = "~" + std::to_string(n);
        name = drawingName.substr(0, kLongest - number.size()) + number;
    }
    dwgImport.takenLayerNames.insert(name);
    return dwgImport.layerNames.emplace(drawingName, name).first->second;
}

bool DwgImport(const char* path, int type) {
    dwgImport.blockMap.clear();
    dwgImport.failed = false;
    dwgImport.asked3D = false;
    dwgImport.skippedByName.clear();
    dwgImport.cutPolylines = 0;
    dwgImport.refusedStop = false;
    dwgImport.cancelled = false;
    dwgImport.insertedItems = 0;
    dwgImport.placedCopies = 0;
    dwgImport.copyLimitReached = false;
    forgetResolvedProperties();
    dwgImport.layerNames.clear();
    dwgImport.takenLayerNames.clear();
    resetPolylineState();
    if (!startDwgKit()) {
        dwgImport.failed = true;
        return false;
    }
    dwgImport.drawing = openKitDrawing(path, type);
    const std::string name = fileNameOfPath(path);
    if (!dwgImport.drawing) {
        dwgImport.failed = true;
        // The kit's reason names the line of the file where reading stopped.
        const std::string text = importMessageText(kTextDrawingNotRead, name) + "\r" + cad::lastErrorText();
        showMessageBox(kButtonsOk, text.c_str());
        cad::shutdownKit();
        return false;
    }
    // A drawing that names its unit is read in it; one that does not is read
    // in the document's unit.
    const double documentMetres = metresPerUnit;
    const int unit = drawingUnitOf(dwgImport.drawing);
    if (unit != kDrawingUnitless) metresPerUnit = metresPerDrawingUnit(unit);
    const bool converted = metresPerUnit != documentMetres;
    importKitDrawing();
    metresPerUnit = documentMetres;
    cad::freeDrawing(dwgImport.drawing);
    dwgImport.drawing = nullptr;
    cad::shutdownKit();
    lastSkipped = skippedEntityCount();
    if (dwgImport.cancelled) return false;
    if (converted)
        alertImportProblem(kTextDrawingUnits, name, {},
                           {drawingUnitName(unit),
                            drawingUnitName(drawingUnitOfMetresPerUnit(documentMetres))});
    if (dwgImport.refusedStop)
        alertImportProblem(kTextImportStopped, name, {dwgImport.insertedItems});
    else if (!dwgImport.skippedByName.empty())
        alertImportProblem(kTextEntitiesSkipped, name, {}, {skippedEntityList()});
    if (dwgImport.cutPolylines > 0) alertImportProblem(kTextPolylinesCut, name, {dwgImport.cutPolylines});
    return !dwgImport.failed;
}
