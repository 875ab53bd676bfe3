#pragma once
// The module-wide state of one drawing import and the steps the import's
// files share: the walk (dwg_import.cpp), the entity conversions
// (dwg_import_entities.cpp), polylines (dwg_import_polylines.cpp), block
// insertion and dimensions (dwg_import_blocks.cpp).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/item_records.h"
#include "desktop/cad_kit.h"
#include "platform/value_records.h"

namespace cad = desktop::cad;

struct ContourLine;

// One block header of the drawing: its handle and the name it is imported
// under.
struct ImportedBlock {
    cad::KitHandle handle = 0;
    std::string name;
};

// The object coordinate system of an entity whose points the drawing gives
// in the plane its extrusion (group 210) stands on: the arbitrary axis rule
// gives the plane's x and y axes, and a point (x, y, z) of the entity lies at
// x·ax + y·ay + z·az in the world. The extrusion +z is the world itself, and
// then every point stays exactly as it is.
struct ObjectFrame {
    bool world = true;
    Point3D ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};

    ObjectFrame() = default;
    explicit ObjectFrame(const cad::Vec3& extrusion);
    Point3D toWorld(const Point3D& p) const;
    // The plan direction (degrees, -180 to 180) of the plane's direction at
    // the angle (radians, counter-clockwise from the plane's x axis).
    double planDegrees(double radians) const;
    // Seen from above the plane's counter-clockwise turns clockwise: the
    // extrusion points down.
    bool mirrorsPlan() const { return az.z < 0.0; }
    // An arc of the plane, its angles (degrees, counter-clockwise about the
    // extrusion, start <= end) made the plan angles of the arc's image, the
    // start below 360 and the end not below the start.
    void planArc(double& startDegrees, double& endDegrees) const;
};

// The collected segments of one polyline.
struct PolylineCollector {
    int entityType = 0;  // POLYLINE or the drawing's LWPOLYLINE
    PropertyBlock properties;
    bool closed = false;
    bool cut = false;  // segments past the limit were dropped
    double elevation = 0.0;
    std::vector<CurveSegment> segments;
    // The plane the segments stand on, at the elevation planeElevation in
    // it; in any other frame than the world's each segment is placed in the
    // world as it is added.
    ObjectFrame frame;
    double planeElevation = 0.0;
};

// The old-style POLYLINE state: vertices arrive as entities of their own.
struct PolylineVertex {
    Point3D location{};
    double bulge = 0.0;
};

// What a drawing layer gives the items of its entities: its document layer,
// the pen of its colour and the style of its line type.
struct ResolvedLayer {
    bool found = false;
    std::int32_t layerId = -1;
    std::int32_t pen = -1;
    std::int32_t lineStyle = 0;
};

// What an entity's line type asks for: the layer's style, the block's, or
// its own.
struct ResolvedLineType {
    enum class From { Layer, Block, Own } from = From::Layer;
    std::int32_t lineStyle = 0;
};

struct DwgImportContext {
    cad::Drawing* drawing = nullptr;
    bool failed = false;
    bool asked3D = false;
    bool use3DElements = false;
    bool readingNamedBlock = true;
    std::int32_t blockPen = -1;
    std::int32_t blockLineStyle = -1;
    std::int32_t blockRenameCounter = 0;
    std::int32_t progressTotal = 0;
    std::int32_t progressCount = 0;
    double progressStep = 1.0;
    double ltScale = 1.0;
    double dimGap = 0.0;
    std::vector<ImportedBlock> blockMap;
    std::vector<BlockItem*> blocks;  // owned: released at the end of the walk
    // The extrusions of the block references of each block record, in the
    // order of its reference list, and those of the block being read.
    std::unordered_map<const BlockItem*, std::vector<cad::Vec3>> referenceExtrusions;
    std::vector<cad::Vec3> readingExtrusions;
    // The entities that made no item, counted by what the message calls
    // them ("HATCH"), in the order met.
    std::vector<std::pair<std::string, int>> skippedByName;
    int cutPolylines = 0;            // polylines that kept only their first segments
    bool refusedStop = false;        // the document refused an item: stop reading
    bool cancelled = false;          // Esc pressed: stop reading, the open fails
    std::int64_t insertedItems = 0;  // items the document took
    // Block copies placed in this import; arrays and nested blocks of the file
    // could ask for more than the document can ever hold.
    std::int64_t placedCopies = 0;
    bool copyLimitReached = false;
    // Old-style polyline state.
    bool inPolyline = false;
    bool polylineClosed = false;
    bool firstVertexPending = false;
    PolylineVertex firstVertex;
    PolylineVertex previousVertex;
    PolylineCollector collector;
    // Layers and line types by kit handle, filled as entities name them once
    // the document's layers and line styles are in place.
    std::unordered_map<cad::KitHandle, ResolvedLayer> resolvedLayers;
    std::unordered_map<cad::KitHandle, ResolvedLineType> resolvedLineTypes;
    // The document's names of the drawing's layers, and those taken.
    std::unordered_map<std::string, std::string> layerNames;
    std::unordered_set<std::string> takenLayerNames;
};

extern DwgImportContext dwgImport;

// Lengths of the drawing in metres and angles in degrees.
inline constexpr double kRadiansToDegrees = 57.29577951307855;
double toMetres(double length);
Point3D toMetres(const cad::Vec3& p);

// The block record the entities being read belong to, or null for model space.
using TargetBlock = BlockItem*;

// Puts an item into the block record, or inserts it into the document; false
// when the document refused it.
bool emitItem(ItemHeader* record, TargetBlock block);

// True once reading has to end: the document refused an item or the user
// pressed Esc.
inline bool importStopped() { return dwgImport.refusedStop || dwgImport.cancelled; }

// Asks the 3D question when it is due; true when 3D is on (Yes, outside
// anonymous blocks).
bool askFor3D();

// An entered contour line from the document's defaults at the elevation
// (metres), smoothed when curved; on the zero-level contour layer when the
// elevation is 0. Every contour the import makes starts here.
void initEnteredContour(ContourLine& contour, double elevation, bool curved);

// Counts an entity that made no item under the drawing's name of its type;
// skipEntityAs under a name of its own.
void skipEntity(int type);
void skipEntityAs(const std::string& name);

void importEntity(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block);
void applyEntityProperties(PropertyBlock& p, const cad::EntityHeader& header);
// Drops what applyEntityProperties remembers of the drawing's layers and
// line types: at the start of each import and whenever the document's
// layers or line styles change under it.
void forgetResolvedProperties();
// The document's name of a layer of the drawing: the drawing's own, cut to
// what a document's layer name holds; a cut name that another layer of the
// drawing took already ends in a number instead.
const std::string& documentLayerName(const std::string& drawingName);

// Curves and polylines.
void readSplineEntity(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block);
void readMlineEntity(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block);
void startPolyline(const cad::EntityData& data, const cad::EntityHeader& header);
void addPolylineVertex(const cad::EntityData& data);
void endPolyline(TargetBlock block);
void importLwpolyline(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block);
void bulgeSegment(CurveSegment& out, Point3D a, Point3D b, double bulge);
void resetPolylineState();
// Stores the points in the handle (made when null) and their count.
void storeImportedPoints(Handle& handle, std::int32_t& count, const std::vector<Point3D>& points);
// The points (world, metres) as a polyline with the properties; with 3D on
// (and the elevation, or else one z all the points share) an entered contour
// line instead.
void emitPointPolyline(const std::vector<Point3D>& points, const PropertyBlock& properties, double elevation,
                       TargetBlock block);

// Curves the document has no item for, brought in as points within a small
// tolerance of the curve: ELLIPSE and a SPLINE of control points as
// polylines, HATCH as a fill item (dwg_import_curves.cpp).
void readEllipseEntity(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block);
// False when the spline's control points and knots make no curve.
bool readControlPointSpline(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block);
void readHatchEntity(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block);
// Emits a fill item (kind 14) of the closed outline (world, metres) whose
// record the caller filled from the defaults, with its properties and fill.
void emitFillItem(HatchItem& area, const std::vector<Point3D>& outline, TargetBlock block);

// Blocks and dimensions.
// Block copies one import places at most: no item table of a document holds
// more records, and a copy of an array or a nested block costs time even
// when it places nothing.
inline constexpr std::int64_t kMaxPlacedCopies = 1000000;
void importInsert(const cad::EntityData& data, TargetBlock block);
void importDimension(const cad::EntityData& data, const cad::EntityHeader& header, TargetBlock block);
bool placeImportedBlock(const BlockReferenceItem& reference, const cad::Vec3& extrusion, int depth);
const std::string* importedBlockNameByHandle(cad::KitHandle handle);

// Block names are kept in this many bytes with their zero.
inline constexpr std::size_t kImportedBlockNameBytes = 255;
// The name cut so that it and the suffix fit kImportedBlockNameBytes with the
// zero, then the suffix (the running digits of a clash), which stays whole.
std::string suffixedBlockName(const std::string& name, const std::string& suffix);
