#pragma once
// The module-wide state of one drawing export and the writers its files
// share: the frame and tables (dwg_export.cpp), the entity writer and the
// block-per-item scheme (dwg_export_entities.cpp), the drawing items
// (dwg_export_plan.cpp) and the site features, sections, contours and block
// definitions (dwg_export_features.cpp).
//
// Every length written is metres divided by metresPerUnit; coordinates are
// absolute, also inside blocks, whose single INSERT sits at the origin, and
// carry the document's origin (what was taken off a far-off drawing as it
// was read), so that the drawing lands where the coordinates read lay.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/item_records.h"
#include "desktop/cad_kit.h"
#include "platform/value_records.h"
#include "io/symbol_names.h"

namespace cad = desktop::cad;

struct DBText;
struct DimensionRecord;

// The elevation of an entity that has none.
inline constexpr double noElevation = 1e101;

// Maximum length of the names of a drawing's tables.
inline constexpr int kCadNameLength = 31;

// What writeExportEntity writes.
enum class ExportEntityCode {
    Point = 1,
    Line = 2,
    Circle = 4,
    Arc = 5,
    Text = 6,  // prepared TEXT data
    Polyline = 9,
    BlockInsert = 12,  // a block reference item
    Dimension = 15,    // prepared DIMENSION data
    Vertex = 10001,
    SeqEnd = 10004,
    Insert = 10005,  // prepared INSERT data
    EndBlock = 10007,
    MeshVertex = 10008,    // prepared VERTEX data
    MeshPolyline = 10009,  // prepared POLYLINE data
    Face3D = 10010,        // prepared 3DFACE data
};

struct LayerHandleEntry {
    std::int32_t layerId = 0;
    cad::KitHandle handle = 0;
};

struct DwgExportContext {
    cad::Drawing* drawing = nullptr;
    bool failed = false;
    // The user cancelled the export (set with failed).
    bool cancelled = false;
    // Nothing reached model space (set with failed): no file is written.
    bool empty = false;
    std::vector<LayerHandleEntry> layerMap;
    std::int32_t blockPen = -1;
    std::int32_t blockLineStyle = -1;
    std::int32_t blockCounter = 0;
    std::int32_t houseBlockCounter = 0;
    // The block exportItemToDrawing writes into; null when none is open.
    cad::EntityList* exportBlock = nullptr;
    std::int32_t progressTotal = 0;
    std::int32_t progressDone = 0;
    double progressStep = 1.0;
    // The entity list of *MODEL_SPACE.
    cad::EntityList model;
    // The LTYPE written for each document line style (style 0: CONTINUOUS),
    // by name and handle, and the handle of BYBLOCK.
    std::vector<std::string> lineTypeNames;
    std::vector<cad::KitHandle> lineTypeHandles;
    cad::KitHandle byBlockLineType = 0;
    // The names of the blocks written, and the header of each of the
    // document's block definitions by the document's name.
    SymbolNameTable blockNames;
    std::unordered_map<std::string, cad::KitHandle> documentBlocks;
    // Added to every position written (metres): the document's origin;
    // zero while the members of the document's own blocks are written,
    // which their references place.
    Point2D origin{};
};

extern DwgExportContext dwgExport;

// The records a Handle of T really holds, at most count (out: how many).
template <class T>
const T* recordsOf(Handle h, int count, int& out) {
    const int room = h ? getHandleSize(h) / static_cast<int>(sizeof(T)) : 0;
    out = std::clamp(count, 0, room);
    return out > 0 ? handleData<T>(h) : nullptr;
}

// Metres to drawing units: a length, and a position (the export's origin
// added to x and y).
double toUnits(double metres);
cad::Vec3 toUnits(const Point3D& p);

// ---- frame and tables (dwg_export.cpp)
// The height and aspect ratio of the viewport that shows an extent of
// w x h drawing units: an empty or flat extent shows a square of its larger
// side, at least one unit.
void viewOfExtent(double w, double h, double& height, double& aspect);
void exportLineTypes();
void exportLayers();
// The entity list of *MODEL_SPACE, the line types and layers, and the names
// of the blocks written so far (the two layouts'): what every export writes
// before its entities.
void beginDrawingEntities();
// The dimension style whose arrow size, gap, text height and colours are
// those of the record: 0 for the drawing's current settings, an existing
// style, or a new one named DIMSTYLE, DIMSTYLE0, DIMSTYLE1, ...
cad::KitHandle dimensionStyleFor(const DimensionRecord& record);
void initExportProgress();
void stepExportProgress();
void exportPlanDrawing();

// ---- entity writer (dwg_export_entities.cpp)
// The kit's result of adding the entity (0, which sets failed, when the add
// failed). properties: the record's own property block when null.
int writeExportEntity(const ItemHeader* record, cad::EntityList& list, ExportEntityCode code,
                      const PropertyBlock* properties, double elevation);
// The prepared codes (Text, Dimension, Insert, MeshVertex, MeshPolyline) and
// those without data (SeqEnd, EndBlock).
int writePreparedEntity(const cad::EntityData& data, cad::EntityList& list, ExportEntityCode code,
                        const PropertyBlock& properties);
// A polyline vertex at (x, y) with the elevation (metres) or noElevation.
int writeVertexEntity(const Point3D& point, cad::EntityList& list, const PropertyBlock& properties,
                      double elevation);
// A new block (numbered: prefix_counter; anonymous: flags 65) whose members
// take BYBLOCK where they match the properties; false when it could not be
// added.
bool beginExportBlock(cad::KitHandle& handle, cad::EntityList& list, const std::string& prefix,
                      const PropertyBlock& properties, bool numbered, bool anonymous);
void initBlockInsert(cad::EntityData& data, cad::KitHandle block);
// Ends the block (clearing the block properties) and inserts it into `into`
// at the origin with the properties.
void finishExportBlock(cad::KitHandle block, cad::EntityList& into, const PropertyBlock& properties);
cad::KitHandle lineTypeHandleFor(std::int32_t lineStyle);
cad::KitHandle layerHandleFor(std::int32_t layerId);
// The CAD colour of a pen; BYLAYER for a pen that has none.
int entityColourOfPen(std::int32_t pen);

// ---- shared writers (dwg_export_plan.cpp)
void writeTextEntities(const DBText& text, cad::EntityList& list);
void writePolylineEntity(const Point3D* points, int count, const PropertyBlock& properties,
                         cad::EntityList& list, double elevation);
void writePolylineEntity(const VertexListItem& polyline, cad::EntityList& list, double elevation);
void writeSampledCurve(const CurveNode* nodes, int count, const PropertyBlock& properties,
                       cad::EntityList& list);
void writeSampledCurve(const VertexListItem& curve, cad::EntityList& list);
void writeArcPolylineBlock(const VertexListItem& arcPolyline, cad::EntityList& list);
// A line (kind 2) as LINE; an arc record (kinds 4 and 5) as ARC when its
// angles differ (in whole degrees with wholeDegrees), else as CIRCLE.
void writeLineRecord(const LineItem& line, cad::EntityList& list, const PropertyBlock* properties);
void writeArcRecord(const CircleItem& arc, cad::EntityList& list, bool wholeDegrees);

// ---- site features and blocks (dwg_export_features.cpp)
void exportPlateauOutlines();
void exportLanes();
void exportCrossingItems();
void exportFeatureOutlines();
void exportSectionDrawings();
void exportContourLines();
void exportBlockModels();
void exportBlockDefinitions();
void exportBlockReferences();
void writeCurveRuns(const VertexListItem& curve, cad::EntityList& list);
void blockPropertiesByName(PropertyBlock& out, const char* name);
void fillBlockInsert(cad::EntityData& data, const BlockReferenceItem& reference);
