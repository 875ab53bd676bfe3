// The document record: the database's part of one open document (its default
// records, its per-kind item tables, the feedback and paste blocks, the
// operation serial and the link-id counter) and the global pointer to the
// active document.
//
// Tables of records kept in a Handle hold `count` in-memory records back to
// back (sizeof of the record struct each); the point and contour tables are
// growable arrays.  A record index is valid from 0 to count - 1; next ids
// start at 1.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "contours/contour_set.h"
#include "records/contour_line.h"
#include "database/document_settings.h"
#include "records/feature_records.h"
#include "records/item_records.h"
#include "database/layer_removal.h"
#include "database/layer_switches.h"
#include "database/layers.h"
#include "database/line_styles.h"
#include "database/point_restyles.h"
#include "records/record_codec.h"
#include "database/text_records.h"
#include "platform/value_records.h"
#include "database/tile_index.h"
#include "platform/containers.h"
#include "platform/dstring.h"
#include "platform/memory.h"
#include "database/document_paper.h"
#include "database/drawing_grid.h"
#include "database/view_bitmaps.h"
#include "database/view_mapping.h"
#include "plateaus/plateau_table.h"
#include "database/tool_input_state.h"
#include "database/view_buffers.h"
#include "terrain/boundary_grid.h"

class TerrainModel;
class FeatureGeometrySet;
class PropertyBar;
struct PondResults;

// Leading part of the lane-segment record kept as the document's default
// (96 bytes in the file): header, property block, four settings doubles.
struct LaneSegmentDefault {
    ItemHeader header;
    PropertyBlock props;
    double values[4] = {0.0, 0.0, 0.0, 0.0};
};

// Leading part of the lane record kept as the default (72 bytes in the file).
struct LaneDefault {
    ItemHeader header;
    FeatureExtension ext;
    PropertyBlock props;
};

// Leading part of the crossing record kept as the default (96 bytes in the file).
struct CrossingDefault {
    ItemHeader header;
    FeatureExtension ext;
    PropertyBlock props;
    double values[3] = {0.0, 0.0, 0.0};
};

bool encodeRecord(const LaneSegmentDefault& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, LaneSegmentDefault& rec);
bool encodeRecord(const LaneDefault& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, LaneDefault& rec);
bool encodeRecord(const CrossingDefault& rec, RecordWriter& w);
bool decodeRecord(RecordReader& r, CrossingDefault& rec);
std::size_t recordFileSize(const LaneSegmentDefault&);
std::size_t recordFileSize(const LaneDefault&);
std::size_t recordFileSize(const CrossingDefault&);

// What the layers dialog remembers of the terrain layers for each of its two
// switch columns (visible, unlocked): the states of layers 113, 114, 100 and
// 101 while their parent holds them switched off, the last state it saw of
// layer 112, and a snapshot of these five taken when the dialog opens, which
// Cancel puts back. A state is 1 (on) or 2 (off); 0 means never set.
struct LayerGroupMemory {
    static constexpr int kTerrainChildren = 4;  // layers 113, 114, 100, 101
    struct Column {
        std::int32_t remembered[kTerrainChildren] = {0, 0, 0, 0};
        std::int32_t lastSeenModel = 0;  // layer 112
        std::int32_t snapshot[kTerrainChildren + 1] = {0, 0, 0, 0, 0};
    };
    Column columns[2];
};

// A pair of operation serials {current, previous}: the document stamps the
// operation that last began a terrain build and the one whose build last
// completed.
struct ChangeStamp {
    std::int32_t current = 0;
    std::int32_t previous = 0;

    void clear() { current = previous = 0; }
    // previous := current; current := serial; returns the old current.
    std::int32_t set(std::int32_t serial) {
        std::int32_t old = current;
        previous = current;
        current = serial;
        return old;
    }
    // current := previous (a second revert changes nothing more).
    void revert() { current = previous; }
};

// A table of records in a Handle: {count, next id, storage}.
struct RecordTable {
    std::int32_t count = 0;
    std::int32_t nextId = 1;
    Handle storage = nullptr;
};

// The lane and crossing tables, laid out as {next id, count, storage}.  Every
// record the storage has room for, in use or not, is a constructed DBLane or
// DBCrossing (their lists are objects that must be constructed and
// destroyed); see document_tables.h.
struct KeyedRecordTable {
    std::int32_t nextId = 1;
    std::int32_t count = 0;
    Handle storage = nullptr;
};

// A table kept in a growable array (points, texts, contour lines).
template <class T>
struct GrowableTable {
    std::int32_t count = 0;
    std::int32_t nextId = 1;
    DDynArray<T> storage;
};

// The pending edits of the surface-editing tools: the ridge line's nodes
// with the affect width, the spots (position with the new elevation, and
// radius), and the affect-range polygon. The local rebuild turns them into
// elements of the document's feature geometry set.
struct SurfaceEditLists {
    std::vector<Point3D> ridgeNodes;
    double affectWidth = 0.0;
    std::vector<Point3D> spots;
    std::vector<double> spotRadii;  // one per spot
    std::vector<Point3D> affectRange;
};

// The raster template's state in the document: whether its bitmap is shown
// (or packed away into the document), its lock (0 no template, 1 unlocked,
// 2 locked) and how many templates were loaded into the document.
struct RasterTemplateState {
    std::uint8_t shown = 0;
    std::int32_t lockState = 0;
    std::int32_t loadCount = 0;
};

// The view kinds of a document (DocumentRecord::viewKind): the plan, the 3D
// mesh, its rotation preview, the 3D contours and the 3D shading.
inline constexpr std::int32_t kPlanView = 2;
inline constexpr std::int32_t kMeshView = 3;
inline constexpr std::int32_t kPreviewView = 4;
inline constexpr std::int32_t kContourView = 5;
inline constexpr std::int32_t kShadingView = 6;

struct DocumentIndexes;

// Room for the earth-balance read-out, terminator included.
inline constexpr int kEarthBalanceTextSize = 128;

// The fields of a document that an operation may change besides its
// records: the earth balance, the elevation range, the projected box of the
// site and the surface counts of the site boundary (the contour drawing
// stamps them into the live record).  Taken as an operation begins, so that
// its Undo gives them back and a Redo the changed ones; the view fields only
// while the 3D orientation they were projected with is still the
// document's, the counts only to the boundary they were taken from.
struct OperationFields {
    double earthVolumes[2] = {0.0, 0.0};
    double earthCutFill[2] = {0.0, 0.0};
    std::uint8_t earthReferenceKept = 0;
    std::uint8_t earthBalanceValid = 0;
    char earthBalanceText[kEarthBalanceTextSize] = {};
    double elevations[4] = {0.0, 0.0, 0.0, 0.0};  // site range, then the 3D model's copy
    std::int32_t projectionCode = 0;
    double orientation[3] = {0.0, 0.0, 0.0};  // spin, tilt, azimuth
    double viewMatrix[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    double viewBox[4] = {0.0, 0.0, 0.0, 0.0};
    Point2D viewCentre;
    Point2D viewPan[5];
    std::int32_t boundaryId = 0;              // the site boundary's item id, 0 when none
    std::int32_t boundaryCounts[2] = {0, 0};  // its counts of surface points and contours
};

struct OperationFieldsJournal {
    std::int32_t serial = -1;  // the operation the fields were taken for
    OperationFields other;     // the fields before it (after it, once undone)
    // The journal of the operation before, for an operation that gives its
    // serial back.
    std::int32_t previousSerial = -1;
    OperationFields previous;
};

// The contour levels the contour finder left in the document, kept for the
// Undo of the operation that found them again: the levels as that
// operation found them (as it left them, once undone), which its Undo and
// Redo exchange with the document's.  Only the operation begun last takes
// them (`armedSerial`), the first time it finds the levels again; a search
// before any operation began (while a document opens) keeps nothing.
struct ContourLevelsJournal {
    std::int32_t serial = -1;       // the operation the levels were taken for
    std::int32_t armedSerial = -1;  // the operation that may take them now
    ContourSet other;
};

struct DocumentRecord {
    // View kind of the document (kPlanView ... kShadingView).
    std::int32_t viewKind = kPlanView;
    PondResults* ponds = nullptr;
    TerrainModel* terrain = nullptr;
    // The pending local edits of the surface-modification tools, as plan
    // elements; created and destroyed with the tables.
    FeatureGeometrySet* featureGeometry = nullptr;
    SurfaceEditLists surfaceEdits;
    // Palette index that colour 0 of a property block stands for.
    std::int32_t backgroundColour = 0;

    // Default records, one per kind that has defaults.
    PointItem defaultPoint;
    PointItem defaultHotspot;
    LineItem defaultLine;
    CircleItem defaultArc;
    CircleItem defaultCircle;
    DBText defaultText;
    VertexListItem defaultPolyline;
    VertexListItem defaultSpline;
    VertexListItem defaultFreehand;
    HatchItem defaultHatch;
    SectionDrawingItem defaultSectionDrawing;
    DimensionRecord defaultDimension;
    BlockReferenceItem defaultBlockReference;
    BlockItem defaultBlock;
    RoadItem defaultRoad;
    PathItem defaultPath;
    BlockModelItem defaultBlockModel;
    PlateauItem defaultPlateau;
    HousePlotItem defaultHousePlot;
    ContourLine defaultContour;
    BoundaryItem defaultBoundary;
    LaneSegmentDefault defaultLaneSegment;
    LaneDefault defaultLane;
    CrossingDefault defaultCrossing;

    // Item tables.
    GrowableTable<PointItem> points;      // kind 1
    RecordTable lines;                    // LineItem, kind 2
    RecordTable circles;                  // CircleItem, kinds 4 and 5
    GrowableTable<DBText> texts;          // kinds 6 and 21
    RecordTable vertexLists;              // VertexListItem, kinds 8 to 11 and 27
    RecordTable blockReferences;          // BlockReferenceItem, kind 12
    RecordTable hatches;                  // HatchItem, kind 14
    RecordTable sectionDrawings;          // SectionDrawingItem, kind 17
    RecordTable dimensions;               // DimensionRecord, kinds 15 and 16
    RecordTable blocks;                   // BlockItem, kind 13
    RecordTable roads;                    // RoadItem, kind 22
    RecordTable paths;                    // PathItem, kind 23
    RecordTable blockModels;              // BlockModelItem, kind 24
    RecordTable plateaus;                 // PlateauItem, kind 25
    RecordTable housePlots;               // HousePlotItem, kind 26
    GrowableTable<ContourLine> contours;  // kind 28
    std::int32_t boundaryIndex = -1;      // the site boundary's index, -1 when none
    std::int32_t boundaryIndex2 = -1;
    RecordTable boundaries;              // BoundaryItem, kind 30 (and area records of kind 3)
    std::int32_t laneSegmentNextId = 1;  // lane segments have no table
    KeyedRecordTable lanes;              // kind 32
    KeyedRecordTable crossings;          // kind 33

    // Temporary highlight block and paste block.
    BlockItem feedbackBlock;
    BlockItem pasteBlock;

    std::int32_t currentSerial = 0;
    // The serial whose operation was last rolled back (-1 none), until something is
    // stamped again: a second rollback of it would flip back what the first
    // brought back.
    std::int32_t rolledBackSerial = -1;
    // The rolled-back serial as it stood when the running operation began,
    // for an operation that gives its serial back.
    std::int32_t rolledBackBeforeOperation = -1;
    std::int32_t nextLinkId = 1;

    // The item last inserted selected: its kind and table index (0, -1 when
    // none).
    std::int32_t singleSelectionKind = 0;
    std::int32_t singleSelectionIndex = -1;
    // Set to make the next 3D mesh or contour view rebuild its site data.
    std::uint8_t views3DRebuild = 0;
    // 1 shows (and lets the tools pick) the items flagged hidden (0x20000).
    std::uint8_t showHiddenItems = 0;
    // 1 lets long surface, pond and contour computations stop on Esc; the
    // automatic refreshes set them to 0 while they run.
    std::uint8_t surfaceCancel = 1;
    std::uint8_t contourFindCancelAllowed = 1;
    // 1 lets Esc stop the building of the contour items from the traced
    // contours; callers that must complete the run clear it around it.
    std::uint8_t contourCancelAllowed = 1;
    // Which site features the convert-features surface build turns into
    // terrain (1 on).
    std::uint8_t convertHousePlots = 0;
    std::uint8_t convertRoads = 0;
    std::uint8_t convertPaths = 0;
    std::uint8_t convertPlateaus = 0;
    // Serial of the last operation that began a terrain build, and of the last
    // one whose build completed: the terrain is out of date while the second
    // is below the first.
    ChangeStamp buildAttemptStamp;
    ChangeStamp completedBuildStamp;
    // 1 lets Esc stop the fill of the site boundary's 3D-view grid.
    std::uint8_t viewGridCancel = 1;
    // Set while the earth balance (settings.earthVolumes) belongs to the
    // current surface; the text the info palette shows of it.
    std::uint8_t earthBalanceValid = 0;
    char earthBalanceText[kEarthBalanceTextSize] = {};
    // Pen of the 3D points a surface build finds hidden (the pen of the
    // points it takes in is settings.pointImportWord).
    std::int32_t hiddenPointPen = 1;
    // First and last vertex of a growing feedback item that the plan view
    // redraws (polylines, hatches and outlines are drawn from the first); 0
    // and -1 mean the whole item.
    std::int32_t feedbackDrawFirst = 0;
    std::int32_t feedbackDrawLast = -1;

    // The drawing tile grid over the shown extent; every item's tile mask
    // refers to it.
    DrawingTile tiles[TileCount];

    // The tools' shared input state, and the two copies the view code and
    // the navigation tools keep of it across a view change.
    ToolInputState toolState;
    // What the scan-label tool family does: 0 scans the surface (tool 1301),
    // 1 changes elevations (tool 1302).
    std::uint8_t scanLabelMode = 0;
    ToolInputState savedToolStates[2];
    // What the tools keep of this document's constructions under way.
    ToolWorkSets toolWork;
    // Whether savedToolStates[0] holds a state that a view change set aside
    // and that its end has not put back yet.
    bool viewChangeStateSaved = false;
    // The plan view's scroll bars (0 vertical, 1 horizontal) as the last view
    // change found them: range and position.
    std::int32_t viewChangeScrollMin[2] = {0, 0};
    std::int32_t viewChangeScrollMax[2] = {0, 0};
    std::int32_t viewChangeScrollPos[2] = {0, 0};
    // What the database remembers to answer the selection and tile queries
    // without walking every table (the selection count and last selected
    // record, the items of each tile); built and kept current by the
    // database, dropped whenever it may be stale.
    std::shared_ptr<DocumentIndexes> indexes;

    // Stored origin point and its two switches.
    double originX = 0.0;
    double originY = 0.0;
    std::int32_t originSwitch1 = 0;
    std::int32_t originSwitch2 = 0;
    // The 3D points (metres) an import collected; the open dispatcher makes
    // them point items and leaves the list with its count.
    std::vector<Point3D> documentPointList;


    // The calculated contours, and the raw polylines of the contour finder
    // from which they were smoothed (the pond finder shares the buffers).
    ContourSet contourSet;
    ContourFinderBuffers contourBuffers;
    ContourLabelDefaults contourLabelDefaults;

    // Changed-contour and changed-point lists of the contour and surface code.
    DDynArray<ContourLine> changedContours;
    DDynArray<PointItem> changedPoints;
    // Flags words and pens of 3D points changed in place by the running
    // operation, for its Undo.
    PointRestyleJournal pointRestyles;
    OperationFieldsJournal operationFields;
    ContourLevelsJournal contourLevels;
    // Layers shown or unlocked on the user's word for the operation.
    LayerSwitchJournal layerSwitches;
    // Layers removed by the operation, with the defaults' layers before it.
    LayerRemovalJournal layerRemovals;

    // Shift offsets of the drawing (x, y and a third value).
    double shift[3] = {0.0, 0.0, 0.0};

    // Settings of other subsystems that the database's feature queries read.
    double minElevation = 0.0;  // elevation range of the site
    double maxElevation = 0.0;
    double modelMinElevation = 0.0;  // its copy used by the 3D model
    double modelMaxElevation = 0.0;
    double worldWindow[4] = {0.0, 0.0, 0.0, 0.0};  // min x, min y, max x, max y

    // Orientation of the 3D views (view kinds 3 to 6): the base orientation
    // (codes 1 to 15, any other acts as 4) and the three angles in degrees
    // that the arrow keys change (tilt within -9 to 81, azimuth within -360
    // to 360); the steps per key press are settings.tiltStep and
    // settings.azimuthStep.  The rest is derived by setupViewProjection and
    // computeViewExtents (database/view_projection.h).
    std::int32_t projectionCode = 5;
    double spin = 0.0;
    double tilt = 0.0;
    double azimuth = 0.0;
    // Rows: projected x, projected y and depth, each as coefficients of the
    // world x - x0, y - y0 and z, (x0, y0) being the lower-left corner of the
    // site boundary's extent.
    double viewMatrix[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    // The projected box of the site: min x, min y, max x, max y.
    double viewBox[4] = {0.0, 0.0, 0.0, 0.0};
    // The projected site centre that anchors the 3D views.
    Point2D viewCentre;
    // Offset added to a projected point before the world-to-device transform,
    // per view kind 2 to 6 (index kind - 2; the plan view's stays zero).
    Point2D viewPan[5];
    std::uint8_t plateausIn3DModel = 0;  // include plateaus in the 3D site model
    std::uint8_t roadsIn3DModel = 0;     // include roads in the 3D site model
    // Sources of the designed height: plateau class 2 and roads, plateau
    // class 3, plateau class 1.
    std::uint8_t designedHeightSources[3] = {0, 0, 0};
    std::int32_t siteModelMode = 0;
    Handle boundaryEdgeFlags = nullptr;   // nodeCount - 1 bytes
    Handle boundaryEdgeAngles = nullptr;  // nodeCount - 1 doubles

    // The plateau table, derived from the plateaus and house plots; and the
    // byte that tells the 3D views the site features changed.
    PlateauTable plateauTable;
    std::uint8_t featuresChanged = 0;
    // The plateau settings: the slant down and slant up (degrees) that every
    // edge of a new plateau starts with, and the two values the slants
    // dialog of one edge shows and gives back.
    double plateauSlantDown = 45.0;
    double plateauSlantUp = 45.0;
    double plateauFinishSlantDown = 45.0;
    double plateauFinishSlantUp = 45.0;
    // Draw the block models in the shaded 3D views. The document file has no
    // byte for it, so every document shows them.
    std::uint8_t show3DBlockModels = 1;
    // The cells of the site boundary's second grid that the 3D views' rotation
    // preview draws from (created with the document, released at its close).
    GridIndex boundaryCells;
    // The units of every dimension text (the dimension units page sets
    // them, the document file keeps them): a length unit code with its
    // decimals, an angle type with its decimals.
    std::int32_t dimensionLengthUnit = 3;
    std::int32_t dimensionLengthDecimals = 2;
    std::int32_t dimensionAngleUnit = 0;
    std::int32_t dimensionAngleDecimals = 2;
    // The decimals lengths and angles show with inside the dialog boxes
    // (the document file keeps none; a document takes the preferences').
    std::int32_t dialogDecimals = 2;
    // The direction of the custom mouse constraint: the cosine and sine of
    // its angle (45 degrees until the user sets one).
    Point2D customDirection{0.70710678118654752, 0.70710678118654752};
    // The point read-out box of the scan tools: the decimals of its values
    // (negative: no read-out; the scan-label value, 1 by default), whether it
    // shows x and y besides z (the scan-label switch) and that switch at its
    // last drawing, and the corner of the cursor it sits at (0 above right,
    // 1 above left, 2 below left, 3 below right) now and at its last drawing.
    std::int32_t readoutDecimals = 1;
    std::uint8_t readoutShowXY = 0;
    std::uint8_t readoutShowXYDrawn = 0;
    std::int32_t readoutCorner = 0;
    std::int32_t readoutPreviousCorner = 0;

    // The document's layers and line styles (freed with freeLayers and
    // freeLineStyles when the document closes).
    LayerTable layers;
    LineStyleTable lineStyles;
    LayerGroupMemory layerGroups;

    // The settings the document file keeps beside the item records.
    DocumentSettings settings;
    // The project notes: a text the user keeps with the document (room for
    // 255 characters in a new document).
    DString projectNotes;

    // The plan view's state of the document: the view mapping of each view
    // mode, the paper colours, the drawing grid (set up on first use) and the
    // view pictures.  releaseDocumentDatabase releases what they hold.
    DocumentViews views;
    DocumentPaper paper;
    DrawingGrid grid;
    bool gridReady = false;
    DocumentViewBitmaps viewBitmaps;
    // The images of the raster 3D views, their background masks and the
    // valid flag (create3DViewBuffers, release3DViewBuffers).
    View3DBuffers view3D;
    RasterTemplateState rasterTemplate;
    // Set to have Build Surface take the local build even while the feature
    // geometry set is empty.
    std::int32_t surfaceBuildRequest = 0;
    // The property bar of the document's window (owned by its status-bar
    // window); null until the window makes it.
    PropertyBar* propertyBar = nullptr;
};

// The active document; null when no document is open.
extern DocumentRecord* currentDocument;

// Record `index` of `count` records of T kept back to back in storage, or
// null outside 0 to count - 1 (or when the storage is too small for it).
template <class T>
T* storedRecordAt(Handle storage, int count, int index) {
    if (index < 0 || index >= count || !storage) return nullptr;
    if (static_cast<std::int64_t>(index + 1) * static_cast<std::int64_t>(sizeof(T)) > getHandleSize(storage))
        return nullptr;
    return handleData<T>(storage) + index;
}

// Record `index` of a Handle table.
template <class T>
T* tableRecord(const RecordTable& table, int index) {
    return storedRecordAt<T>(table.storage, table.count, index);
}

// Record `index` of the lane or crossing table (T is DBLane or DBCrossing).
template <class T>
T* keyedTableRecord(const KeyedRecordTable& table, int index) {
    return storedRecordAt<T>(table.storage, table.count, index);
}

// Number of records the lane or crossing table's storage has room for (every
// one of them a constructed record).
template <class T>
int keyedTableCapacity(const KeyedRecordTable& table) {
    return table.storage ? static_cast<int>(getHandleSize(table.storage) / static_cast<std::int32_t>(sizeof(T)))
                         : 0;
}

// The kind's table of the current document (by kind: 22 roads, 23 paths, 24
// block models, 25 plateaus, 26 house plots, 3 and 30 boundaries, 2 lines,
// 4 and 5 circles, 8 to 11 and 27 vertex lists, 12, 13, 14, 15 and 16, 17);
// null for the growable tables (1, 6, 21, 28), for kinds without a table and
// without a document.
RecordTable* documentTableOfKind(ItemKind kind);

// Byte size of one in-memory record of the kind (the struct of its kind:
// PointItem, DBText, ContourLine, DBLane, ...); 0 for the codes without a
// record (7, 18 to 20, 29 and codes outside 1 to 34).  Kind 3 has the size of
// a site-boundary record.
std::size_t itemRecordMemorySize(ItemKind kind);

// Header of record `index` of the kind in the current document, or null when
// the kind has no table or the index lies outside it.
ItemHeader* documentRecordHeader(ItemKind kind, int index);

// When the link-id field is 0, stores the document's next link id in it and
// increments that counter; a non-zero field stays.
void assignLinkId(std::int32_t& linkId);

// Link id of record `index` of the kind, first assigning the next link id
// when it is 0; -1 for the kinds 3, 7, 18 to 20, 29, 31 and 34, and also for
// an index outside the kind's table or a kind without one.
std::int32_t getItemLinkId(ItemKind kind, int index);
